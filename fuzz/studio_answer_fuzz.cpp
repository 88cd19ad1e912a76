// The services' studio answers as the page receives them: any bytes decoded
// into a record that uses every kind of field, and any bytes checked as JSON
// text to hand on. Whatever comes in, what goes to the page must be one valid
// JSON value (the page parses it as such), and text the check accepts must
// be JSON to the other library too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/encoded_json.h"
#include "base/json.h"
#include "fuzz/fuzz_support.h"
#include "studio/record_shape.h"

namespace {

using talvo::studio::Absent;
using talvo::studio::Field;
using talvo::studio::Kind;

constexpr Field kEntry[] = {{"id", Kind::Int}, {"name", Kind::String, Absent::Omit}};
constexpr Field kEveryKind[] = {
    {"i", Kind::Int},
    {"n", Kind::Number, Absent::Null},
    {"s", Kind::String, Absent::Omit},
    {"b", Kind::Bool},
    {"il", Kind::IntList},
    {"nl", Kind::NumberList, Absent::OmitAbsent},
    {"sl", Kind::StringList, Absent::Omit},
    {"bm", Kind::BoolMap},
    {"o", Kind::Object},
    {"po", Kind::PassObject, Absent::Omit},
    {"a", Kind::Any},
    {"r", Kind::Record, Absent::Zero, kEntry},
    {"rl", Kind::RecordList, Absent::Omit, kEntry},
    {"oi", Kind::OptIntList},
    {"os", Kind::OptStringList},
    {"rm", Kind::RecordMap, Absent::Null, kEntry},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  talvo::Result<talvo::EncodedJson> record = talvo::studio::shapeAnswerText(bytes, kEveryKind);
  if (record) {
    talvo::Json decoded = talvo::Json::parse(record->text(), nullptr, false);
    FUZZ_CHECK(!decoded.is_discarded());
    FUZZ_CHECK(decoded.is_object());
  }

  talvo::Result<talvo::EncodedJson> checked = talvo::EncodedJson::check(bytes);
  if (checked) {
    FUZZ_CHECK(checked->text() == bytes);
    FUZZ_CHECK(talvo::Json::accept(bytes));
  }
  return 0;
}
