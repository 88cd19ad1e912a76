// SHA-256 fed piece by piece, for bytes that pass by once (a download as it
// is written, a file as it is read): the digest comes out of the same pass
// that moves the bytes, so nothing is read a second time to hash it.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// One running digest. Not copyable; one thread at a time.
class Sha256Stream {
 public:
  Sha256Stream();

  // Adds `bytes`. A digest that could not be set up (no memory) stays
  // failed and makes finish() fail.
  void update(std::string_view bytes);

  // 64 lower-case hexadecimal characters of everything added, or "sha256:
  // cannot set up the digest" / "sha256: cannot finish the digest". Once:
  // later calls fail with "sha256: the digest was already finished".
  Result<std::string> finish();

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace talvo::install
