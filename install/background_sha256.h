// SHA-256 of a stream, computed on a thread of its own while the caller goes
// on receiving and writing the bytes.
//
// A large download hashes every byte it writes; on the receiving thread the
// digest then costs as much as the write itself. Here update() only copies
// the bytes into one of a few fixed chunks, and a worker hashes each full
// chunk in order, so hashing and receiving overlap. The worker starts with
// the first full chunk: a stream that never fills one is hashed by finish()
// on the caller's thread. Memory stays at most kChunks * kChunkBytes, however
// long the stream is: update() waits for the worker when every chunk is
// taken.
//
// One caller thread; not copyable. The worker touches only the chunks it was
// handed and the digest, which the caller reads only after the worker ended.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "install/sha256_stream.h"

namespace talvo::install {

class BackgroundSha256 {
 public:
  static constexpr size_t kChunkBytes = 1 << 20;
  static constexpr size_t kChunks = 4;

  BackgroundSha256() = default;
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  // Adds `bytes` (copied: the caller may reuse them at once). Ignored after
  // finish().
  void update(std::string_view bytes);

  // The digest of everything added, as Sha256Stream::finish() gives it,
  // once the worker has hashed every chunk. Once.
  Result<std::string> finish();

 private:
  void handOver();
  bool startWorker();
  void run();
  void stopWorker();

  Sha256Stream digest_;
  std::string filling_;        // the chunk update() fills
  bool workerFailed_ = false;  // the thread could not be started: hash here
  bool finished_ = false;

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<std::string> queued_;  // full chunks, in stream order
  std::vector<std::string> spare_;  // hashed chunks, ready to be filled again
  size_t made_ = 1;                 // chunks in existence, filling_ included
  bool stopping_ = false;           // the worker ends once queued_ is empty
  std::thread worker_;
};

}  // namespace talvo::install
