// What the transport's transfers share besides the connection pool (which
// its multi handle owns): resolved names and TLS sessions, so a new
// connection to a known host skips the lookup and resumes its TLS session.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace talvo::service {

// Initialises libcurl once per process; safe to call from any thread.
void ensureCurlInitialised();

// One CURLSH with a mutex per kind of shared data, so easy handles on
// different threads (transfers on the driving thread, clean-up on each
// caller's own) may use it at once. Must outlive every easy handle set
// to use it.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* handle() const { return share_; }

 private:
  static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL* handle, curl_lock_data data, void* self);

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

}  // namespace talvo::service
