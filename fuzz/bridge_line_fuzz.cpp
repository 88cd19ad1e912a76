// The client bridge's lines: what the game process (or anyone who reaches the
// bridge) sends, read by the bounded line reader and decoded as messages. The
// first byte picks the line bound, so over-long lines and the reader's buffer
// edges are both reached with small inputs. The reader's outcomes must match
// the input split at its line feeds, and a decoded message must come back
// unchanged through its own encoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "session/ipc_message.h"
#include "session/line_reader.h"

namespace {

using talvo::session::LineReader;

struct Expected {
  bool tooLong;
  std::string line;
  bool terminated;  // ended by a newline, not by the end of the stream
};

// What a reader bounded to `bound` must report for `bytes`.
std::vector<Expected> splitLines(std::string_view bytes, size_t bound) {
  std::vector<Expected> lines;
  while (!bytes.empty()) {
    size_t newline = bytes.find('\n');
    std::string_view line = bytes.substr(0, newline);
    bool terminated = newline != std::string_view::npos;
    if (line.size() > bound) {
      lines.push_back({true, {}, terminated});
    } else {
      lines.push_back({false, std::string(line), terminated});
    }
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
  }
  return lines;
}

void checkMessage(const std::string& line) {
  auto message = talvo::session::decodeIpcMsg(line);
  if (!message) return;
  std::string encoded = talvo::session::encodeIpcLine(*message);
  FUZZ_CHECK(encoded.find('\n') == encoded.size() - 1);
  auto again = talvo::session::decodeIpcMsg(std::string_view(encoded).substr(0, encoded.size() - 1));
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->Type == message->Type && again->Token == message->Token &&
             again->SessionUUID == message->SessionUUID && again->Reason == message->Reason &&
             again->UserID == message->UserID && again->Level == message->Level && again->Logger == message->Logger &&
             again->Msg == message->Msg && again->TS == message->TS && again->Throwable == message->Throwable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > talvo::fuzz::kMaxSocketBytes) return 0;
  // Bounds from 0 to 8160 bytes, on both sides of the reader's 4096-byte buffer.
  size_t bound = static_cast<size_t>(data[0]) * 32;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  talvo::fuzz::FedSocket socket(bytes);
  LineReader reader(socket.fd());
  std::vector<Expected> expected = splitLines(bytes, bound);
  size_t index = 0;
  while (true) {
    LineReader::Read read = reader.next(bound, std::nullopt);
    if (read.outcome == LineReader::Outcome::End) break;
    FUZZ_CHECK(read.outcome == LineReader::Outcome::Line || read.outcome == LineReader::Outcome::TooLong ||
               read.outcome == LineReader::Outcome::Unterminated);
    FUZZ_CHECK(index < expected.size());
    FUZZ_CHECK((read.outcome == LineReader::Outcome::TooLong) == expected[index].tooLong);
    // Bytes the end of the stream cut off before their newline are never
    // reported as a whole line.
    FUZZ_CHECK((read.outcome == LineReader::Outcome::Unterminated) ==
               (!expected[index].tooLong && !expected[index].terminated));
    FUZZ_CHECK(read.line == expected[index].line);
    if (read.outcome == LineReader::Outcome::Line) checkMessage(read.line);
    ++index;
  }
  FUZZ_CHECK(index == expected.size());
  return 0;
}
