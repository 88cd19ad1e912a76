/*
 * Runs SHA-256 through an OpenSSL EVP context: the constructor sets it up, update feeds it, finish
 * reads it out once as hex, and any failure sticks in failed_ until finish reports it.
 */
#include "install/sha256_stream.h"

#include "base/random.h"

namespace talvo::install {

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
  failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
}

void Sha256Stream::update(std::string_view bytes) {
  if (failed_ || finished_ || bytes.empty()) return;
  failed_ = EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1;
}

Result<std::string> Sha256Stream::finish() {
  if (finished_) return Error("sha256: the digest was already finished");
  finished_ = true;
  // finished_ is set before the failure check, so a failed digest also answers a second finish
  // with the already-finished error.
  if (failed_) return Error("sha256: cannot set up the digest");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) return Error("sha256: cannot finish the digest");
  return hexEncode(std::string(reinterpret_cast<const char*>(digest), length));
}

}  // namespace talvo::install
