// The development build's way to the local services emulator: connect-to
// entries that send the service host names to a loopback port, and an extra
// CA that the transport trusts besides the system's own.
//
// CURLOPT_CAINFO replaces libcurl's default bundle, so pointing it at the
// emulator's CA alone would make every real host (the Spotify services,
// images) fail verification in a development build. Two sound ways keep the
// system's CAs, chosen once:
//   - libcurl has a default certificate directory (CURLOPT_CAPATH, as on
//     Debian): CURLOPT_CAINFO names the extra CA file and the directory keeps
//     supplying the system's CAs. libcurl reads the file for every new
//     connection, so an emulator that renews its CA is picked up.
//   - otherwise: the default bundle followed by the extra CA, handed to
//     libcurl as a blob (CURLOPT_CAINFO_BLOB). The extra file is looked at
//     again (modification time, size, inode) on every request. Slower: libcurl
//     copies and compares the whole blob for each request.
//
// Release builds have neither knob and never construct this.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace talvo::service {

class DevelopmentRouting {
 public:
  // `connectTo`: CURLOPT_CONNECT_TO entries separated by commas; `caFile`: a
  // PEM file with the extra CA. Either may be empty.
  DevelopmentRouting(std::string_view connectTo, std::filesystem::path caFile);
  ~DevelopmentRouting();
  DevelopmentRouting(const DevelopmentRouting&) = delete;
  DevelopmentRouting& operator=(const DevelopmentRouting&) = delete;

  // The entries as a list for CURLOPT_CONNECT_TO, or null. Lives as long as
  // this object; libcurl only reads it.
  curl_slist* connectTo() const { return connectTo_; }

  // What to trust besides, or instead of, libcurl's defaults. Both empty:
  // the defaults alone. Any thread; the blob's bytes stay valid while the
  // caller holds the pointer.
  struct Trust {
    std::string caFile;                         // for CURLOPT_CAINFO
    std::shared_ptr<const std::string> bundle;  // for CURLOPT_CAINFO_BLOB
  };
  Trust trust();

 private:
  struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const FileKey& other) const;
  };

  curl_slist* connectTo_ = nullptr;
  std::filesystem::path caFile_;
  bool useBundle_ = false;  // no default certificate directory
  std::string defaultBundlePath_;
  std::mutex mutex_;  // guards key_ and bundle_
  FileKey key_;
  std::shared_ptr<const std::string> bundle_;
};

}  // namespace talvo::service
