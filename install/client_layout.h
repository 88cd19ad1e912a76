// The client bundle's place in the install root: the names of its working
// directories and the two orders in which its four files are handled.
#pragma once

#include <array>
#include <string_view>

#include "install/release_files.h"

namespace talvo::install {

// Directories below the install root, each made with mode 0700.
inline constexpr std::string_view kRecoveryDir = "client-recovery";                 // copy of the last replaced bundle
inline constexpr std::string_view kRecoveryNextDir = "client-recovery.new";         // that copy while it is being made
inline constexpr std::string_view kReleaseStagedDir = ".client-release-staged";     // a download being assembled
inline constexpr std::string_view kRollbackDir = ".client-release-rollback";        // files an install displaced
inline constexpr std::string_view kInterruptedDir = ".client-release-interrupted";  // recovery's reassembly
inline constexpr std::string_view kBundleStagedDir = ".client-bundle-staged";       // the payload's bundle
inline constexpr std::string_view kRecoveryStagedDir = ".client-recovery-staged";   // the recovery bundle

// Copies and reassembly: the client first, then its companions.
inline constexpr std::array<const char*, 4> kClientCopyOrder = {kClientFile, kArtifactSignatureFile, kManifestFile,
                                                                kManifestSignatureFile};

// Displacing and placing an installed bundle: the client last, so that from
// the moment the old client leaves the install root until the new one is
// there, the install root holds no client at all (never one whose companions
// belong to another release).
inline constexpr std::array<const char*, 4> kClientSwapOrder = {kArtifactSignatureFile, kManifestFile,
                                                                kManifestSignatureFile, kClientFile};

}  // namespace talvo::install
