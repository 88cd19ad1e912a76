/*
 * Yields what a bound call hands the page from whichever alternative the answer holds: prepared
 * text passes through, and a value is encoded or copied.
 */
#include "shell/page_answer.h"

#include <utility>

#include "shell/page_json.h"

namespace talvo::shell {

std::string PageAnswer::encode() && {
  if (auto* text = std::get_if<EncodedJson>(&answer_)) return std::move(*text).take();
  return encodePageJson(std::get<Json>(answer_));
}

Json PageAnswer::json() const {
  if (auto* text = std::get_if<EncodedJson>(&answer_)) return Json::parse(text->text());
  return std::get<Json>(answer_);
}

}  // namespace talvo::shell
