/*
 * Checks a downloaded artifact against its release metadata in a fixed order. The metadata must
 * first name a positive size and a 64-character digest after trimming. Then the size is compared,
 * then the digest, with letter case ignored. verifyDownloadedArtifact hashes the file only after
 * its on-disk size matches, so a file of the wrong size is never read.
 */
#include "install/artifact_check.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "base/text.h"
#include "install/file_digest.h"

namespace talvo::install {
std::string_view trimDigest(std::string_view sha256) { return trimSpace(sha256); }

bool isProtectedDownload(int64_t expectedSize, std::string_view expectedSha256) {
  return expectedSize > 0 || !trimDigest(expectedSha256).empty();
}

bool sameDigest(std::string_view a, std::string_view b) {
  // Sizes are compared first so std::equal never reads past `b`; "AB12" and "ab12" match.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

Status checkArtifactMetadata(int64_t expectedSize, std::string_view expectedSha256) {
  if (expectedSize <= 0) return Error("release metadata is missing a valid size");
  // Length only: " <64 characters> " passes after trimming.
  if (trimDigest(expectedSha256).size() != 64) return Error("release metadata is missing a valid SHA-256");
  return okStatus();
}

Status checkArtifact(int64_t size, std::string_view sha256, int64_t expectedSize, std::string_view expectedSha256) {
  if (Status metadata = checkArtifactMetadata(expectedSize, expectedSha256); !metadata) return metadata;
  if (size != expectedSize) {
    return Error("downloaded artifact size mismatch: got " + std::to_string(size) + " bytes, want " +
                 std::to_string(expectedSize));
  }
  // Only the expected digest is trimmed; `sha256` must already be bare.
  if (!sameDigest(sha256, trimDigest(expectedSha256))) return Error("downloaded artifact SHA-256 mismatch");
  return okStatus();
}

Status verifyDownloadedArtifact(const std::filesystem::path& path, int64_t expectedSize,
                                std::string_view expectedSha256) {
  if (Status metadata = checkArtifactMetadata(expectedSize, expectedSha256); !metadata) return metadata;
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) return Error("stat downloaded artifact: " + path.string() + ": " + error.message());
  if (static_cast<int64_t>(size) != expectedSize) {
    // A wrong size goes through checkArtifact with an empty digest, which reports the size
    // mismatch before any digest compare and keeps the error text identical.
    return checkArtifact(static_cast<int64_t>(size), "", expectedSize, expectedSha256);
  }
  Result<std::string> digest = fileSHA256(path);
  if (!digest) return digest.error().wrap("hash downloaded artifact");
  // The sizes are equal here, so expectedSize stands for the file's size.
  return checkArtifact(expectedSize, *digest, expectedSize, expectedSha256);
}

}  // namespace talvo::install
