/*
 * Builds the development routing from a comma-separated list of connect-to entries and an optional
 * extra CA file. trust() then tells each request either to name that file directly or to use a
 * blob made of libcurl's default bundle plus the file. The blob is rebuilt under mutex_ only when
 * the file's device, inode, size or modification time changes.
 */
#include "service/dev_routing.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "service/curl_share.h"

namespace talvo::service {
namespace {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The bundle or directory libcurl was built to trust by default; empty when
// it has none.
std::string defaultTrust(CURLINFO which) {
  CURL* probe = curl_easy_init();
  if (probe == nullptr) return {};
  char* path = nullptr;
  std::string result;
  if (curl_easy_getinfo(probe, which, &path) == CURLE_OK && path != nullptr) result = path;
  curl_easy_cleanup(probe);
  return result;
}

}  // namespace

bool DevelopmentRouting::FileKey::operator==(const FileKey& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

DevelopmentRouting::DevelopmentRouting(std::string_view connectTo, std::filesystem::path caFile)
    : caFile_(std::move(caFile)) {
  ensureCurlInitialised();
  // Example: "x,,y" yields the entries "x" and "y", and the empty piece between the commas is
  // skipped.
  while (!connectTo.empty()) {
    size_t comma = connectTo.find(',');
    std::string entry(connectTo.substr(0, comma));
    if (!entry.empty()) connectTo_ = curl_slist_append(connectTo_, entry.c_str());
    connectTo = comma == std::string_view::npos ? std::string_view() : connectTo.substr(comma + 1);
  }
  // With a default directory, libcurl still finds the system's CAs when CAINFO names only the
  // extra file. So only the case without a directory needs the combined blob.
  if (!caFile_.empty() && defaultTrust(CURLINFO_CAPATH).empty()) {
    useBundle_ = true;
    defaultBundlePath_ = defaultTrust(CURLINFO_CAINFO);
  }
}

DevelopmentRouting::~DevelopmentRouting() { curl_slist_free_all(connectTo_); }

DevelopmentRouting::Trust DevelopmentRouting::trust() {
  if (caFile_.empty()) return {};
  if (!useBundle_) return Trust{caFile_.string(), nullptr};
  struct stat info {};
  FileKey key;
  // A failed stat leaves key at its defaults with size -1, which is treated below as no readable
  // file.
  if (::stat(caFile_.c_str(), &info) == 0) {
    key = FileKey{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  }
  std::lock_guard hold(mutex_);
  // An unchanged file returns the same blob. The blob may be null after a failed read, which means
  // the defaults alone.
  if (key == key_) return Trust{{}, bundle_};
  key_ = key;
  bundle_.reset();
  if (key.size < 0) return {};
  std::optional<std::string> extra = readFile(caFile_);
  if (!extra) return {};
  std::string bundle;
  if (!defaultBundlePath_.empty()) bundle = readFile(defaultBundlePath_).value_or(std::string());
  // The newline keeps the extra file's first PEM line from running onto the bundle's last line.
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  bundle += *extra;
  bundle_ = std::make_shared<const std::string>(std::move(bundle));
  return Trust{{}, bundle_};
}

}  // namespace talvo::service
