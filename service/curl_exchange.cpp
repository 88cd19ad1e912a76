/*
 * Drives one HTTP request through a libcurl easy handle. The constructor creates the handle and
 * configure sets every option; a setup error is only stored, so that finish reports it. During the
 * transfer libcurl calls the static callbacks with this object as user data. onHeader tracks where
 * the current answer is, onBody feeds a BoundedBody or the caller's sink, and onRead, onPartRead
 * and their seek callbacks supply the request body while refusing a resend. finish then turns the
 * libcurl result and the gathered state into an HttpResponse.
 */
#include "service/curl_exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "service/dev_routing.h"

namespace talvo::service {
namespace {

// Rejects empty names, anything isgraph rejects (spaces and control characters among them), and
// ':' and ';', which would break the "Name: value" and "Name;" forms built later.
bool validHeaderName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isgraph(static_cast<unsigned char>(c)) && c != ':' && c != ';';
  });
}

// A CR, LF or NUL in a value would end the header line early or start another one.
bool validHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Methods that carry a body even when the caller gave none, as other HTTP
// clients send them: with "Content-Length: 0".
bool expectsBody(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

CurlExchange::CurlExchange(const HttpRequest& request, const Headers& headers, const ExchangeSettings& settings)
    : request_(request) {
  easy_ = curl_easy_init();
  if (easy_ == nullptr) {
    setupError_ = Error("out of memory");
    return;
  }
  configure(headers, settings);
}

CurlExchange::~CurlExchange() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  // Both free calls accept null, so an exchange that never built a form or a header list still
  // cleans up.
  curl_mime_free(mime_);
  curl_slist_free_all(headerList_);
}

void CurlExchange::configure(const Headers& headers, const ExchangeSettings& settings) {
  curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  // Only http and https are allowed, both for the first request and for every redirect.
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_SHARE, settings.share);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_MAXAGE_CONN, static_cast<long>(settings.idleTimeout.count()));
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
  // Compressed answers are decoded before they are counted against a limit.
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  // A zero or negative timeout sets no total limit, though the 30-second connect limit still
  // applies.
  if (request_.timeout.count() > 0) {
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout.count()));
  }
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(request_.maxRedirects));
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);

  if (settings.routing != nullptr) {
    if (curl_slist* connectTo = settings.routing->connectTo()) curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo);
    DevelopmentRouting::Trust trust = settings.routing->trust();
    if (!trust.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, trust.caFile.c_str());
    // The bundle is kept in a member because CURL_BLOB_NOCOPY makes libcurl use its bytes in place
    // instead of copying them; only the blob struct itself can be a local.
    caBundle_ = std::move(trust.bundle);
    if (caBundle_) {
      curl_blob blob{const_cast<char*>(caBundle_->data()), caBundle_->size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
  }

  const std::string& method = request_.method;
  // POST, PUT and PATCH count as having a body even without one, and then send a size of 0.
  bool hasBody = request_.body.has_value() || expectsBody(method);
  if (!request_.form.empty()) {
    if (Status set = setForm(); !set) {
      setupError_ = set.error();
      return;
    }
    // A form is always sent as a multipart post; CUSTOMREQUEST only changes the method word, for
    // example to PUT.
    if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (hasBody) {
    // The body goes through the read callback rather than CURLOPT_POSTFIELDS
    // so that the seek callback decides whether it may be sent again.
    size_t size = request_.body ? request_.body->size() : 0;
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &CurlExchange::onRead);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &CurlExchange::onSeek);
    curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
    if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  if (Status set = setHeaders(headers); !set) setupError_ = set.error();
}

Status CurlExchange::setHeaders(const Headers& headers) {
  for (const auto& [name, value] : headers.entries()) {
    if (!validHeaderName(name)) return Error("invalid header field name \"" + name + "\"");
    if (!validHeaderValue(value)) return Error("invalid header field value for \"" + name + "\"");
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList_ = curl_slist_append(headerList_, line.c_str());
  }
  // Headers libcurl would add by itself are left out unless the caller set
  // them: the request goes out as it was built.
  // A form's Content-Type carries libcurl's boundary, so that one stays.
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (!request_.form.empty() && std::string_view(name) == "Content-Type") continue;
    // A bare "Name:" removes a header libcurl would otherwise add; for example, without a caller's
    // Expect no "Expect: 100-continue" goes out.
    if (!headers.get(name)) headerList_ = curl_slist_append(headerList_, (std::string(name) + ":").c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  return okStatus();
}

size_t CurlExchange::onHeader(char* data, size_t size, size_t count, void* self) {
  auto& exchange = *static_cast<CurlExchange*>(self);
  size_t length = size * count;
  switch (exchange.head_.addLine(std::string_view(data, length))) {
    case ResponseHead::Line::Status:  // a new answer begins: an interim one, a redirect, or the final one
      exchange.headersComplete_ = false;
      // Clearing sentSinceAnswer_ records that an answer began after the body went out, which lets
      // mayRewind allow the rewind a redirect needs.
      exchange.sentSinceAnswer_ = false;
      break;
    case ResponseHead::Line::End:
      // Only a final status of 200 or more completes the head; the end of a 1xx interim answer
      // leaves it false.
      exchange.headersComplete_ = exchange.head_.status() >= 200;
      break;
    case ResponseHead::Line::Header:
      break;
  }
  return length;
}

size_t CurlExchange::onBody(char* data, size_t size, size_t count, void* self) {
  auto& exchange = *static_cast<CurlExchange*>(self);
  const HttpRequest& request = exchange.request_;
  size_t length = size * count;
  // The limit and mode are chosen once, on the first piece, from the status seen at that moment.
  // An error status with errorBodyLimit set truncates without error, so a 500 answer with
  // errorBodyLimit 4096 keeps its first 4096 bytes; anything else fails once it passes bodyLimit.
  if (!exchange.body_) {
    if (exchange.head_.status() >= 400 && request.errorBodyLimit) {
      exchange.body_.emplace(*request.errorBodyLimit, BoundedBody::Overflow::Truncate);
    } else {
      exchange.body_.emplace(request.bodyLimit, BoundedBody::Overflow::Fail);
    }
  }
  BoundedBody& body = *exchange.body_;
  std::string_view piece(data, length);
  if (request.bodySink) {
    // With a sink the bytes are only counted, so the limit still ends an oversized stream.
    if (!body.count(length)) {
      exchange.stop_ = Stop::Overflow;
      // Returning less than length makes libcurl stop with CURLE_WRITE_ERROR, and stop_ tells
      // finish that this exchange made that decision.
      return 0;
    }
    if (Status taken = request.bodySink(piece); !taken) {
      exchange.sinkError_ = taken.error();
      exchange.stop_ = Stop::Sink;
      return 0;
    }
    return length;
  }
  if (!body.append(piece)) {
    bool truncating = exchange.head_.status() >= 400 && request.errorBodyLimit;
    exchange.stop_ = truncating ? Stop::Truncated : Stop::Overflow;
    return 0;  // ends the transfer: the rest of an oversized answer is never read
  }
  return length;
}

size_t CurlExchange::onRead(char* buffer, size_t size, size_t count, void* self) {
  auto& exchange = *static_cast<CurlExchange*>(self);
  const std::string empty;
  const std::string& body = exchange.request_.body ? *exchange.request_.body : empty;
  // onSeek keeps readOffset_ within the body size, so the subtraction cannot wrap; at the end
  // length is 0, which tells libcurl the body is done.
  size_t length = std::min(size * count, body.size() - exchange.readOffset_);
  std::memcpy(buffer, body.data() + exchange.readOffset_, length);
  exchange.readOffset_ += length;
  if (length > 0) exchange.sentSinceAnswer_ = true;
  return length;
}

// libcurl rewinds to follow a redirect (an answer began since the body went
// out), and also to send the whole request again on a fresh connection when a
// kept-alive one closed without answering. The second would run a request
// twice that the service may already have acted on, so it is refused.
int CurlExchange::mayRewind() {
  // sentSinceAnswer_ is true only while body bytes have gone out with no answer begun since; for
  // example, after a 307 status line it is false again and the rewind is allowed.
  if (!sentSinceAnswer_) return CURL_SEEKFUNC_OK;
  refusedResend_ = true;
  return CURL_SEEKFUNC_FAIL;
}

int CurlExchange::onSeek(void* self, curl_off_t offset, int origin) {
  auto& exchange = *static_cast<CurlExchange*>(self);
  size_t size = exchange.request_.body ? exchange.request_.body->size() : 0;
  // Only absolute seeks within the body are answered. CANTSEEK lets libcurl try another way,
  // unlike FAIL, which ends the transfer.
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > size) return CURL_SEEKFUNC_CANTSEEK;
  int verdict = exchange.mayRewind();
  if (verdict == CURL_SEEKFUNC_OK) exchange.readOffset_ = static_cast<size_t>(offset);
  return verdict;
}

Status CurlExchange::setForm() {
  if (request_.body) return Error("a request has either a body or a form");
  mime_ = curl_mime_init(easy_);
  if (mime_ == nullptr) return Error("out of memory");
  // reserve keeps the vector from reallocating, so the reader pointers handed to libcurl stay
  // valid while parts are added.
  partReaders_.reserve(request_.form.size());
  for (const FormPart& field : request_.form) {
    PartReader& reader = partReaders_.emplace_back(PartReader{this, &field});
    curl_mimepart* part = curl_mime_addpart(mime_);
    if (part == nullptr || curl_mime_name(part, field.name.c_str()) != CURLE_OK) return Error("out of memory");
    if (!field.fileName.empty() && curl_mime_filename(part, field.fileName.c_str()) != CURLE_OK) {
      return Error("out of memory");
    }
    if (!field.contentType.empty() && curl_mime_type(part, field.contentType.c_str()) != CURLE_OK) {
      return Error("invalid form part type \"" + field.contentType + "\"");
    }
    // Each part reads through its own PartReader, so parts rewind independently; the null free
    // callback leaves the readers owned by this object.
    if (curl_mime_data_cb(part, static_cast<curl_off_t>(field.data.size()), &CurlExchange::onPartRead,
                          &CurlExchange::onPartSeek, nullptr, &reader) != CURLE_OK) {
      return Error("out of memory");
    }
  }
  curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
  return okStatus();
}

size_t CurlExchange::onPartRead(char* buffer, size_t size, size_t count, void* reader) {
  auto& state = *static_cast<PartReader*>(reader);
  const std::string& data = state.part->data;
  size_t length = std::min(size * count, data.size() - state.offset);
  std::memcpy(buffer, data.data() + state.offset, length);
  state.offset += length;
  if (length > 0) state.exchange->sentSinceAnswer_ = true;
  return length;
}

int CurlExchange::onPartSeek(void* reader, curl_off_t offset, int origin) {
  auto& state = *static_cast<PartReader*>(reader);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > state.part->data.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  int verdict = state.exchange->mayRewind();
  if (verdict == CURL_SEEKFUNC_OK) state.offset = static_cast<size_t>(offset);
  return verdict;
}

bool CurlExchange::finalHeadersArrived() const { return headersComplete_ && head_.isFinal(request_.followRedirects); }

std::string CurlExchange::curlMessage(CURLcode code) const { return curlErrorText(errorText_, code); }

Result<HttpResponse> CurlExchange::finish(CURLcode code) {
  // A setup error takes precedence over any transfer result, since the request may never have been
  // set up.
  if (setupError_) return *setupError_;
  // A refused resend is reported the same way as a connection that closed without answering.
  if (refusedResend_) return Error("Empty reply from server");
  bool stoppedByUs = code == CURLE_WRITE_ERROR && stop_ != Stop::None;
  // A transfer failure before a final head is a plain error; a failure after it still yields the
  // response, with the failure placed in readError.
  if (code != CURLE_OK && !stoppedByUs && !finalHeadersArrived()) return Error(curlMessage(code));

  HttpResponse response;
  response.status = head_.status();
  response.headers = head_.takeHeaders();
  char* url = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) response.effectiveUrl = url;
  long redirects = 0;
  curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects);
  response.redirectCount = static_cast<int>(redirects);
  // body_ exists only if a body piece arrived; in Fail mode an overflow becomes readError while
  // the status and headers are kept.
  if (body_) {
    Result<std::string> bytes = body_->take();
    if (bytes) {
      response.body = std::move(*bytes);
    } else {
      response.readError = bytes.error();
    }
  }
  // The sink's own error replaces the body's result.
  if (stop_ == Stop::Sink) response.readError = sinkError_;
  if (code != CURLE_OK && !stoppedByUs) response.readError = Error(curlMessage(code));
  return response;
}

}  // namespace talvo::service
