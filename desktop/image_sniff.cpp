/*
 * Classifies a body by its first 1445 bytes, trying groups in a fixed order. Markup openings and
 * XML are tried first, after leading white space. Then come exact non-image signatures, then image
 * signatures, then a scan for binary bytes, with plain UTF-8 text as the fallback. Because markup
 * and the other types are tried first, a body is called an image only when none of them matched.
 */
#include "desktop/image_sniff.h"

#include <array>
#include <cctype>

namespace talvo::desktop {
namespace {

constexpr size_t kSniffLength = 1445;

// A signature with a mask: byte i matches when (data[i] & mask[i]) ==
// pattern[i]. An empty mask means every bit counts.
struct Signature {
  std::string_view pattern;
  // When set, it has the same length as pattern, and matches indexes it byte for byte.
  std::string_view mask;
  const char* type;
};

using namespace std::string_view_literals;

// The image type pattern matching table, in its order.
constexpr std::array kImages{
    Signature{"\x00\x00\x01\x00"sv, ""sv, "image/x-icon"},
    Signature{"\x00\x00\x02\x00"sv, ""sv, "image/x-icon"},
    Signature{"BM"sv, ""sv, "image/bmp"},
    Signature{"GIF87a"sv, ""sv, "image/gif"},
    Signature{"GIF89a"sv, ""sv, "image/gif"},
    Signature{"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
              "image/webp"},
    Signature{"\x89PNG\r\n\x1A\n"sv, ""sv, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, ""sv, "image/jpeg"},
};

// Other exact signatures that are checked before the images.
constexpr std::array kOthers{
    Signature{"%PDF-"sv, ""sv, "application/pdf"},
    Signature{"%!PS-Adobe-"sv, ""sv, "application/postscript"},
    Signature{"\xFE\xFF"sv, ""sv, "text/plain; charset=utf-16be"},
    Signature{"\xFF\xFE"sv, ""sv, "text/plain; charset=utf-16le"},
    Signature{"\xEF\xBB\xBF"sv, ""sv, "text/plain; charset=utf-8"},
};

// Markup openings: matched ignoring case after leading white space, and
// followed by a space or ">" (a tag-terminating byte).
constexpr std::array kMarkup{
    "<!DOCTYPE HTML"sv, "<HTML"sv, "<HEAD"sv,  "<SCRIPT"sv, "<IFRAME"sv, "<H1"sv,   "<DIV"sv, "<FONT"sv,
    "<TABLE"sv,         "<A"sv,    "<STYLE"sv, "<TITLE"sv,  "<B"sv,      "<BODY"sv, "<BR"sv,  "<P"sv,
    "<!--"sv,
};

bool matches(std::string_view data, const Signature& signature) {
  // A body shorter than the pattern never matches, so a 3-byte body can't pass as PNG.
  if (data.size() < signature.pattern.size()) return false;
  for (size_t i = 0; i < signature.pattern.size(); ++i) {
    auto byte = static_cast<unsigned char>(data[i]);
    // With a mask, only the bits set in the mask are compared.
    if (!signature.mask.empty()) byte &= static_cast<unsigned char>(signature.mask[i]);
    if (byte != static_cast<unsigned char>(signature.pattern[i])) return false;
  }
  return true;
}

bool isWhiteSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string_view skipWhiteSpace(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && isWhiteSpace(static_cast<unsigned char>(data[i]))) ++i;
  return data.substr(i);
}

bool startsWithMarkup(std::string_view data, std::string_view opening) {
  // A byte must follow the opening, so "<HTML" alone is not markup. The openings are upper case,
  // so uppercasing the data gives a case-blind compare.
  if (data.size() <= opening.size()) return false;
  for (size_t i = 0; i < opening.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(data[i])) != static_cast<unsigned char>(opening[i])) return false;
  }
  char next = data[opening.size()];
  return next == ' ' || next == '>';
}

bool isBinaryByte(unsigned char c) {
  // Tab, line feed, form feed, carriage return and escape (0x1B) are left out, so ordinary text
  // isn't called binary.
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string sniffContentType(std::string_view bytes) {
  std::string_view data = bytes.substr(0, kSniffLength);
  // Only the markup and XML checks skip leading white space; the signatures are matched from the
  // very first byte.
  std::string_view text = skipWhiteSpace(data);
  for (std::string_view opening : kMarkup) {
    if (startsWithMarkup(text, opening)) return "text/html; charset=utf-8";
  }
  if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";
  for (const Signature& signature : kOthers) {
    if (matches(data, signature)) return signature.type;
  }
  for (const Signature& signature : kImages) {
    if (matches(data, signature)) return signature.type;
  }
  // A single binary byte anywhere in the window makes the whole body application/octet-stream.
  for (char c : data) {
    if (isBinaryByte(static_cast<unsigned char>(c))) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace talvo::desktop
