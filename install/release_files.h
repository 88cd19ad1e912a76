// The four files of a client release and the sizes they may have.
#pragma once

#include <cstdint>

namespace talvo::install {

inline constexpr char kClientFile[] = "Talvo.jar";                     // the client
inline constexpr char kArtifactSignatureFile[] = "Talvo.jar.ed25519";  // signature over the client's identity
inline constexpr char kManifestFile[] = "Talvo.jar.release.json";      // the release manifest
inline constexpr char kManifestSignatureFile[] = "Talvo.jar.release.json.ed25519";  // signature over the manifest

inline constexpr int64_t kMaxManifestBytes = 131072;
inline constexpr int64_t kSignatureBytes = 64;

}  // namespace talvo::install
