/*
 * Runs one streaming GET on a libcurl easy handle and hands the final answer, then its body, to a
 * DownloadReceiver. Transfer is the state that libcurl's header and write callbacks share: header
 * lines feed a ResponseHead, and the answer goes to the receiver once, at the end of the final
 * header block, at the first body piece, or after the transfer for an empty body. Returning 0 from
 * a callback makes libcurl stop with CURLE_WRITE_ERROR, which runDownload then sorts into either
 * the receiver's stop or the transfer's own failure in DownloadEnd.
 */
#include "install/download_exchange.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "build_settings.h"
#include "service/curl_share.h"
#include "service/dev_routing.h"
#include "service/response_head.h"

namespace talvo::install {
namespace {

constexpr long kBufferSize = 64 * 1024;
constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutMs = 30000;

// The development routing of downloads, made on first use and never
// destroyed (a download may still run on another thread at exit).
service::DevelopmentRouting* developmentRouting() {
  // Outside development builds there is no routing, so downloads get neither connect-to entries
  // nor an extra CA.
  if constexpr (!build::kDevelopmentBuild) {
    return nullptr;
  } else {
    static auto* routing = new service::DevelopmentRouting(build::kDevConnectTo, build::kDevCaFile);
    return routing;
  }
}

// Content-Length as a whole non-negative decimal, else -1: "12abc" stops before the end, "-5" is
// negative, and a value too large for int64_t makes from_chars fail.
int64_t contentLengthOf(const service::Headers& headers) {
  std::optional<std::string> text = headers.get("Content-Length");
  if (!text) return -1;
  int64_t value = -1;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 0) return -1;
  return value;
}

struct CurlFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The transfer's state, shared with libcurl's callbacks.
class Transfer {
 public:
  Transfer(const DownloadRequest& request, DownloadReceiver& receiver, CURL* easy)
      : request_(request), receiver_(receiver), easy_(easy) {}

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->header(std::string_view(data, size * count));
  }
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->body(std::string_view(data, size * count));
  }

  // After the transfer: an answer that arrived without a body (an empty
  // file) still reaches the receiver.
  void finishAnswer() {
    // Skipped when the answer went out already, when the receiver stopped the transfer, or when
    // the last header block was not final.
    if (!end_.answered && !end_.stopped && headersComplete_) deliverAnswer();
  }

  DownloadEnd& end() { return end_; }

 private:
  // Returns the whole line's length to go on, 0 to end the transfer.
  size_t header(std::string_view line) {
    switch (head_.addLine(line)) {
      case service::ResponseHead::Line::Status:  // an interim answer, a redirect being followed, or the final one
        // A status line starts a new header block, so a block that ended before it no longer
        // counts as complete.
        headersComplete_ = false;
        break;
      case service::ResponseHead::Line::End:
        headersComplete_ = head_.isFinal(request_.followRedirects);
        // The receiver decides before the first body byte is read.
        if (headersComplete_ && !deliverAnswer()) return 0;
        break;
      case service::ResponseHead::Line::Header:
        break;
    }
    return line.size();
  }

  size_t body(std::string_view piece) {
    // The answer goes first even when no final header block was seen, so the receiver never gets a
    // body piece before an answer.
    if (!end_.answered && !deliverAnswer()) return 0;
    if (Status taken = receiver_.body(piece); !taken) {
      // The receiver's error is kept, and returning 0 makes libcurl end with CURLE_WRITE_ERROR.
      end_.stopped = taken.error();
      return 0;
    }
    return piece.size();
  }

  bool deliverAnswer() {
    // Set before the receiver is called, so a refused answer also counts as answered and is never
    // delivered twice.
    end_.answered = true;
    DownloadAnswer answer;
    answer.status = head_.status();
    answer.headers = head_.headers();
    answer.contentLength = contentLengthOf(head_.headers());
    char* url = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
      answer.effectiveUrl = url;
    }
    if (Status taken = receiver_.answer(answer); !taken) {
      end_.stopped = taken.error();
      return false;
    }
    return true;
  }

  const DownloadRequest& request_;
  DownloadReceiver& receiver_;
  CURL* easy_;
  service::ResponseHead head_;
  bool headersComplete_ = false;
  DownloadEnd end_;
};

}  // namespace

// Without flags, curl_url_set refuses a relative URL or one without a scheme.
Status checkDownloadUrl(const std::string& url) {
  std::unique_ptr<CURLU, CurlFree> parsed(curl_url());
  if (!parsed) return Error("out of memory");
  CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) return Error(curl_url_strerror(code));
  return okStatus();
}

DownloadEnd runDownload(const DownloadRequest& request, DownloadReceiver& receiver) {
  service::ensureCurlInitialised();
  DownloadEnd failed;
  std::unique_ptr<CURL, CurlFree> easy(curl_easy_init());
  if (!easy) {
    failed.failed = Error("out of memory");
    return failed;
  }
  CURL* handle = easy.get();
  // libcurl writes its failure text here during curl_easy_perform, so the buffer must live until
  // curlErrorText reads it.
  char errorText[CURL_ERROR_SIZE] = {};
  Transfer transfer(request, receiver, handle);

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https: a download that began there must not be
  // carried on in clear text, where anyone on the way could change it.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTime.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(request.totalTime.count()));
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  std::unique_ptr<curl_slist, CurlFree> headerList;
  for (const auto& [name, value] : request.headers.entries()) {
    // libcurl sends "Name;" as a header with an empty value, whereas "Name:" with nothing after it
    // would remove that header.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

  service::DevelopmentRouting::Trust trust;  // holds the CA blob while the transfer runs
  if (service::DevelopmentRouting* routing = developmentRouting()) {
    if (curl_slist* connectTo = routing->connectTo()) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
    trust = routing->trust();
    if (!trust.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, trust.caFile.c_str());
    if (trust.bundle) {
      // CURL_BLOB_NOCOPY makes libcurl read the bundle's bytes in place, which is why trust is
      // declared outside this block and outlives curl_easy_perform.
      curl_blob blob{const_cast<char*>(trust.bundle->data()), trust.bundle->size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
  }

  CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) transfer.finishAnswer();
  DownloadEnd end = transfer.end();
  // A write error with the receiver's error recorded is the receiver's stop, reported only through
  // stopped.
  bool stoppedByReceiver = code == CURLE_WRITE_ERROR && end.stopped;
  if (code != CURLE_OK && !stoppedByReceiver) {
    end.failed = Error(service::curlErrorText(errorText, code));
  } else if (code == CURLE_OK && !end.answered) {
    end.failed = Error("no answer from server");
  }
  return end;
}

}  // namespace talvo::install
