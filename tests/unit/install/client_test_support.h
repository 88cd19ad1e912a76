// A scratch home with an install root, a release key of the test's own and
// signed client bundles for the client install tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "install/client_bundle.h"
#include "install/client_swap_probe.h"
#include "install/progress.h"
#include "tests/support/release_signing.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::testing {

class ClientInstallTest : public ::testing::Test {
 protected:
  ClientInstallTest() : home(dir.path()) {}
  ~ClientInstallTest() override { install::setClientSwapProbe(nullptr); }

  // A signed release of a stand-in client at `version`, made once per test.
  const ReleaseFiles& release(const std::string& version) {
    auto found = releases.find(version);
    if (found == releases.end()) {
      found = releases.emplace(version, signRelease(makeClientArchive(version), version, key)).first;
    }
    return found->second;
  }
  // The bundle of `version` written into `directory`.
  std::filesystem::path bundle(const std::filesystem::path& directory, const std::string& version) {
    writeBundle(directory, release(version));
    return directory;
  }
  // The version of the bundle in `directory` when it verifies, else what is
  // wrong with it in parentheses.
  std::string verifiedVersion(const std::filesystem::path& directory) {
    Result<install::TrustedClientBundle> read = install::readTrustedClientBundle(directory, trust);
    return read ? read->Release.Manifest.Version : "(" + read.message() + ")";
  }
  std::string log() { return readFile(root / "launcher.log"); }
  bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
  install::ProgressSink recorder() {
    return [this](const std::string& t, const std::string& d, int p) { seen.push_back({t, d, p}); };
  }

  TempDir dir;
  ScopedHome home;
  std::filesystem::path root = dir / "Talvo";
  TestReleaseKey key;
  install::ReleaseTrust trust = key.trust();
  std::map<std::string, ReleaseFiles> releases;
  std::vector<Emission> seen;
};

inline bool operator==(const Emission& a, const Emission& b) {
  return a.title == b.title && a.detail == b.detail && a.pct == b.pct;
}
inline std::ostream& operator<<(std::ostream& out, const Emission& e) {
  return out << '{' << e.title << ", " << e.detail << ", " << e.pct << '}';
}

}  // namespace talvo::testing
