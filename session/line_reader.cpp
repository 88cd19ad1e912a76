/*
 * Reads lines from a descriptor through the fixed buffer window [start_, end_). next() scans that
 * window for a newline and calls fill() only once the window is empty. fill() waits with poll for
 * the time left before the deadline, does one read and resets the window. A line that passes the
 * bound is dropped chunk by chunk up to its newline, so memory stays within maxLength. At the end
 * of the stream, a pending partial line becomes Unterminated or TooLong instead of End.
 */
#include "session/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvo::session {

// The time left is computed again on every pass, so retries after EINTR or an empty poll never
// stretch the deadline.
bool LineReader::fill(std::optional<std::chrono::steady_clock::time_point> deadline, Read& failure) {
  while (true) {
    int waitMs = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure = {Outcome::TimedOut, {}, "read deadline exceeded"};
        return false;
      }
      waitMs = static_cast<int>(left.count());
    }
    pollfd pfd{fd_, POLLIN, 0};
    int ready = ::poll(&pfd, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      failure = {Outcome::Failed, {}, std::strerror(errno)};
      return false;
    }
    if (ready == 0) continue;  // the deadline check above ends the wait
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = {Outcome::Failed, {}, std::strerror(errno)};
      return false;
    }
    // The buffer is replaced wholesale, which is sound only because next() calls fill() when no
    // unread bytes remain.
    start_ = 0;
    end_ = static_cast<size_t>(n);
    // A read of 0 bytes is the end of the stream: the window is empty and `failure` says End.
    if (n == 0) failure = {Outcome::End, {}, {}};
    return n > 0;
  }
}

LineReader::Read LineReader::next(size_t maxLength, std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::string line;
  bool tooLong = false;
  while (true) {
    if (start_ == end_) {
      Read failure{Outcome::End, {}, {}};
      if (!fill(deadline, failure)) {
        // A time-out or error is returned at once, even when part of a line was already gathered.
        if (failure.outcome != Outcome::End) return failure;
        if (tooLong) return {Outcome::TooLong, {}, {}};
        if (!line.empty()) return {Outcome::Unterminated, std::move(line), {}};
        return failure;
      }
    }
    const char* begin = buffer_ + start_;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
    size_t chunk = newline != nullptr ? static_cast<size_t>(newline - begin) : end_ - start_;
    if (!tooLong) {
      // A line of exactly maxLength bytes is accepted. Example: maxLength 10, 8 bytes held, chunk
      // 5 gives 13 > 10, so the line is marked too long; start_ still advances so the rest of it
      // is consumed.
      if (line.size() + chunk > maxLength) {
        tooLong = true;
        line.clear();
        line.shrink_to_fit();
      } else {
        line.append(begin, chunk);
      }
    }
    start_ += chunk;
    if (newline != nullptr) {
      ++start_;  // the newline itself
      // The newline is consumed first, so the next call starts on the following line even after a
      // skipped one.
      if (tooLong) return {Outcome::TooLong, {}, {}};
      return {Outcome::Line, std::move(line), {}};
    }
  }
}

}  // namespace talvo::session
