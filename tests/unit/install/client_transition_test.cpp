// A verified remote release against the verified local one: forward only,
// one set of bytes per version, no version written two ways.
#include "install/client_transition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::install {
namespace {

// Fills only the fields the transition compares: the version text, the artifact's SHA-256 text and
// the exact manifest bytes.
trustedDesktopRelease release(const std::string& version, const std::string& sha256, const std::string& bytes) {
  trustedDesktopRelease r;
  r.Manifest.Version = version;
  r.Manifest.Artifact.SHA256 = sha256;
  r.ManifestBytes = bytes;
  return r;
}

TEST(ClientTransition, ForwardOnlyAndImmutable) {
  const std::string digest(64, 'a');
  // The manifest ends in a line feed. The "one manifest byte" row swaps it for a space, so a
  // same-version release whose manifest differs by that one byte is refused.
  const std::string manifest = R"({"version":"1.0.0.10"})"
                               "\n";
  struct Case {
    const char* name;
    trustedDesktopRelease remote;
    std::string outcome;  // "keep", "install" or the refusal
  };
  const trustedDesktopRelease local = release("1.0.0.10", digest, manifest);
  for (const Case& c : std::vector<Case>{
           {"same release", release("1.0.0.10", digest, manifest), "keep"},
           {"higher last part", release("1.0.0.11", std::string(64, 'b'), "other"), "install"},
           {"higher by more parts", release("1.0.0.10.1", digest, manifest), "install"},
           {"lower numerically, higher as text", release("1.0.0.9", digest, manifest),
            "signed client rollback refused: v1.0.0.10 -> v1.0.0.9"},
           {"fewer parts", release("2.0.0", digest, manifest), "signed client rollback refused: v1.0.0.10 -> v2.0.0"},
           {"leading zero", release("1.0.0.010", digest, manifest),
            "signed client release uses an ambiguous numeric version"},
           {"all zero", release("0.0.0.0", digest, manifest),
            "signed client release has an invalid version transition"},
           {"empty", release("", digest, manifest), "signed client release has an invalid version transition"},
           {"other client", release("1.0.0.10", std::string(64, 'b'), manifest),
            "immutable signed client version changed bytes"},
           {"one manifest byte", release("1.0.0.10", digest, R"({"version":"1.0.0.10"} )"),
            "immutable signed client version changed bytes"},
           {"digest in capitals", release("1.0.0.10", std::string(64, 'A'), manifest),
            "immutable signed client version changed bytes"},
       }) {
    Result<ClientTransition> transition = clientTransition(local, c.remote);
    // A failed Result becomes its message, so refusals are matched by their exact text. Success
    // maps KeepLocal to "keep" and any other transition to "install".
    std::string outcome = !transition                                  ? transition.message()
                          : *transition == ClientTransition::KeepLocal ? "keep"
                                                                       : "install";
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
  // A local version that is no version refuses every transition.
  EXPECT_EQ(clientTransition(release("0.0.0.0", digest, manifest), local).message(),
            "signed client release has an invalid version transition");
}

}  // namespace
}  // namespace talvo::install
