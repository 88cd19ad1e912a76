// The one JSON library of the launcher.
#pragma once

#include <nlohmann/json.hpp>

namespace talvo {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace talvo
