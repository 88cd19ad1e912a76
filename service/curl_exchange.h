// One request's libcurl easy handle with the callbacks that fill its answer.
// Internal to the transport.
//
// Threads: the constructor and finish() run on the caller's thread; the
// callbacks run on the thread that drives the transport while the transfer is
// under way. The transport's hand-over (a mutex and a condition variable)
// orders the two.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "service/bounded_body.h"
#include "service/http_exchange.h"
#include "service/response_head.h"

namespace talvo::service {

class DevelopmentRouting;

struct ExchangeSettings {
  CURLSH* share = nullptr;                // required
  DevelopmentRouting* routing = nullptr;  // development builds only
  std::chrono::seconds idleTimeout{90};   // connections older than this are not reused
};

class CurlExchange {
 public:
  // Prepares the easy handle for `request` sent with `headers`. Both must
  // outlive the exchange. Check setupError() before starting the transfer.
  CurlExchange(const HttpRequest& request, const Headers& headers, const ExchangeSettings& settings);
  ~CurlExchange();
  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  const std::optional<Error>& setupError() const { return setupError_; }
  CURL* handle() const { return easy_; }

  // The outcome of a transfer that ended with `code`. A failure before the
  // final answer's headers is the error; one while reading its body is the
  // response's read error. Texts are libcurl's own, on one line.
  Result<HttpResponse> finish(CURLcode code);

 private:
  enum class Stop { None, Overflow, Truncated, Sink };

  void configure(const Headers& headers, const ExchangeSettings& settings);
  Status setHeaders(const Headers& headers);
  bool finalHeadersArrived() const;
  std::string curlMessage(CURLcode code) const;

  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static size_t onRead(char* buffer, size_t size, size_t count, void* self);
  static int onSeek(void* self, curl_off_t offset, int origin);
  static size_t onPartRead(char* buffer, size_t size, size_t count, void* reader);
  static int onPartSeek(void* reader, curl_off_t offset, int origin);

  // Reads one form part's bytes for libcurl's multipart encoder.
  struct PartReader {
    CurlExchange* exchange;
    const FormPart* part;
    size_t offset = 0;
  };

  Status setForm();
  int mayRewind();

  const HttpRequest& request_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  curl_mime* mime_ = nullptr;
  std::vector<PartReader> partReaders_;          // sized once: libcurl holds pointers into it
  std::shared_ptr<const std::string> caBundle_;  // the blob libcurl reads, kept while the handle lives
  std::optional<Error> setupError_;
  char errorText_[CURL_ERROR_SIZE] = {};

  // Answer state, written by the callbacks.
  ResponseHead head_;
  bool headersComplete_ = false;     // the last head ended (its answer may still be one libcurl follows)
  std::optional<BoundedBody> body_;  // chosen at the first body byte, when the status is known
  Stop stop_ = Stop::None;
  std::optional<Error> sinkError_;

  // Request body state.
  size_t readOffset_ = 0;
  bool sentSinceAnswer_ = false;  // body bytes went out and no answer has begun since
  bool refusedResend_ = false;
};

}  // namespace talvo::service
