#include "install/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "base/random.h"
#include "base/unique_fd.h"

namespace talvo::install {
namespace {

// Large reads keep the system-call count low; SHA-256 itself is the cost.
constexpr size_t kChunk = 1024 * 1024;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::chrono::system_clock::time_point asTimePoint(const timespec& time) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

}  // namespace

Result<std::string> descriptorSHA256(int fd, const std::filesystem::path& shownPath) {
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return Error("sha256: cannot set up the digest");
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(kChunk);
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("read " + shownPath.string() + ": " + errnoText());
    }
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return Error("sha256: cannot finish the digest");
  return hexEncode(std::string(reinterpret_cast<const char*>(digest), length));
}

Result<std::string> fileSHA256(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error("open " + path.string() + ": " + errnoText());
  return descriptorSHA256(file.get(), path);
}

FileIdentity FileIdentity::of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
         sameTime(changed, other.changed);
}

Result<std::string> FileDigestMemo::digest(int fd, const struct stat& info, const std::filesystem::path& shownPath) {
  FileIdentity before = FileIdentity::of(info);
  {
    std::lock_guard hold(mu_);
    if (identity_ && *identity_ == before) {
      ++reuses_;
      return digest_;
    }
  }
  auto started = now_();
  Result<std::string> digest = descriptorSHA256(fd, shownPath);
  if (!digest) return digest;
  struct stat after {};
  if (::fstat(fd, &after) != 0) return Error("stat " + shownPath.string() + ": " + errnoText());
  if (!(FileIdentity::of(after) == before)) return Error(shownPath.string() + " changed while it was hashed");
  if (asTimePoint(before.changed) + kSettled <= started) {
    std::lock_guard hold(mu_);
    identity_ = before;
    digest_ = *digest;
  }
  return digest;
}

size_t FileDigestMemo::reuses() const {
  std::lock_guard hold(mu_);
  return reuses_;
}

FileDigestMemo& clientDigestMemo() {
  static FileDigestMemo memo;
  return memo;
}

}  // namespace talvo::install
