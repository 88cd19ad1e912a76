#include "install/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "base/random.h"
#include "base/unique_fd.h"

namespace talvo::install {
namespace {

constexpr size_t kChunk = 64 * 1024;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

Result<std::string> fileSHA256(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error("open " + path.string() + ": " + errnoText());

  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return Error("sha256: cannot set up the digest");
  }
  std::vector<char> buffer(kChunk);
  while (true) {
    ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("read " + path.string() + ": " + errnoText());
    }
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return Error("sha256: cannot finish the digest");
  return hexEncode(std::string(reinterpret_cast<const char*>(digest), length));
}

}  // namespace talvo::install
