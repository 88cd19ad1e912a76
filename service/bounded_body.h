// Reading an answer's body into memory without ever holding more than the
// caller allows: at most limit + 1 bytes are taken, and the extra byte only
// proves that the answer was too large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::service {

// "invalid response body limit %d", or success for a limit of 0 or more.
Status checkBodyLimit(int64_t limit);
// "response body exceeds %d bytes".
Error bodyLimitExceeded(int64_t limit);

// A body arriving in pieces (pushed by the transport). Not thread-safe; one
// transfer owns it.
class BoundedBody {
 public:
  enum class Overflow {
    Fail,      // more than the limit is an error
    Truncate,  // more than the limit is cut off without an error
  };

  // No limit: everything is kept. Precondition: limit, when given, is 0 or more.
  explicit BoundedBody(std::optional<int64_t> limit = std::nullopt, Overflow overflow = Overflow::Fail);

  // Counts a piece and keeps what fits. False once the limit is passed: the
  // reader must stop, nothing more is taken.
  bool append(std::string_view piece);
  // Counts a piece that went elsewhere (a body sink), enforcing the limit.
  bool count(size_t size);

  bool exceeded() const { return exceeded_; }
  // The bytes kept, or "response body exceeds %d bytes" in Fail mode after an
  // overflow.
  Result<std::string> take();

 private:
  std::optional<int64_t> limit_;
  Overflow overflow_;
  std::string bytes_;
  int64_t seen_ = 0;
  bool exceeded_ = false;
};

// Fills `buffer` with up to `capacity` bytes and returns how many; 0 means
// the end of the body.
using BodyReader = std::function<Result<size_t>(char* buffer, size_t capacity)>;

// Reads at most limit + 1 bytes from `read`. Errors: "invalid response body
// limit %d" (negative limit, nothing read), the reader's own error, or
// "response body exceeds %d bytes". Exactly `limit` bytes are accepted.
Result<std::string> readBoundedBody(const BodyReader& read, int64_t limit);

}  // namespace talvo::service
