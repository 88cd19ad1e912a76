#include "install/download_flow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>

#include "base/unique_fd.h"
#include "base/writeback_file.h"
#include "install/artifact_check.h"
#include "install/download_exchange.h"
#include "install/file_digest_memo.h"
#include "install/flow_progress.h"
#include "install/hashed_file_writer.h"
#include "service/bounded_body.h"
#include "service/talvo_transport.h"

namespace talvo::install {
namespace {

// How much of an error answer is read before it is dropped.
constexpr int64_t kErrorBodyLimit = 65536;

std::atomic<int64_t> stallSeconds{60};

bool isRedirect(const DownloadAnswer& answer) {
  int status = answer.status;
  bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirectStatus && answer.headers.get("Location").has_value();
}

// Takes the answer and body of one download: the file for a 200, a bounded
// discard for anything else.
class FlowReceiver : public DownloadReceiver {
 public:
  FlowReceiver(const std::filesystem::path& destination, const std::string& label, int64_t expectedSize, bool guarded,
               int64_t byteLimit, const ProgressSink& sink)
      : destination_(destination),
        label_(label),
        expectedSize_(expectedSize),
        guarded_(guarded),
        byteLimit_(byteLimit),
        sink_(sink) {}

  Status answer(const DownloadAnswer& answer) override {
    Status taken = take(answer);
    refusedAnswer_ = !taken.ok();
    return taken;
  }

  Status body(std::string_view piece) override {
    if (errorBody_) {
      if (!errorBody_->count(piece.size())) return service::bodyLimitExceeded(kErrorBodyLimit);
      return okStatus();
    }
    // A protected artifact never needs more than its signed size: stop at
    // the first byte past it rather than let an endless answer fill the disk.
    int64_t size = static_cast<int64_t>(piece.size());
    if (guarded_ && received_ + size > expectedSize_) {
      return Error("downloaded artifact size mismatch: got more than " + std::to_string(expectedSize_) +
                   " bytes, want " + std::to_string(expectedSize_));
    }
    if (!guarded_ && received_ + size > byteLimit_) return overLimit();
    // The protected artifact is hashed on its way to disk (both on threads
    // of their own while this one goes on), so its check never reads the
    // file back.
    Status written = hashed_ ? hashed_->write(piece) : plain_.write(piece);
    if (!written) return written.error().wrap("write download");
    received_ += size;
    if (throttle_.due(ProgressThrottle::Clock::now())) emitFlowProgress(sink_, label_, received_, total_);
    return okStatus();
  }

  bool refusedAnswer() const { return refusedAnswer_; }
  int status() const { return status_; }
  int64_t received() const { return received_; }
  int64_t total() const { return total_; }
  // The file of an unprotected download, and of a protected one.
  WritebackFile& plainFile() { return plain_; }
  HashedFileWriter& hashedFile() { return *hashed_; }

 private:
  Status take(const DownloadAnswer& answer) {
    status_ = answer.status;
    // Redirects are not followed for a protected artifact, so one shows up
    // here as the answer itself, before anything was written or fetched
    // from elsewhere.
    if (guarded_ && isRedirect(answer)) {
      return Error("protected artifact redirects are not permitted");
    }
    if (status_ != 200) {
      errorBody_.emplace(kErrorBodyLimit, service::BoundedBody::Overflow::Fail);
      return okStatus();
    }
    // An announced size over the limit is refused before anything is written.
    if (!guarded_ && answer.contentLength > byteLimit_) return overLimit();
    UniqueFd fd(::open(destination_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return Error("open " + destination_.string() + ": " + errnoText());
    // The protected artifact (the client) is written past the page cache;
    // the others (the runtime archive) are unpacked right after, so they
    // stay in it.
    if (guarded_) {
      hashed_ = std::make_unique<HashedFileWriter>(std::move(fd));
    } else {
      plain_ = WritebackFile(std::move(fd));
    }
    total_ = answer.contentLength > 0 ? answer.contentLength : expectedSize_;
    return okStatus();
  }

  Error overLimit() const { return Error("download exceeds its limit of " + std::to_string(byteLimit_) + " bytes"); }

  const std::filesystem::path& destination_;
  const std::string& label_;
  int64_t expectedSize_;
  bool guarded_;
  int64_t byteLimit_;
  const ProgressSink& sink_;

  int status_ = 0;
  bool refusedAnswer_ = false;
  std::optional<service::BoundedBody> errorBody_;
  WritebackFile plain_;
  std::unique_ptr<HashedFileWriter> hashed_;
  int64_t received_ = 0;
  int64_t total_ = 0;
  ProgressThrottle throttle_;
};

// The protected artifact's size and digest where it lies: the size is the
// file's own, the digest that of every byte written to it. Checked this way
// the file is never read back; its digest is remembered for the checks of
// the bundle that follow, for as long as the file stays unchanged.
Status verifyWrittenArtifact(const UniqueFd& written, const std::filesystem::path& destination,
                             const std::string& sha256, int64_t expectedSize, const std::string& expectedSha256) {
  struct stat info {};
  if (!written.valid() || ::fstat(written.get(), &info) != 0) {
    return Error(destination.string() + ": " + errnoText()).wrap("stat downloaded artifact");
  }
  if (Status checked = checkArtifact(info.st_size, sha256, expectedSize, expectedSha256); !checked) return checked;
  (void)clientDigestMemo().remember(written.get(), sha256);
  return okStatus();
}

}  // namespace

std::chrono::seconds downloadStallTime() { return std::chrono::seconds(stallSeconds.load()); }
void setDownloadStallTime(std::chrono::seconds stallTime) { stallSeconds.store(stallTime.count()); }

Status downloadFlow(const std::string& url, const std::filesystem::path& destination, const std::string& label,
                    int64_t expectedSize, const std::string& expectedSha256, int64_t byteLimit,
                    const ProgressSink& sink) {
  if (Status valid = checkDownloadUrl(url); !valid) return valid.error().wrap("build request");
  bool guarded = isProtectedDownload(expectedSize, expectedSha256);
  if (guarded) {
    if (Status metadata = checkArtifactMetadata(expectedSize, expectedSha256); !metadata) return metadata;
  } else if (byteLimit <= 0) {
    // Fail closed: an endless answer would otherwise fill the disk.
    return Error("download has no size limit");
  }

  DownloadRequest request;
  request.url = url;
  request.headers.set("User-Agent", service::clientUserAgent());
  request.headers.set("X-Talvo-Client-Release", "1");
  request.followRedirects = !guarded;
  request.stallTime = downloadStallTime();

  FlowReceiver receiver(destination, label, expectedSize, guarded, byteLimit, sink);
  DownloadEnd end = runDownload(request, receiver);
  if (!end.answered) return end.failed ? end.failed->wrap("download") : *end.stopped;
  // A refused redirect, or a destination that can't be opened.
  if (receiver.refusedAnswer()) return *end.stopped;
  if (receiver.status() != 200) {
    std::string text = "server returned " + std::to_string(receiver.status());
    if (end.stopped) return end.stopped->wrap(text);
    if (end.failed) return end.failed->wrap(text);
    return Error(text);
  }
  if (end.stopped) return *end.stopped;
  if (end.failed) return *end.failed;

  if (!guarded) {
    WritebackFile& file = receiver.plainFile();
    if (Status synced = file.sync(); !synced) return synced.error().wrap("sync download");
    if (Status closed = file.close(); !closed) return closed.error().wrap("close download");
    emitFlowFinal(sink, label, receiver.received(), receiver.total());
    return okStatus();
  }
  HashedFileWriter& file = receiver.hashedFile();
  Result<std::string> sha256 = file.finish();
  if (!sha256) return sha256.error().wrap("write download");
  if (Status synced = file.sync(); !synced) return synced.error().wrap("sync download");
  // The file stays open through a second descriptor until its digest is
  // remembered, so the memo records the very file that was written and
  // closed without error.
  UniqueFd written(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
  if (Status closed = file.close(); !closed) return closed.error().wrap("close download");
  if (Status verified = verifyWrittenArtifact(written, destination, *sha256, expectedSize, expectedSha256); !verified) {
    return verified;
  }
  emitFlowFinal(sink, label, receiver.received(), receiver.total());
  return okStatus();
}

}  // namespace talvo::install
