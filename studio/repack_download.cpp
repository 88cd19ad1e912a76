/*
 * Downloads a finished cache build and checks it against what the services reported. verifiedBuild
 * turns a status answer into a VerifiedBuild, which holds a length and a digest.
 * downloadCacheBuild sends one GET and lets runDownload feed a BuildReceiver. The receiver records
 * the status and checks the digest header. It streams a 200 body into a PartFile that hashes as it
 * writes, and keeps any other body as error text. Only finish compares length and SHA-256 and
 * renames the part file over the target; on every earlier way out, PartFile's destructor removes
 * the part file.
 */
#include "studio/repack_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "app/config/patterns.h"
#include "base/unique_fd.h"
#include "install/download_exchange.h"
#include "install/fs_ops.h"
#include "install/hashed_file_writer.h"
#include "service/request_headers.h"
#include "service/request_operations.h"
#include "service/response_error.h"
#include "service/talvo_transport.h"
#include "studio/repack_action.h"

namespace talvo::studio {
namespace {

constexpr std::chrono::seconds kDownloadTime{1800};
const char* const kVerificationFailed = "full cache download failed length or SHA-256 verification";

// The part file beside the target, written and hashed as the bytes arrive:
// removed on every way out unless kept.
class PartFile {
 public:
  // keepAs clears path_ after its rename, so only an abandoned part file is unlinked.
  ~PartFile() {
    if (file_) (void)file_->close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // mkostemps fills in the six X's and keeps the last 5 characters (".part") as the suffix. The
  // file sits in the target's directory, so the final rename stays in that directory. path_ is set
  // only after creation succeeds, so a failed create leaves nothing to unlink.
  Status create(const std::filesystem::path& target) {
    std::string name = (target.parent_path() / ".talvo-cache-XXXXXX.part").string();
    UniqueFd fd(::mkostemps(name.data(), 5, O_CLOEXEC));
    if (!fd.valid()) return Error("create " + name + ": " + errnoText());
    path_ = name;
    file_ = std::make_unique<install::HashedFileWriter>(std::move(fd));
    return okStatus();
  }
  bool open() const { return file_ != nullptr; }
  // file_ is used without a check, so create must have succeeded in answer first.
  Status write(std::string_view piece) {
    if (Status written = file_->write(piece); !written) return written.error().wrap("write cache build");
    return okStatus();
  }
  // Everything written: the SHA-256 of the bytes.
  Result<std::string> finish() {
    Result<std::string> digest = file_->finish();
    if (!digest) return digest.error().wrap("write cache build");
    return digest;
  }
  // Durable, closed and renamed over `target`; nothing is left to remove.
  Status keepAs(const std::filesystem::path& target) {
    // The order is sync, close, rename, so the target name never points at unsynced bytes. If any
    // step fails, path_ is kept and the destructor removes the part file.
    if (Status synced = file_->sync(); !synced) return synced.error().wrap("sync cache build");
    if (Status closed = file_->close(); !closed) return closed.error().wrap("close cache build");
    if (Status renamed = install::renameEntry(path_, target); !renamed) return renamed;
    path_.clear();
    return okStatus();
  }

 private:
  std::unique_ptr<install::HashedFileWriter> file_;
  std::string path_;
};

class BuildReceiver final : public install::DownloadReceiver {
 public:
  BuildReceiver(const std::filesystem::path& target, const VerifiedBuild& build) : target_(target), build_(build) {}

  // A status other than 200 is not an error here, because its body becomes the services' message.
  // A 200 whose header differs from the digest stops before any file is created.
  Status answer(const install::DownloadAnswer& answer) override {
    status_ = answer.status;
    if (status_ != 200) return okStatus();
    // Exactly the verified digest: another spelling may be another build.
    if (answer.headers.get("X-Talvo-SHA256").value_or("") != build_.sha256) {
      return Error("downloaded cache identity differs from the verified build");
    }
    return part_.create(target_);
  }

  Status body(std::string_view piece) override {
    if (status_ != 200) {
      // room never goes below zero. With limit L and L bytes already kept, min gives L and room is
      // 0, so later pieces are dropped.
      size_t room = service::kRawErrorLimit - std::min<size_t>(errorBody_.size(), service::kRawErrorLimit);
      errorBody_.append(piece.substr(0, room));
      return okStatus();
    }
    // One byte past the length is enough to know it is wrong.
    if (written_ + static_cast<int64_t>(piece.size()) > build_.bytes) return Error(kVerificationFailed);
    written_ += static_cast<int64_t>(piece.size());
    return part_.write(piece);
  }

  int status() const { return status_; }
  const std::string& errorBody() const { return errorBody_; }

  // Length is checked before the hash is finished, and only a matching digest renames the part
  // file.
  Status finish() {
    if (written_ != build_.bytes) return Error(kVerificationFailed);
    Result<std::string> digest = part_.finish();
    if (!digest) return digest.error();
    if (*digest != build_.sha256) return Error(kVerificationFailed);
    return part_.keepAs(target_);
  }

 private:
  // These are references, so the target and build must outlive the receiver, as they do for
  // downloadCacheBuild's local receiver.
  const std::filesystem::path& target_;
  const VerifiedBuild& build_;
  int status_ = 0;
  std::string errorBody_;
  PartFile part_;
  int64_t written_ = 0;
};

// The headers of every launcher request but "Accept": the download names
// no type of its own.
service::Headers downloadHeaders(const std::string& token) {
  service::InstallationIdentity identity = service::currentIdentity();
  service::Headers headers;
  headers.set("User-Agent", service::clientUserAgent());
  headers.set("X-Talvo-Client-Release", "1");
  if (service::isSendableDeviceHash(identity.deviceHash)) headers.set("X-Device-Hash", identity.deviceHash);
  if (!identity.installUUID.empty()) headers.set("X-Install-UUID", identity.installUUID);
  headers.set("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace

Result<VerifiedBuild> verifiedBuild(const OrderedJson& status) {
  auto field = [&](const char* key) -> const OrderedJson* {
    if (!status.is_object()) return nullptr;
    auto found = status.find(key);
    return found == status.end() ? nullptr : &*found;
  };
  const OrderedJson* state = field("status");
  const OrderedJson* verified = field("verified");
  if (!state || *state != "complete" || !verified || *verified != true) {
    return Error("the full cache build has not passed verification");
  }
  const OrderedJson* sha = field("sha256");
  if (!sha || !sha->is_string() || !matchesBounded(sha->get<std::string>(), processPatterns().sha256Hex, 64)) {
    return Error("cache build has no verified digest");
  }
  const OrderedJson* bytes = field("bytes");
  if (!bytes || !bytes->is_number()) return Error("invalid cache build length");
  // !(length > 0) also rejects NaN, and floor rejects fractions: 1.5 floors to 1 and fails.
  double length = bytes->get<double>();
  if (!(length > 0) || length > static_cast<double>(kMaxCacheBuildBytes) || std::floor(length) != length) {
    return Error("invalid cache build length");
  }
  return VerifiedBuild{static_cast<int64_t>(length), sha->get<std::string>()};
}

Status downloadCacheBuild(const std::string& token, const std::string& id, const std::filesystem::path& target,
                          const VerifiedBuild& build) {
  if (token.empty() || !isRepackId(id)) return Error("invalid cache build request");
  install::DownloadRequest request;
  request.url = repackBase() + "/" + id + "/download";
  request.headers = downloadHeaders(token);
  request.totalTime = kDownloadTime;
  BuildReceiver receiver(target, build);
  install::DownloadEnd end = install::runDownload(request, receiver);
  // The checks run in order: a stop, then a non-200 answer, then a transfer failure, and last
  // finish. If build.bytes is above 0 and nothing answered or failed, finish still fails because
  // nothing was written.
  if (end.stopped) return *end.stopped;
  if (receiver.status() != 200 && end.answered) {
    return service::launcherAPIResponseError(receiver.status(), receiver.errorBody(), end.failed, token);
  }
  if (end.failed) return *end.failed;
  return receiver.finish();
}

}  // namespace talvo::studio
