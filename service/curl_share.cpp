/*
 * Sets up one libcurl share through which transfers reuse resolved names and TLS sessions. libcurl
 * calls lock and unlock around each use, and both find this object through the share's user data.
 */
#include "service/curl_share.h"

#include <cstdlib>

namespace talvo::service {

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    // call_once runs the init only once across all threads, and a failed init aborts the process.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  });
}

CurlShare::CurlShare() {
  ensureCurlInitialised();
  share_ = curl_share_init();
  if (share_ == nullptr) std::abort();
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() { curl_share_cleanup(share_); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // Each curl_lock_data value indexes its own mutex, so users of DNS data and users of TLS
  // sessions never block each other.
  static_cast<CurlShare*>(self)->locks_[static_cast<size_t>(data)].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlShare*>(self)->locks_[static_cast<size_t>(data)].unlock();
}

}  // namespace talvo::service
