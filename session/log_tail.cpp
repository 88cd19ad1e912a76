#include "session/log_tail.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/unique_fd.h"
#include "session/file_info.h"

namespace talvo::session {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces; 1 for ASCII and for bytes that can't
// begin a sequence.
size_t sequenceLength(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 1;
}

Result<UniqueFd> openForReading(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Error("open " + path.string() + ": " + errnoText());
  return fd;
}

int64_t effectiveMaximum(int64_t maximum) {
  if (maximum < 1) return kDefaultDeltaBytes;
  return std::min(maximum, kMaxDeltaBytes);
}

// `content` without its tail of an unfinished character. A maximum smaller
// than one character could never deliver it whole; then the bytes go as they
// are so the reader still moves on.
void endOnWholeCharacter(std::string& content, int64_t limit) {
  size_t keep = completeUtf8Prefix(content);
  if (keep > 0 || limit >= 4) content.resize(keep);
}

}  // namespace

size_t completeUtf8Prefix(std::string_view bytes) {
  size_t n = bytes.size();
  // The last lead byte within the final four bytes decides.
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    auto byte = static_cast<unsigned char>(bytes[n - back]);
    if (isContinuation(byte)) continue;
    size_t need = sequenceLength(byte);
    if (need > back) {
      // Every byte after the lead is a continuation byte, so the sequence is
      // merely unfinished.
      return n - back;
    }
    return n;
  }
  return n;
}

size_t leadingContinuationBytes(std::string_view bytes) {
  size_t count = 0;
  while (count < 3 && count < bytes.size() && isContinuation(static_cast<unsigned char>(bytes[count]))) ++count;
  return count;
}

Result<std::string> readAt(int fd, int64_t offset, int64_t count) {
  std::string out;
  out.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
  size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = ::pread(fd, out.data() + filled, out.size() - filled,
                          static_cast<off_t>(offset + static_cast<int64_t>(filled)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error("read: " + errnoText());
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  out.resize(filled);
  return out;
}

Result<FileTail> tailFileFrom(const std::filesystem::path& path, int64_t offset, int64_t maximum) {
  auto fd = openForReading(path);
  if (!fd) return fd.error();
  auto info = statDescriptor(fd->get(), path);
  if (!info) return info.error();

  FileTail tail;
  tail.size = info->size;
  tail.modified = info->modified;
  if (offset == info->size && offset > 0) {
    tail.fromOffset = tail.toOffset = offset;
    return tail;
  }

  int64_t limit = effectiveMaximum(maximum);
  bool full = offset <= 0 || info->size < offset || info->size - offset > limit;
  if (full) {
    int64_t start = info->size > limit ? info->size - limit : 0;
    auto bytes = readAt(fd->get(), start, info->size - start);
    if (!bytes) return bytes.error().wrap(path.string());
    std::string content = std::move(*bytes);
    if (start > 0) {
      size_t newline = content.find('\n');
      size_t drop = newline == std::string::npos ? leadingContinuationBytes(content) : newline + 1;
      content.erase(0, drop);
      start += static_cast<int64_t>(drop);
    }
    endOnWholeCharacter(content, limit);
    tail.fromOffset = start;
    tail.toOffset = start + static_cast<int64_t>(content.size());
    tail.content = std::move(content);
    tail.fullReset = true;
    return tail;
  }

  // The file may have grown since fstat; never read past what was measured,
  // so the delta stays within its maximum.
  auto bytes = readAt(fd->get(), offset, info->size - offset);
  if (!bytes) return bytes.error().wrap(path.string());
  std::string content = std::move(*bytes);
  endOnWholeCharacter(content, limit);
  tail.fromOffset = offset;
  tail.toOffset = offset + static_cast<int64_t>(content.size());
  tail.content = std::move(content);
  return tail;
}

Result<FileTail> readWholeFileEnd(const std::filesystem::path& path) {
  auto fd = openForReading(path);
  if (!fd) return fd.error();
  auto info = statDescriptor(fd->get(), path);
  if (!info) return info.error();
  int64_t start = info->size > kWholeFileBytes ? info->size - kWholeFileBytes : 0;
  auto bytes = readAt(fd->get(), start, info->size - start);
  if (!bytes) return bytes.error().wrap(path.string());
  FileTail tail;
  tail.content = std::move(*bytes);
  if (start > 0) tail.content.erase(0, leadingContinuationBytes(tail.content));
  tail.size = info->size;
  tail.modified = info->modified;
  return tail;
}

}  // namespace talvo::session
