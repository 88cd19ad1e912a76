#include "install/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "base/unique_fd.h"
#include "install/sha256_stream.h"

namespace talvo::install {
namespace {

// Large reads keep the system-call count low, small enough to stay in the
// processor's cache between the read and the hash; SHA-256 itself is the
// cost.
constexpr size_t kDigestChunk = 256 * 1024;

}  // namespace

Result<std::string> descriptorSHA256(int fd, const std::filesystem::path& shownPath) {
  Sha256Stream digest;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(kDigestChunk);
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("read " + shownPath.string() + ": " + errnoText());
    }
    if (n == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  return digest.finish();
}

Result<std::string> fileSHA256(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error("open " + path.string() + ": " + errnoText());
  return descriptorSHA256(file.get(), path);
}

}  // namespace talvo::install
