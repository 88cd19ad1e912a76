// The file digest and the size-and-digest check of downloaded artifacts.
#include "install/artifact_check.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <string_view>

#include "base/random.h"
#include "install/file_digest.h"
#include "install/sha256_stream.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::TempDir;
using testing::writeFile;

// The reference digest: one EVP_Digest call over the whole buffer, hex-encoded, for comparison
// with the digests computed in pieces; EVP_MAX_MD_SIZE fits any digest, and length comes back as
// 32 for SHA-256.
std::string oneShotSHA256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hexEncode(std::string(reinterpret_cast<char*>(digest), length));
}

// Each character is cast to unsigned char first, because std::toupper needs a value that is not
// negative.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(FileSHA256, StreamsFilesOfAnySizeToTheSameDigestAsOneShot) {
  TempDir dir;
  // Empty, shorter than a read, and spanning several reads with a ragged end.
  for (size_t size : {size_t{0}, size_t{3}, size_t{65536}, size_t{2621441}}) {
    std::string bytes = randomBytes(size).value_or("");
    writeFile(dir / "f", bytes);
    // The file is digested from disk and must match the one-shot digest of the same bytes for
    // every size, the empty file included.
    Result<std::string> digest = fileSHA256(dir / "f");
    ASSERT_TRUE(digest.ok()) << digest.message();
    EXPECT_EQ(*digest, oneShotSHA256(bytes)) << size;
    // Sixty-four hex digits encode the 32-byte SHA-256.
    EXPECT_EQ(digest->size(), 64u);
  }
}

// However the bytes arrive (one piece, network-sized pieces, single bytes,
// empty pieces between), the running digest is the file's digest.
TEST(Sha256Stream, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes = randomBytes(200003).value_or("");
  // 65536 and 16383 do not divide 200003, so the last piece of those rounds is short, for example
  // 200003 - 3 × 65536 = 3395 bytes.
  for (size_t piece : {bytes.size(), size_t{65536}, size_t{16383}, size_t{1}}) {
    Sha256Stream stream;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      // substr stops at the end of the buffer, which gives the short last piece.
      stream.update(std::string_view(bytes).substr(at, piece));
      // An empty update between pieces must leave the digest unchanged.
      stream.update("");
    }
    Result<std::string> digest = stream.finish();
    ASSERT_TRUE(digest.ok()) << digest.message();
    EXPECT_EQ(*digest, oneShotSHA256(bytes)) << piece;
  }
  Sha256Stream empty;
  EXPECT_EQ(empty.finish().value(), oneShotSHA256(""));
  // Once a stream is finished, a second finish fails.
  EXPECT_FALSE(empty.finish().ok()) << "a digest is finished once";
}

TEST(FileSHA256, MissingFileIsAnOpenError) {
  TempDir dir;
  Result<std::string> digest = fileSHA256(dir / "absent");
  ASSERT_FALSE(digest.ok());
  // The message is "open ", the path, and the system's error text.
  EXPECT_EQ(digest.message(), "open " + (dir / "absent").string() + ": No such file or directory");
}

TEST(ArtifactMetadata, ProtectionAndValidityTable) {
  const std::string good(64, 'a');
  struct Case {
    int64_t size;
    std::string sha256;
    bool isProtected;
    std::string error;  // empty: valid metadata
  };
  // A download counts as protected when the size is above zero or the trimmed digest is not blank;
  // the metadata is valid only with a positive size and a trimmed digest of exactly 64 characters,
  // and a bad size is reported before a bad digest.
  const std::vector<Case> cases = {
      {0, "", false, "release metadata is missing a valid size"},
      {0, "  \t\n", false, "release metadata is missing a valid size"},
      {10, "", true, "release metadata is missing a valid SHA-256"},
      {0, good, true, "release metadata is missing a valid size"},
      {-5, good, true, "release metadata is missing a valid size"},
      {10, good.substr(1), true, "release metadata is missing a valid SHA-256"},
      {10, good + "a", true, "release metadata is missing a valid SHA-256"},
      {10, "  " + good + "\n", true, ""},  // surrounding white space is not part of the digest
      {10, good, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isProtectedDownload(c.size, c.sha256), c.isProtected) << c.size << " '" << c.sha256 << "'";
    // The validity check applies the same size-first order as the protection check.
    Status valid = checkArtifactMetadata(c.size, c.sha256);
    EXPECT_EQ(valid.ok() ? "" : valid.message(), c.error) << c.size << " '" << c.sha256 << "'";
  }
}

TEST(VerifyDownloadedArtifact, SizeThenDigestLetterCaseIgnored) {
  TempDir dir;
  const std::string bytes = "the artifact";
  writeFile(dir / "a.jar", bytes);
  const std::string digest = oneShotSHA256(bytes);
  std::string otherDigest = oneShotSHA256("another");
  struct Case {
    int64_t size;
    std::string sha256;
    std::string error;
  };
  // 12 is the length of "the artifact"; the digest matches in any letter case and with surrounding
  // spaces, and the metadata check comes before either comparison.
  const std::vector<Case> cases = {
      {12, digest, ""},
      {12, upper(digest), ""},
      {12, " " + digest + " ", ""},
      {13, digest, "downloaded artifact size mismatch: got 12 bytes, want 13"},
      {13, otherDigest, "downloaded artifact size mismatch: got 12 bytes, want 13"},  // size is checked first
      {12, otherDigest, "downloaded artifact SHA-256 mismatch"},
      {0, digest, "release metadata is missing a valid size"},
      {12, "", "release metadata is missing a valid SHA-256"},
  };
  for (const Case& c : cases) {
    Status verified = verifyDownloadedArtifact(dir / "a.jar", c.size, c.sha256);
    EXPECT_EQ(verified.ok() ? "" : verified.message(), c.error) << c.size << " " << c.sha256;
    // The same check on a digest taken while the file was written.
    Status streamed = checkArtifact(12, digest, c.size, c.sha256);
    EXPECT_EQ(streamed.ok() ? "" : streamed.message(), c.error) << c.size << " " << c.sha256;
  }
  Status missing = verifyDownloadedArtifact(dir / "absent.jar", 12, digest);
  ASSERT_FALSE(missing.ok());
  // A missing file fails when its size is read, with this prefix and the system's reason after it.
  EXPECT_TRUE(missing.message().starts_with("stat downloaded artifact: ")) << missing.message();
}

}  // namespace
}  // namespace talvo::install
