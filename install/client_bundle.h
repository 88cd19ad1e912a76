// A client release on disk: the four files side by side in one directory,
// verified together, the client's own bytes included.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "install/release_manifest.h"
#include "install/release_trust.h"

namespace talvo::install {

// A bundle that verified: its release and the artifact signature's bytes.
struct TrustedClientBundle {
  trustedDesktopRelease Release;
  std::string ArtifactSignature;
};

// The four paths of a bundle in `directory`, in this order: "Talvo.jar",
// "Talvo.jar.ed25519", "Talvo.jar.release.json", "Talvo.jar.release.json.ed25519".
std::array<std::filesystem::path, 4> trustedClientPaths(const std::filesystem::path& directory);

// Checks the client file against a verified release. Errors, in this order:
// "trusted desktop release metadata is missing" (`release` null), "stat
// protected client: <cause>" (symbolic links are followed), "protected client
// size differs from signed metadata" (also for anything but a regular file),
// "hash protected client: <cause>", "protected client SHA-256 differs from
// signed metadata", the artifact signature's errors (artifact_signature.h),
// "protected client version differs from signed metadata" (the archive's
// Implementation-Version is not the release version). Any thread.
Status verifyTrustedClientArtifact(const std::filesystem::path& clientPath, const trustedDesktopRelease* release,
                                   std::string_view artifactSignature,
                                   const ReleaseTrust& trust = builtInReleaseTrust());

// Verifies the bundle in `directory`. Errors, in this order: "read installed
// desktop manifest: <cause>", "read installed desktop manifest signature:
// <cause>", the manifest's errors (release_parse.h), "read installed artifact
// signature: <cause>", then verifyTrustedClientArtifact's errors for
// "Talvo.jar". The manifest is read up to one byte past its largest allowed
// size and the signatures up to one byte past 64, so an oversized file is
// refused without being read whole. The client is hashed once. Any thread.
Result<TrustedClientBundle> readTrustedClientBundle(const std::filesystem::path& directory,
                                                    const ReleaseTrust& trust = builtInReleaseTrust());

// True when one of the bundle's four files (or the directory) does not exist,
// following symbolic links: the way to tell "there is no bundle here" from
// "the bundle here is broken" after readTrustedClientBundle failed.
bool trustedClientBundleIncomplete(const std::filesystem::path& directory);

}  // namespace talvo::install
