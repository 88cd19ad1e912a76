#include "install/background_sha256.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace talvo::install {

BackgroundSha256::~BackgroundSha256() { stopWorker(); }

void BackgroundSha256::update(std::string_view bytes) {
  if (finished_ || bytes.empty()) return;
  // Taken on first use: a digest that never sees a byte costs nothing.
  if (filling_.capacity() < kChunkBytes) filling_.reserve(kChunkBytes);
  while (!bytes.empty()) {
    size_t take = std::min(bytes.size(), kChunkBytes - filling_.size());
    filling_.append(bytes.data(), take);
    bytes.remove_prefix(take);
    if (filling_.size() == kChunkBytes) handOver();
  }
}

// Queues the full chunk and takes an empty one, waiting for the worker to
// give one back when every chunk is taken.
void BackgroundSha256::handOver() {
  if (!startWorker()) {
    digest_.update(filling_);
    filling_.clear();
    return;
  }
  std::unique_lock lock(mutex_);
  queued_.push_back(std::move(filling_));
  changed_.notify_all();
  changed_.wait(lock, [&] { return !spare_.empty() || made_ < kChunks; });
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
    filling_.clear();
  } else {
    ++made_;
    filling_ = std::string();
    filling_.reserve(kChunkBytes);
  }
}

bool BackgroundSha256::startWorker() {
  if (worker_.joinable()) return true;
  if (workerFailed_) return false;
  // The only throwing call here; without a thread the digest is simply
  // computed on the caller's thread.
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    workerFailed_ = true;
    return false;
  }
  return true;
}

void BackgroundSha256::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queued_.empty() || stopping_; });
    if (queued_.empty()) return;
    std::string chunk = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    digest_.update(chunk);
    lock.lock();
    spare_.push_back(std::move(chunk));
    changed_.notify_all();
  }
}

void BackgroundSha256::stopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

Result<std::string> BackgroundSha256::finish() {
  if (finished_) return Error("sha256: the digest was already finished");
  finished_ = true;
  stopWorker();
  digest_.update(filling_);
  filling_.clear();
  return digest_.finish();
}

}  // namespace talvo::install
