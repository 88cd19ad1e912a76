// Typed decoding of the services' studio answers from a declarative table of
// fields instead of one hand-written decoder per record.
//
// Each record is a list of fields: its key, its kind and what an absent or
// null value becomes. The decoder builds the record the page receives with
// exactly those keys, checks every present value's type (a wrong type fails
// the call with "json: \"<key>\" has the wrong type") and leaves unknown keys
// of the reply out, except inside pass-through objects, which travel as the
// services sent them. Pure: no I/O.
#pragma once

#include <span>
#include <string>

#include "base/encoded_json.h"
#include "base/json.h"
#include "base/result.h"

namespace talvo::studio {

enum class Kind {
  Int,     // a 64-bit integer
  Number,  // any JSON number, kept as sent
  String,
  Bool,
  IntList,     // list of integers
  NumberList,  // list of numbers
  StringList,  // list of strings
  BoolMap,     // object of name to bool
  Object,      // any JSON object, passed through; anything else fails
  PassObject,  // pass-through where the answer is read leniently: a value that
               // is not an object becomes an empty object instead of failing
  Any,         // any JSON value, passed through unchecked
  Record,      // a nested record of `shape`
  RecordList,  // a list of records of `shape`
  // Lists whose slots are integers, or strings, or null: a null slot stays
  // where it is.
  OptIntList,
  OptStringList,
  RecordMap,  // an object of name to record of `shape`
};

enum class Absent {
  Zero,       // 0, "", false, {} (lists: null, the front end reads it as empty)
  Null,       // null
  Omit,       // the key is left out; also when the value is empty ("", [], {})
  OmitAbsent  // the key is left out only when absent or null
};

struct Field;
using Shape = std::span<const Field>;

struct Field {
  const char* key;
  Kind kind;
  Absent absent = Absent::Zero;
  Shape shape = {};  // Record, RecordList and RecordMap only
};

// An answer's bytes decoded into a record of `shape`, as the JSON text the
// page receives: written straight from the parsed answer, with the bytes
// released once parsed, so a large answer never exists as a document of the
// library's values. A null answer gives the record of absent values; an
// answer that is not an object fails, and bytes that are not JSON fail with
// "json: <the parser's reason>". The bytes are taken by value so the
// transport's can be moved in.
Result<EncodedJson> shapeAnswerText(std::string bytes, Shape shape);

// The same record as a value, for callers that look into it or add to it.
Result<Json> shapeAnswer(std::string bytes, Shape shape);

// `reply` decoded into a record of `shape`, as `shapeAnswer` decodes it.
Result<Json> shapeRecord(const Json& reply, Shape shape);

}  // namespace talvo::studio
