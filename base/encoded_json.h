// JSON text known to be one valid JSON value in valid UTF-8: an answer handed
// to the page as text rather than as a document. Large answers (a reference
// list, a sprite editor's reply) travel this way, so no document of them is
// built only to be written out again.
//
// Only two things make one: `check`, after a full parse of the text, and
// `JsonTextWriter` (base/json_text_writer.h), which can only write valid
// JSON. Whoever receives one may hand its text on unparsed.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace talvo {

class JsonTextWriter;

class EncodedJson {
 public:
  // `text` once a full parse has found it to be one JSON value in valid UTF-8
  // (white space around it allowed), else "json: <the parser's reason>".
  // Takes the text by value, so a large body can be handed over unmoved.
  static Result<EncodedJson> check(std::string text);

  const std::string& text() const& { return text_; }
  std::string take() && { return std::move(text_); }

 private:
  friend class JsonTextWriter;
  explicit EncodedJson(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace talvo
