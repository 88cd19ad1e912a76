/*
 * Keeps headers as ordered name/value pairs, matched by name without regard to ASCII case. get
 * returns the first match, add allows duplicates, and set removes every match before appending
 * one. textResponse builds a UTF-8 plain-text response.
 */
#include "shell/http.h"

#include <algorithm>
#include <cctype>

namespace talvo::shell {
namespace {

// The unsigned char casts keep bytes above 127 valid input for tolower.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

void Headers::set(std::string_view name, std::string_view value) {
  // After set the header sits at the end of the list, whatever its earlier position.
  std::erase_if(entries_, [&](const auto& entry) { return sameName(entry.first, name); });
  add(name, value);
}

void Headers::add(std::string_view name, std::string_view value) {
  entries_.emplace_back(std::string(name), std::string(value));
}

HttpResponse textResponse(int status, std::string_view text) {
  HttpResponse response;
  response.status = status;
  response.headers.set("Content-Type", "text/plain; charset=utf-8");
  response.body = std::string(text);
  return response;
}

}  // namespace talvo::shell
