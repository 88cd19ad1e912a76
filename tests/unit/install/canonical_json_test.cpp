// The canonical form of release documents: what is kept, what is sorted,
// what is escaped, and what is refused.
#include "install/canonical_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_string.h"

namespace talvo::install {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string canonical;  // without the final line feed
};

const std::vector<Case> kCanonicalCases = {
    // Number literals are kept byte for byte, never reformatted.
    Case{"FloatLiteralKept", "1.0", "1.0"}, Case{"ExponentKept", "1e2", "1e2"},
    Case{"CapitalExponentKept", "[1E+02,2.50e-3]", "[1E+02,2.50e-3]"}, Case{"NegativeZeroKept", "-0", "-0"},
    Case{"NegativeZeroFloatKept", "-0.0", "-0.0"},
    Case{"HugeIntegerKept", "123456789012345678901234567890", "123456789012345678901234567890"},
    Case{"BeyondDoublePrecisionKept", "9007199254740993", "9007199254740993"},
    Case{"NumbersInsideStringsUntouched", R"({"a":"1.50","b":1.50})", R"({"a":"1.50","b":1.50})"},
    // White space goes; literals stay.
    Case{"WhiteSpaceRemoved", " { \"b\" : [ 1 , true , false , null ] , \"a\" : { } } \n",
         R"({"a":{},"b":[1,true,false,null]})"},
    Case{"ArraysKeepTheirOrder", "[3,1,2]", "[3,1,2]"}, Case{"EmptyArray", "[ ]", "[]"},
    // Keys sorted by their UTF-8 bytes: upper case before lower case,
    // "é" (C3 A9) after "z", U+FFFF (EF BF BF) after "é", a prefix first.
    Case{"KeysByBytes", R"({"b":1,"a":2,"B":3,"ab":4,"a\u0000":5})", R"({"B":3,"a":2,"a\u0000":5,"ab":4,"b":1})"},
    Case{"NonASCIIKeysByBytes", "{\"\xc3\xa9\":1,\"z\":2,\"\xef\xbf\xbf\":3,\"\xf0\x9f\x98\x80\":4}",
         "{\"z\":2,\"\xc3\xa9\":1,\"\xef\xbf\xbf\":3,\"\xf0\x9f\x98\x80\":4}"},
    Case{"NestedObjectsSorted", R"({"z":{"y":1,"x":2},"a":[{"d":1,"c":2}]})",
         R"({"a":[{"c":2,"d":1}],"z":{"x":2,"y":1}})"},
    Case{"DuplicateKeyKeepsTheLastValue", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
    // The escapes, and nothing else escaped.
    Case{"ShortEscapes", R"("\" \\ \b \t \n \f \r")", R"("\" \\ \b \t \n \f \r")"},
    Case{"OtherControlBytesAsHex", R"("\u0000\u0001\u001f\u000B")", R"("\u0000\u0001\u001f\u000b")"},
    Case{"HTMLCharactersEscaped", R"("<a & b>")", R"("\u003ca \u0026 b\u003e")"},
    Case{"LineSeparatorsEscaped", "\"\xe2\x80\xa8\xe2\x80\xa9\"", R"("\u2028\u2029")"},
    Case{"SolidusAndEscapedSolidusPlain", R"("a/b\/c")", R"("a/b/c")"},
    Case{"NeedlessEscapesUndone", R"("\u0041\u00e9\ud83d\ude00")", "\"A\xc3\xa9\xf0\x9f\x98\x80\""},
    Case{"NonASCIIStandsAsItIs", "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae\"",
         "\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae\""},
    Case{"DeleteCharacterPlain", "\"\x7f\"", "\"\x7f\""}};

TEST(CanonicalJSON, WritesTheOneCanonicalText) {
  for (const Case& c : kCanonicalCases) {
    SCOPED_TRACE(c.name);
    Result<std::string> out = canonicalJSON(c.input);
    ASSERT_TRUE(out.ok()) << out.message();
    EXPECT_EQ(*out, c.canonical + "\n");
    // Canonical text is a fixed point.
    Result<std::string> again = canonicalJSON(*out);
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_EQ(*again, *out);
  }
}

TEST(CanonicalJSON, RefusesTrailingData) {
  for (const char* input : {"{} {}", "1 2", "[1]x", "{}\n}", "\"a\" \"b\"", "01"}) {
    Result<std::string> out = canonicalJSON(input);
    ASSERT_FALSE(out.ok()) << input;
    EXPECT_EQ(out.message(), "JSON contains trailing data") << input;
  }
  EXPECT_TRUE(canonicalJSON("{}  \r\n\t ").ok()) << "white space after the value is not data";
}

TEST(CanonicalJSON, RefusesTextThatIsNotJSON) {
  for (const char* input : {"", "   ", "{", "{\"a\":}", "[1,]", "+1", ".5", "NaN", "'a'", "{a:1}", "\"\\x\"",
                            "\"tab\tinside\"", "\"\xff\"", "\"\\ud800\""}) {
    Result<std::string> out = canonicalJSON(input);
    ASSERT_FALSE(out.ok()) << input;
    EXPECT_NE(out.message(), "JSON contains trailing data") << input;
    EXPECT_FALSE(out.message().empty());
  }
}

TEST(CanonicalJSON, RefusesNestingBeyondTheLimit) {
  std::string deep = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_TRUE(canonicalJSON(deep).ok());
  std::string deeper = "[" + deep + "]";
  Result<std::string> out = canonicalJSON(deeper);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.message(), "JSON nesting exceeds 1000 levels");
}

struct StringCase {
  const char* name;
  std::string raw;
  std::string written;
};

// Raw strings (not decoded JSON) may carry any bytes: each byte that is not
// part of valid UTF-8 becomes its own \ufffd.
const std::vector<StringCase> kStringCases = {
    StringCase{"LoneContinuation", "a\x80z", R"("a\ufffdz")"},
    StringCase{"InvalidLead", "\xff\xfe", R"("\ufffd\ufffd")"},
    StringCase{"Overlong", "\xc0\xaf", R"("\ufffd\ufffd")"},
    StringCase{"EncodedSurrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
    StringCase{"BeyondUnicode", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
    StringCase{"CutShort", "\xe2\x82", R"("\ufffd\ufffd")"},
    StringCase{"ValidNextToInvalid", "\xc3\xa9\xc3", "\"\xc3\xa9\\ufffd\""},
    StringCase{"LargestCodePointKept", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    StringCase{"NullByte", std::string("a\0b", 3), R"("a\u0000b")"}};

TEST(CanonicalJSON, EscapesInvalidUTF8ByteByByte) {
  for (const StringCase& c : kStringCases) {
    std::string out;
    appendJsonString(out, c.raw);
    EXPECT_EQ(out, c.written) << c.name;
  }
}

}  // namespace
}  // namespace talvo::install
