// The size-and-digest check of a downloaded artifact against the values its
// signed release metadata names. Fails closed: metadata without a valid size
// or digest never passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// A download is protected when its metadata names a size (> 0) or a digest
// (non-blank). Pure.
bool isProtectedDownload(int64_t expectedSize, std::string_view expectedSha256);

// The digest text without surrounding white space. Pure.
std::string_view trimDigest(std::string_view sha256);

// Two digest texts name the same digest (letter case ignored). Pure.
bool sameDigest(std::string_view a, std::string_view b);

// "release metadata is missing a valid size" (size 0 or less), then "release
// metadata is missing a valid SHA-256" (the trimmed digest is not 64
// characters). Pure.
Status checkArtifactMetadata(int64_t expectedSize, std::string_view expectedSha256);

// checkArtifactMetadata, then a file's size and digest against it: "downloaded
// artifact size mismatch: got %d bytes, want %d", "downloaded artifact SHA-256
// mismatch". For a download hashed as it was written, `sha256` is the digest
// of the bytes written and `size` the file's own size. Pure.
Status checkArtifact(int64_t size, std::string_view sha256, int64_t expectedSize, std::string_view expectedSha256);

// checkArtifactMetadata, then the file where it lies: "stat downloaded
// artifact: %w", "downloaded artifact size mismatch: got %d bytes, want %d",
// "hash downloaded artifact: %w", "downloaded artifact SHA-256 mismatch".
// Any thread.
Status verifyDownloadedArtifact(const std::filesystem::path& path, int64_t expectedSize,
                                std::string_view expectedSha256);

}  // namespace talvo::install
