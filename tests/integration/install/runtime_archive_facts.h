// What the tests know about the runtime archive the emulator serves: its
// digest is the development build's setting (made by the emulator's own
// tool), its size is read once from a download checked against that digest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "build_settings.h"
#include "install/download_flow.h"
#include "install/file_digest.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::testing {

inline const std::string kArchiveUrl = std::string(build::kApiOrigin) + "/runtimes/jre-linux-x64.zip";
inline const std::string kArchivePath = "/runtimes/jre-linux-x64.zip";

struct ArchiveFacts {
  int64_t size = 0;
  std::string sha256;
};

inline const ArchiveFacts& archiveFacts() {
  static const ArchiveFacts facts = [] {
    TempDir dir;
    ArchiveFacts found;
    Status downloaded = install::downloadFlow(kArchiveUrl, dir / "a.zip", "probe", 0, "", build::kJreMaxBytes, nullptr);
    if (!downloaded) {
      ADD_FAILURE() << "probe download: " << downloaded.message();
      return found;
    }
    Result<std::string> digest = install::fileSHA256(dir / "a.zip");
    EXPECT_TRUE(digest.ok());
    EXPECT_EQ(digest.value(), build::kJreSha256LinuxX64)
        << "the emulator serves another archive than the build expects";
    found.size = static_cast<int64_t>(std::filesystem::file_size(dir / "a.zip"));
    found.sha256 = build::kJreSha256LinuxX64;
    return found;
  }();
  return facts;
}

}  // namespace talvo::testing
