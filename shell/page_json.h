// The one encoding of what native code hands out as JSON text: every bound
// call's result and every event's payload, in the window and in talvo-invoke.
//
// Text in those values may hold any bytes (file names, process output, what
// another process sent); the page, and JSON itself, need UTF-8. Invalid
// sequences are replaced by U+FFFD here, so no value can make the encoding
// throw (on the window's main thread a throw would end the process).
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace talvo::shell {

// `value` as compact JSON, invalid UTF-8 replaced. Never throws. Any thread.
std::string encodePageJson(const Json& value);

// `text` with invalid UTF-8 replaced, for texts handed out bare (error
// messages). Never throws. Any thread.
std::string pageText(std::string_view text);

}  // namespace talvo::shell
