#include "install/hashed_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace talvo::install {
namespace {

bool setDirect(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

HashedFileWriter::HashedFileWriter(UniqueFd fd) : fd_(std::move(fd)) {
  // Refused by filesystems without direct I/O; the page cache is used then.
  if (fd_.valid()) direct_ = setDirect(fd_.get(), true);
}

HashedFileWriter::~HashedFileWriter() { stopWorkers(); }

Status HashedFileWriter::write(std::string_view bytes) {
  if (finished_) return Error("the file was already finished");
  while (!bytes.empty()) {
    if (!filling_) {
      if (Status taken = takeChunk(); !taken) return taken;
    }
    Chunk& chunk = chunks_[*filling_];
    size_t take = std::min(bytes.size(), kChunkBytes - chunk.size);
    std::memcpy(chunk.data.get() + chunk.size, bytes.data(), take);
    chunk.size += take;
    offset_ += static_cast<int64_t>(take);
    bytes.remove_prefix(take);
    if (chunk.size == kChunkBytes) handOver();
  }
  return okStatus();
}

// An empty chunk to fill: a spare one, or a new one while fewer than
// kChunks exist; otherwise waits for a worker to give one back.
Status HashedFileWriter::takeChunk() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return writeError_ || !spare_.empty() || chunks_.size() < kChunks; });
  if (writeError_) return *writeError_;
  if (spare_.empty()) {
    // Reserved once, so the workers' references into it never move.
    chunks_.reserve(kChunks);
    void* memory = std::aligned_alloc(kAlignment, kChunkBytes);
    if (memory == nullptr) return Error("no memory for a chunk");
    Chunk chunk;
    chunk.data = std::unique_ptr<char, void (*)(void*)>(static_cast<char*>(memory), std::free);
    chunks_.push_back(std::move(chunk));
    spare_.push_back(chunks_.size() - 1);
  }
  filling_ = spare_.back();
  spare_.pop_back();
  Chunk& chunk = chunks_[*filling_];
  chunk.size = 0;
  chunk.offset = offset_;
  return okStatus();
}

void HashedFileWriter::handOver() {
  size_t index = *filling_;
  filling_.reset();
  if (!startWorkers()) {
    // Without threads the caller does both jobs itself.
    const Chunk& chunk = chunks_[index];
    digest_.update(std::string_view(chunk.data.get(), chunk.size));
    std::lock_guard lock(mutex_);
    if (!writeError_) {
      if (Status written = writeChunk(chunk); !written) writeError_ = written.error();
    }
    spare_.push_back(index);
    return;
  }
  std::lock_guard lock(mutex_);
  chunks_[index].pending = 2;
  toHash_.push_back(index);
  toWrite_.push_back(index);
  changed_.notify_all();
}

bool HashedFileWriter::startWorkers() {
  if (hasher_.joinable()) return true;
  if (workersFailed_) return false;
  try {
    hasher_ = std::thread([this] { hashLoop(); });
  } catch (const std::system_error&) {
    workersFailed_ = true;
    return false;
  }
  try {
    writer_ = std::thread([this] { writeLoop(); });
  } catch (const std::system_error&) {
    stopWorkers();
    workersFailed_ = true;
    return false;
  }
  return true;
}

void HashedFileWriter::stopWorkers() {
  if (!hasher_.joinable() && !writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (hasher_.joinable()) hasher_.join();
  if (writer_.joinable()) writer_.join();
}

void HashedFileWriter::release(size_t index) {
  if (--chunks_[index].pending == 0) spare_.push_back(index);
  changed_.notify_all();
}

void HashedFileWriter::hashLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !toHash_.empty() || stopping_; });
    if (toHash_.empty()) return;
    size_t index = toHash_.front();
    toHash_.pop_front();
    const Chunk& chunk = chunks_[index];
    lock.unlock();
    digest_.update(std::string_view(chunk.data.get(), chunk.size));
    lock.lock();
    release(index);
  }
}

void HashedFileWriter::writeLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !toWrite_.empty() || stopping_; });
    if (toWrite_.empty()) return;
    size_t index = toWrite_.front();
    toWrite_.pop_front();
    // After a failed write nothing more goes to the file; the chunks still
    // come back so the caller never waits for one.
    if (!writeError_) {
      const Chunk& chunk = chunks_[index];
      lock.unlock();
      Status written = writeChunk(chunk);
      lock.lock();
      if (!written) writeError_ = written.error();
    }
    release(index);
  }
}

// The chunk's aligned part with O_DIRECT while the filesystem takes it; the
// rest (the stream's last, unaligned bytes, or everything on a filesystem
// without direct I/O) through the page cache.
Status HashedFileWriter::writeChunk(const Chunk& chunk) {
  size_t done = 0;
  if (direct_) {
    size_t aligned = chunk.size & ~(kAlignment - 1);
    while (done < aligned) {
      ssize_t wrote = ::pwrite(fd_.get(), chunk.data.get() + done, aligned - done, chunk.offset + done);
      if (wrote < 0 && errno == EINTR) continue;
      // The flag was taken but direct writes are not: the page cache it is.
      if (wrote < 0 && errno == EINVAL && !wroteDirect_) break;
      if (wrote < 0) return Error(errnoText());
      if (wrote == 0) return Error("short write");
      done += static_cast<size_t>(wrote);
      wroteDirect_ = true;
      if (done % kAlignment != 0) break;  // a short write left an unaligned rest
    }
    if (done < chunk.size) {
      if (!setDirect(fd_.get(), false)) return Error(errnoText());
      direct_ = false;
    }
  }
  return writeBuffered(chunk.data.get() + done, chunk.size - done, chunk.offset + static_cast<int64_t>(done));
}

Status HashedFileWriter::writeBuffered(const char* data, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    size_t piece = std::min(kBufferedPiece, size - done);
    ssize_t wrote = ::pwrite(fd_.get(), data + done, piece, offset + static_cast<int64_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return Error(errnoText());
    if (wrote == 0) return Error("short write");
    done += static_cast<size_t>(wrote);
  }
  return okStatus();
}

Result<std::string> HashedFileWriter::finish() {
  if (finished_) return Error("the file was already finished");
  finished_ = true;
  if (filling_ && chunks_[*filling_].size > 0) handOver();
  filling_.reset();  // an empty chunk is simply left unused
  stopWorkers();
  if (writeError_) return *writeError_;
  return digest_.finish();
}

Status HashedFileWriter::sync() {
  if (::fsync(fd_.get()) != 0) return Error(errnoText());
  return okStatus();
}

}  // namespace talvo::install
