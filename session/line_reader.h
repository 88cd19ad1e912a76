// Reads newline-terminated lines from a socket through a 4096-byte buffer,
// with a bound on the line length and an optional deadline. An over-long line
// is never kept whole: the reader keeps its first bytes only long enough to
// know it is too long, then skips to its end.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace talvo::session {

class LineReader {
 public:
  enum class Outcome {
    Line,          // a whole line, without its newline
    Unterminated,  // the last bytes before the end of the stream, which never got their newline
    TooLong,       // a line longer than the bound; skipped up to its newline
    End,           // the stream ended with nothing left over
    TimedOut,
    Failed,
  };

  struct Read {
    Outcome outcome;
    std::string line;   // for Line and Unterminated
    std::string error;  // for Failed and TimedOut
  };

  explicit LineReader(int fd) : fd_(fd) {}

  // `deadline` absent: wait as long as it takes.
  Read next(size_t maxLength, std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  // Refills the buffer; false at the end of the stream or on an error/time-out
  // (then `failure` says which).
  bool fill(std::optional<std::chrono::steady_clock::time_point> deadline, Read& failure);

  int fd_;
  char buffer_[4096];
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace talvo::session
