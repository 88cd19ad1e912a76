/*
 * Tests MethodBinder and MethodTable, which wrap member functions so they can be called with a
 * JSON array of arguments and answer with a PageAnswer. Subject offers one method for each kind of
 * argument and result. The fixture finds a method by name in the table, invokes it and turns the
 * answer back into JSON. The tests cover argument decoding and type errors, void and Status
 * results arriving as null, and Result errors keeping their own text. They also cover escaping
 * exceptions becoming errors and checked JSON text passing through unchanged.
 */
#include "shell/binding.h"

#include <gtest/gtest.h>

#include <map>

namespace talvo::shell {
namespace {

struct Point {
  int x = 0;
  int y = 0;
};
// The binder finds these by argument-dependent lookup when it decodes or encodes a Point. at()
// fails on a missing key, which is why a point without "y" is refused as an argument error.
void from_json(const Json& j, Point& p) {
  j.at("x").get_to(p.x);
  j.at("y").get_to(p.y);
}
void to_json(Json& j, const Point& p) { j = Json{{"x", p.x}, {"y", p.y}}; }

struct Subject {
  std::string lastText;
  int calls = 0;

  std::string Echo(std::string text) { return text; }
  int Add(int a, int b) { return a + b; }
  long long Wide(long long value) { return value; }
  double Half(double value) { return value / 2; }
  bool Not(bool value) { return !value; }
  // Counts calls so the refusal test can show that no bad call reached a method.
  void Remember(std::string text) {
    lastText = text;
    ++calls;
  }
  Status Check(bool good) { return good ? okStatus() : Status(Error("check failed")); }
  Result<Point> Move(Point p, int by) {
    if (by < 0) return Error("invalid step " + std::to_string(by));
    return Point{p.x + by, p.y + by};
  }
  Json Raw(Json value) { return value; }
  std::map<std::string, int> Count(std::vector<std::string> words) {
    std::map<std::string, int> counts;
    for (const auto& w : words) ++counts[w];
    return counts;
  }
  // Always throws, to check that an exception leaving a method becomes an error prefixed with the
  // method's name.
  int Throws() { throw std::runtime_error("boom"); }
  // Returns text checked by EncodedJson::check; malformed text fails with an error starting "json:
  // ".
  Result<EncodedJson> Relay(std::string text) { return EncodedJson::check(std::move(text)); }
};

class BindingTest : public ::testing::Test {
 protected:
  Result<Json> call(const std::string& name, const Json& args) {
    Result<PageAnswer> answer = answerOf(name, args);
    // Lookup and invocation errors pass through unchanged; only a success is turned into Json.
    if (!answer) return answer.error();
    return answer->json();
  }

  Result<PageAnswer> answerOf(const std::string& name, const Json& args) {
    for (const auto& method : table) {
      if (method.name == name) return method.invoke(args);
    }
    return Error("not bound");
  }

  Subject subject;
  MethodBinder<Subject> bind{subject};
  // bind pairs a name with a member pointer on subject; answerOf searches the table in this order.
  MethodTable table{
      bind("Echo", &Subject::Echo),   bind("Add", &Subject::Add),       bind("Wide", &Subject::Wide),
      bind("Half", &Subject::Half),   bind("Not", &Subject::Not),       bind("Remember", &Subject::Remember),
      bind("Check", &Subject::Check), bind("Move", &Subject::Move),     bind("Raw", &Subject::Raw),
      bind("Count", &Subject::Count), bind("Throws", &Subject::Throws), bind("Relay", &Subject::Relay),
  };
};

TEST_F(BindingTest, DecodesArgumentsAndEncodesResults) {
  struct Case {
    const char* method;
    Json args;
    Json expected;
  };
  // A whole-valued double is accepted as an integer (2.0 becomes 2). Void and Status results
  // arrive as null, and a std::map result becomes a JSON object.
  const std::vector<Case> cases{
      {"Echo", Json::array({"hé \"quoted\""}), "hé \"quoted\""},
      {"Add", Json::array({2, 40}), 42},
      {"Add", Json::array({2.0, -3}), -1},  // page numbers arrive as doubles
      {"Wide", Json::array({9007199254740991LL}), 9007199254740991LL},
      {"Half", Json::array({3}), 1.5},
      {"Not", Json::array({false}), true},
      {"Remember", Json::array({"x"}), nullptr},
      {"Check", Json::array({true}), nullptr},
      {"Move", Json::array({{{"x", 1}, {"y", 2}}, 3}), Json{{"x", 4}, {"y", 5}}},
      {"Raw", Json::array({{{"any", Json::array({1, nullptr})}}}), Json{{"any", Json::array({1, nullptr})}}},
      {"Count", Json::array({Json::array({"a", "b", "a"})}), Json{{"a", 2}, {"b", 1}}},
  };
  for (const auto& c : cases) {
    auto result = call(c.method, c.args);
    ASSERT_TRUE(result.ok()) << c.method << ": " << result.message();
    EXPECT_EQ(*result, c.expected) << c.method;
  }
}

TEST_F(BindingTest, RefusesBadArgumentsWithoutCallingTheMethod) {
  struct Case {
    const char* method;
    Json args;
    const char* error;
  };
  // The argument count and the array shape are checked first, then each argument in turn, numbered
  // from 1. A type mismatch names the expected and the actual JSON kind. An integer too large for
  // int, or an integral double too large, is out of range, while 2.5 is a wrong kind. Cases with a
  // null error need only the "Method: argument " prefix.
  const std::vector<Case> cases{
      {"Remember", Json::array(), "Remember: expected 1 argument, got 0"},
      {"Remember", Json::array({"a", "b"}), "Remember: expected 1 argument, got 2"},
      {"Remember", Json{{"0", "a"}}, "Remember: arguments must be a JSON array"},
      {"Remember", Json::array({5}), "Remember: argument 1: expected a string, got an integer"},
      {"Remember", Json::array({nullptr}), "Remember: argument 1: expected a string, got null"},
      {"Add", Json::array({1, "2"}), "Add: argument 2: expected an integer, got a string"},
      {"Add", Json::array({1, 2.5}), "Add: argument 2: expected an integer, got a number"},
      {"Add", Json::array({true, 1}), "Add: argument 1: expected an integer, got a boolean"},
      {"Add", Json::array({1, 4294967296LL}), "Add: argument 2: integer out of range"},
      {"Add", Json::array({1, 1e300}), "Add: argument 2: integer out of range"},
      {"Not", Json::array({0}), "Not: argument 1: expected a boolean, got an integer"},
      {"Half", Json::array({"1"}), "Half: argument 1: expected a number, got a string"},
      {"Count", Json::array({Json::array({"a", 1})}), nullptr},
      {"Move", Json::array({{{"x", 1}}, 1}), nullptr},
  };
  for (const auto& c : cases) {
    auto result = call(c.method, c.args);
    ASSERT_FALSE(result.ok()) << c.method << " " << c.args.dump();
    if (c.error != nullptr)
      EXPECT_EQ(result.message(), c.error);
    else
      EXPECT_EQ(result.message().rfind(std::string(c.method) + ": argument ", 0), 0u) << result.message();
  }
  // Remember is the only method that counts calls, so zero shows every refusal happened before any
  // call.
  EXPECT_EQ(subject.calls, 0);
}

TEST_F(BindingTest, ErrorsOfTheMethodRejectWithTheirOwnText) {
  // A failed Status or Result keeps the method's own text with no name prefix, unlike argument and
  // exception errors.
  auto failed = call("Check", Json::array({false}));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "check failed");
  auto refused = call("Move", Json::array({{{"x", 0}, {"y", 0}}, -1}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid step -1");
}

TEST_F(BindingTest, CheckedTextReachesThePageAsItStands) {
  // Key order, spacing and number spelling are the services', not re-encoded.
  const std::string text = R"({"z": [1.50, "\u00e9"], "a": {}})";
  auto relayed = answerOf("Relay", Json::array({text}));
  ASSERT_TRUE(relayed.ok()) << relayed.message();
  // encode gives back the checked text byte for byte, keeping key order, spacing and "1.50".
  EXPECT_EQ(std::move(*relayed).encode(), text);
  auto refused = answerOf("Relay", Json::array({R"({"z": [1,]})"}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message().rfind("json: ", 0), 0u) << refused.message();
  // A plain value is still encoded for the page, its bad bytes repaired.
  auto echoed = answerOf("Echo", Json::array({"a\xFF"
                                              "b"}));
  ASSERT_TRUE(echoed.ok());
  std::string encoded = std::move(*echoed).encode();
  EXPECT_EQ(encoded,
            "\"a\xEF\xBF\xBD"
            "b\"")
      << encoded.size();
}

TEST_F(BindingTest, AnExceptionEscapingAMethodBecomesAnError) {
  auto result = call("Throws", Json::array());
  ASSERT_FALSE(result.ok());
  // The exception's message follows the method name and a colon.
  EXPECT_EQ(result.message(), "Throws: boom");
}

}  // namespace
}  // namespace talvo::shell
