// A large download written to its file and hashed, both on threads of
// their own, past the page cache where the filesystem allows it.
//
// The receiving thread only copies each piece into one of a few aligned
// chunks. A full chunk goes to two workers at once: one adds it to the
// SHA-256, the other writes it at its offset with O_DIRECT, so the bytes go
// from the chunk to the disk without being copied into the page cache and
// written back later, and the final fsync finds almost nothing to write.
// On a small machine that copy and its writeback cost as much processor
// time as the transfer itself, which the sending side needs as well.
//
// A filesystem that refuses O_DIRECT (or an unaligned last piece) is
// written through the page cache instead, in pieces of kBufferedPiece
// bytes: larger page-cache writes were several times slower on the kernel
// measured (see bench/README.md, bench_repack).
//
// Memory stays at kChunks * kChunkBytes however long the stream is:
// write() waits for the workers when every chunk is taken.
//
// One caller thread; not copyable. The workers touch only the chunks they
// were handed, the digest and the descriptor, which the caller uses again
// only after they ended.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"
#include "install/sha256_stream.h"

namespace talvo::install {

class HashedFileWriter {
 public:
  static constexpr size_t kChunkBytes = 4 << 20;
  static constexpr size_t kChunks = 4;
  static constexpr size_t kAlignment = 4096;
  static constexpr size_t kBufferedPiece = 16 << 10;

  HashedFileWriter() = default;
  // `fd`: an empty regular file open for writing, written only through
  // this object from now on.
  explicit HashedFileWriter(UniqueFd fd);
  ~HashedFileWriter();
  HashedFileWriter(const HashedFileWriter&) = delete;
  HashedFileWriter& operator=(const HashedFileWriter&) = delete;

  bool valid() const { return fd_.valid(); }

  int get() const { return fd_.get(); }

  // Adds `bytes` (copied: the caller may reuse them at once). Errors: the
  // cause of an earlier chunk's failed write ("short write", the system's
  // text), or "no memory for a chunk"; nothing more is written then.
  Status write(std::string_view bytes);

  // Writes what is left and waits for both workers: the SHA-256 of
  // everything written, as Sha256Stream gives it. Errors: as write(), or
  // "the file was already finished".
  Result<std::string> finish();

  // fsync: data and size on stable storage. Errors: the system's text.
  Status sync();

  // Closes the file (its error, if any); the destructor closes it otherwise.
  Status close() { return fd_.close(); }

  // Whether the writes so far went past the page cache (for tests).
  bool wroteDirect() const { return wroteDirect_; }

 private:
  struct Chunk {
    std::unique_ptr<char, void (*)(void*)> data{nullptr, nullptr};
    size_t size = 0;
    int64_t offset = 0;
    int pending = 0;  // workers still to handle it
  };

  Status takeChunk();
  void handOver();
  bool startWorkers();
  void stopWorkers();
  void hashLoop();
  void writeLoop();
  Status writeChunk(const Chunk& chunk);
  Status writeBuffered(const char* data, size_t size, int64_t offset);
  void release(size_t index);

  UniqueFd fd_;
  bool direct_ = false;       // O_DIRECT is set on fd_ (writer thread, or the caller without workers)
  bool wroteDirect_ = false;  // read by the caller only after the workers ended
  Sha256Stream digest_;
  std::optional<size_t> filling_;  // the chunk write() fills
  int64_t offset_ = 0;             // where the filling chunk starts in the file
  bool finished_ = false;
  bool workersFailed_ = false;  // no threads: chunks are handled on the caller's thread

  std::mutex mutex_;  // guards everything below, and the chunks' sizes and counts
  std::condition_variable changed_;
  std::vector<Chunk> chunks_;
  std::vector<size_t> spare_;
  std::deque<size_t> toHash_;
  std::deque<size_t> toWrite_;
  std::optional<Error> writeError_;
  bool stopping_ = false;
  std::thread hasher_;
  std::thread writer_;
};

}  // namespace talvo::install
