/*
 * Keeps SHA-256 digests in a small list keyed by FileIdentity and hands one back while stat still
 * shows the same identity. digest() asks lookup() first; otherwise it waits with waitUntilVisible
 * until the coarse clock has passed the file's last change, hashes the descriptor, stats it again,
 * and stores the result only if that wait succeeded. remember() and rename() add entries without
 * reading data, each after the same wait and a fresh stat, while known() and rename() only search.
 * One mutex guards the list and the reuse count, and it is released before any wait or read.
 */
#include "install/file_digest_memo.h"

#include <algorithm>
#include <thread>

#include "base/unique_fd.h"
#include "install/file_digest.h"
#include "install/fs_ops.h"

namespace talvo::install {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
// Whole-second stamps: two seconds on some file systems, one more for luck.
constexpr int64_t kSecondStampWait = 3 * kNanosPerSecond;

// Nanoseconds since the epoch as one number, so a stamp plus a tick compares directly; 5 s and
// 400000000 ns give 5400000000.
int64_t nanos(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * kNanosPerSecond + time.tv_nsec; }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// How far a file system may have cut the stamp `changed`.
int64_t stampTick(const timespec& changed) {
  // Zero nanoseconds is read as a whole-second file system, so a stamp from a finer file system
  // that lands exactly on a second also gets the 3 s tick.
  if (changed.tv_nsec == 0) return kSecondStampWait;
  int64_t tick = 1;
  // Each trailing decimal zero multiplies the tick by ten: tv_nsec 123400000 has five, giving
  // 100000 ns, and tv_nsec 7 gives 1 ns.
  for (long rest = changed.tv_nsec; rest % 10 == 0; rest /= 10) tick *= 10;
  return tick;
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return sameFile(other) && size == other.size && sameTime(modified, other.modified) &&
         sameTime(changed, other.changed);
}

bool laterChangesAreVisible(const timespec& changed, const timespec& now) {
  // For example, a change at 5.4 s (400000000 ns, eight zeros, tick 0.1 s) is visible from a clock
  // reading of 5.5 s on.
  return nanos(now) >= nanos(changed) + stampTick(changed);
}

timespec FileDigestMemo::coarseNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

std::optional<timespec> FileDigestMemo::waitUntilVisible(const timespec& changed) {
  // Only a zero-nanosecond stamp reaches 3 s, since any other tick is at most 10^8 ns, and it is
  // never waited for: one reading decides.
  if (stampTick(changed) >= kSecondStampWait) {
    timespec now = now_();
    if (laterChangesAreVisible(changed, now)) return now;
    return std::nullopt;
  }
  // The deadline uses the steady clock, while stamps are compared with now_, polled every
  // millisecond for at most kMaxWait.
  auto giveUp = std::chrono::steady_clock::now() + kMaxWait;
  while (true) {
    timespec now = now_();
    if (laterChangesAreVisible(changed, now)) return now;
    if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::optional<std::string> FileDigestMemo::lookup(const FileIdentity& identity) {
  std::lock_guard hold(mu_);
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.identity.sameFile(identity); });
  if (found == entries_.end()) return std::nullopt;
  // Entries are unique per device and inode because store drops the others first. A match with a
  // different size or stamp is stale and is erased here.
  if (!(found->identity == identity)) {
    entries_.erase(found);
    return std::nullopt;
  }
  ++reuses_;
  return found->sha256;
}

void FileDigestMemo::store(const FileIdentity& identity, const std::string& sha256) {
  std::lock_guard hold(mu_);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.identity.sameFile(identity); });
  // Eviction drops the oldest stored entry. lookup doesn't reorder the list, so a much-reused
  // digest still leaves after kCapacity stores of other files.
  if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
  entries_.push_back({identity, sha256});
}

Result<std::string> FileDigestMemo::digest(int fd, const struct stat& info, const std::filesystem::path& shownPath) {
  FileIdentity before = FileIdentity::of(info);
  if (std::optional<std::string> known = lookup(before)) return *known;
  // Read only after the clock has passed the last change: a change during
  // or after the read then shows in the identity.
  std::optional<timespec> settled = waitUntilVisible(before.changed);
  // The file is hashed even when the wait gave up; only storing depends on it.
  Result<std::string> digest = descriptorSHA256(fd, shownPath);
  if (!digest) return digest;
  struct stat after {};
  if (::fstat(fd, &after) != 0) return Error("stat " + shownPath.string() + ": " + errnoText());
  // Any change in device, inode, size, mtime or ctime since the caller's stat turns the digest
  // into an error.
  if (!(FileIdentity::of(after) == before)) return Error(shownPath.string() + " changed while it was hashed");
  if (settled) store(before, *digest);
  return digest;
}

bool FileDigestMemo::remember(int fd, const std::string& sha256) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FileIdentity written = FileIdentity::of(info);
  // Until the clock passes the change, a later write could leave the same stamps, so nothing is
  // stored.
  if (!waitUntilVisible(written.changed)) return false;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !(FileIdentity::of(now) == written)) return false;
  store(written, sha256);
  return true;
}

Status FileDigestMemo::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat before {};
  std::optional<std::string> sha256;
  // This uses lstat, so a symbolic link at `from` is the entry renamed and matches no digest.
  if (::lstat(from.c_str(), &before) == 0 && S_ISREG(before.st_mode)) {
    // A lookup, not a reuse: nothing is verified here.
    std::lock_guard hold(mu_);
    FileIdentity identity = FileIdentity::of(before);
    for (const Entry& entry : entries_) {
      if (entry.identity == identity) sha256 = entry.sha256;
    }
  }
  // Only a failed rename returns an error. Every later step decides whether the digest follows,
  // and each returns success either way.
  if (Status moved = renameEntry(from, to); !moved) return moved;
  if (!sha256) return okStatus();

  // A rename moves only ctime. Data written meanwhile would have moved
  // mtime too: its tick lies in the past, or the digest would not be known.
  struct stat after {};
  FileIdentity was = FileIdentity::of(before);
  if (::lstat(to.c_str(), &after) != 0 || !S_ISREG(after.st_mode)) return okStatus();
  FileIdentity moved = FileIdentity::of(after);
  // ctime is left out here because the rename itself moves it; the full identity is checked again
  // after the wait.
  if (!moved.sameFile(was) || moved.size != was.size || !sameTime(moved.modified, was.modified)) return okStatus();
  if (!waitUntilVisible(moved.changed)) return okStatus();
  struct stat settled {};
  if (::lstat(to.c_str(), &settled) != 0 || !(FileIdentity::of(settled) == moved)) return okStatus();
  // store replaces the entry under the old identity, since the inode is the same.
  store(moved, *sha256);
  return okStatus();
}

std::optional<std::string> FileDigestMemo::known(const std::filesystem::path& path) {
  struct stat info {};
  // This uses stat, which follows links. A stale match is neither erased nor counted as a reuse.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileIdentity identity = FileIdentity::of(info);
  std::lock_guard hold(mu_);
  for (const Entry& entry : entries_) {
    if (entry.identity == identity) return entry.sha256;
  }
  return std::nullopt;
}

void FileDigestMemo::forget() {
  std::lock_guard hold(mu_);
  // The reuse count is kept.
  entries_.clear();
}

size_t FileDigestMemo::reuses() const {
  std::lock_guard hold(mu_);
  return reuses_;
}

FileDigestMemo& clientDigestMemo() {
  // Constructed once on first call, even with concurrent callers, with coarseNow as its clock.
  static FileDigestMemo memo;
  return memo;
}

}  // namespace talvo::install
