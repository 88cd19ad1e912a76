/*
 * BoundedBody counts every byte it is given in seen_ and keeps bytes up to the limit.
 * readBoundedBody drives it by pulling from a reader into a buffer and stops at the first byte
 * past the limit.
 */
#include "service/bounded_body.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace talvo::service {

Status checkBodyLimit(int64_t limit) {
  if (limit < 0) return Error("invalid response body limit " + std::to_string(limit));
  return okStatus();
}

Error bodyLimitExceeded(int64_t limit) { return Error("response body exceeds " + std::to_string(limit) + " bytes"); }

BoundedBody::BoundedBody(std::optional<int64_t> limit, Overflow overflow) : limit_(limit), overflow_(overflow) {}

bool BoundedBody::append(std::string_view piece) {
  if (exceeded_) return false;
  if (limit_) {
    // With limit 10, 8 bytes kept and a 5-byte piece, room is 2. Those 2 bytes are kept, seen_
    // grows by 5 and the body is marked exceeded, so Truncate mode returns exactly 10 bytes.
    int64_t room = *limit_ - static_cast<int64_t>(bytes_.size());
    if (static_cast<int64_t>(piece.size()) > room) {
      bytes_.append(piece.substr(0, static_cast<size_t>(std::max<int64_t>(room, 0))));
      seen_ += static_cast<int64_t>(piece.size());
      exceeded_ = true;
      return false;
    }
  }
  bytes_.append(piece);
  seen_ += static_cast<int64_t>(piece.size());
  return true;
}

bool BoundedBody::count(size_t size) {
  if (exceeded_) return false;
  seen_ += static_cast<int64_t>(size);
  // Only the count grows here and nothing is stored, so take returns an empty string in Truncate
  // mode.
  if (limit_ && seen_ > *limit_) exceeded_ = true;
  return !exceeded_;
}

Result<std::string> BoundedBody::take() {
  if (exceeded_ && overflow_ == Overflow::Fail) return bodyLimitExceeded(*limit_);
  return std::exchange(bytes_, std::string());
}

Result<std::string> readBoundedBody(const BodyReader& read, int64_t limit) {
  if (Status valid = checkBodyLimit(limit); !valid) return valid.error();
  BoundedBody body(limit);
  // limit + 1 bytes at most: the one past the limit is all it takes to know.
  int64_t wanted = limit + 1;
  // The buffer never exceeds 64 KiB and is smaller when the whole allowance is; a limit of 0 gives
  // a 1-byte buffer.
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(wanted, 64 * 1024)));
  int64_t taken = 0;
  while (taken < wanted) {
    size_t capacity = static_cast<size_t>(std::min<int64_t>(wanted - taken, static_cast<int64_t>(buffer.size())));
    Result<size_t> got = read(buffer.data(), capacity);
    if (!got) return got.error();
    if (*got == 0) break;
    taken += static_cast<int64_t>(*got);
    if (!body.append(std::string_view(buffer.data(), std::min(*got, capacity)))) break;
  }
  return body.take();
}

}  // namespace talvo::service
