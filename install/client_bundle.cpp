/*
 * Reads a client bundle from disk and checks it against a manifest verified with the release
 * trust. readTrustedClientBundle reads the manifest and both signatures with bounded reads, parses
 * and verifies the manifest, and then hands the result to verifyTrustedClientArtifact. That
 * function checks the client through a single descriptor in this order: regular file, exact size,
 * SHA-256 from the shared digest memo, artifact signature, and finally the archive's version.
 */
#include "install/client_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/unique_fd.h"
#include "install/artifact_signature.h"
#include "install/file_digest_memo.h"
#include "install/jar_version.h"
#include "install/release_files.h"
#include "install/release_parse.h"

namespace talvo::install {
namespace {

// At most limit + 1 bytes of the file: enough for the caller to see that it
// is too long.
Result<std::string> readAtMost(const std::filesystem::path& path, int64_t limit) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return Error("open " + path.string() + ": " + errnoText());
  // One byte more than allowed. For a limit of 64, a 65-byte result tells the caller the file is
  // oversized.
  std::string bytes(static_cast<size_t>(limit) + 1, '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("read " + path.string() + ": " + errnoText());
    }
    // End of file: the string is cut to what was read, so a short file comes back exact.
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::array<std::filesystem::path, 4> trustedClientPaths(const std::filesystem::path& directory) {
  return {directory / kClientFile, directory / kArtifactSignatureFile, directory / kManifestFile,
          directory / kManifestSignatureFile};
}

Status verifyTrustedClientArtifact(const std::filesystem::path& clientPath, const trustedDesktopRelease* release,
                                   std::string_view artifactSignature, const ReleaseTrust& trust) {
  if (release == nullptr) return Error("trusted desktop release metadata is missing");
  const desktopReleaseTrust& manifest = release->Manifest;
  // One descriptor for the size check and the digest, so both see the same
  // file even if the path is replaced in between.
  UniqueFd file(::open(clientPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  // With O_NONBLOCK, opening a FIFO does not hang; the S_ISREG check below then refuses it.
  if (!file.valid() || ::fstat(file.get(), &info) != 0) {
    return Error("stat " + clientPath.string() + ": " + errnoText()).wrap("stat protected client");
  }
  // The size is compared before hashing, so a file of the wrong size is never read in full.
  if (!S_ISREG(info.st_mode) || static_cast<int64_t>(info.st_size) != manifest.Artifact.Size) {
    return Error("protected client size differs from signed metadata");
  }
  // Within one install or one Play the client is checked several times (as
  // downloaded, staged, placed, before the start); a check reuses an earlier
  // digest only while the file is provably unchanged.
  Result<std::string> digest = clientDigestMemo().digest(file.get(), info, clientPath);
  // The memo receives the descriptor and its fstat result, so the digest belongs to the same file
  // the size check saw.
  if (!digest) return digest.error().wrap("hash protected client");
  if (*digest != manifest.Artifact.SHA256) return Error("protected client SHA-256 differs from signed metadata");
  // The signature is checked only after the bytes match the manifest's digest.
  Status signature = verifyArtifactSignature(artifactSignature, manifest, trust);
  if (!signature) return signature;
  // The version is read through the path, not the descriptor, and is compared with the manifest's
  // Version string.
  if (readJarImplementationVersion(clientPath) != manifest.Version) {
    return Error("protected client version differs from signed metadata");
  }
  return okStatus();
}

Result<TrustedClientBundle> readTrustedClientBundle(const std::filesystem::path& directory, const ReleaseTrust& trust) {
  // Binding order follows trustedClientPaths: the client, artifact signature, manifest, and
  // manifest signature.
  auto [client, artifactSignaturePath, manifestPath, manifestSignaturePath] = trustedClientPaths(directory);
  Result<std::string> manifest = readAtMost(manifestPath, kMaxManifestBytes);
  if (!manifest) return manifest.error().wrap("read installed desktop manifest");
  Result<std::string> manifestSignature = readAtMost(manifestSignaturePath, kSignatureBytes);
  if (!manifestSignature) return manifestSignature.error().wrap("read installed desktop manifest signature");
  // The manifest and its signature are verified before the artifact signature is even read.
  Result<trustedDesktopRelease> release = parseTrustedDesktopRelease(*manifest, *manifestSignature, trust);
  if (!release) return release.error();
  Result<std::string> artifactSignature = readAtMost(artifactSignaturePath, kSignatureBytes);
  if (!artifactSignature) return artifactSignature.error().wrap("read installed artifact signature");
  // The pointer refers to the local `release`, so the null-release error cannot occur on this
  // path.
  Status artifact = verifyTrustedClientArtifact(client, &*release, *artifactSignature, trust);
  if (!artifact) return artifact.error();
  return TrustedClientBundle{std::move(release).value(), std::move(artifactSignature).value()};
}

bool trustedClientBundleIncomplete(const std::filesystem::path& directory) {
  for (const std::filesystem::path& path : trustedClientPaths(directory)) {
    std::error_code error;
    // Only a confirmed absence counts; an error such as denied permission gives another file type,
    // and the file is treated as present.
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found) return true;
  }
  return false;
}

}  // namespace talvo::install
