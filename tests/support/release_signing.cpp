/*
 * Builds signed release files for tests. TestReleaseKey generates or loads an Ed25519 key and
 * signs a prefix followed by a message through OpenSSL. makeArchive builds ZIP bytes with libzip
 * in a scratch file. artifactPayloadFor and releaseManifest produce the JSON that signRelease
 * signs: the artifact signature comes first, because the manifest records its SHA-256, and then
 * the manifest text is signed. writeBundle puts the four results under fixed names.
 */
#include "tests/support/release_signing.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/random.h"
#include "build_settings.h"

namespace talvo::testing {
namespace {

// Throws when the file cannot be opened and reads it whole, in binary mode.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Strips trailing line feeds, carriage returns and spaces, so a key-id file ending in CRLF still
// gives a bare ID.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string base64(const std::string& bytes) {
  // The extra byte holds the terminator that EVP_EncodeBlock writes, and resize keeps only the
  // returned length; a 32-byte key becomes 44 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

// Writes entries into a fresh archive in a scratch file and returns its bytes.
std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  // mkstemp fills in the XXXXXX in place, and the descriptor is closed at once because libzip
  // reopens the file by path.
  std::string path = (std::filesystem::temp_directory_path() / "talvo-test-jar-XXXXXX").string();
  int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  int error = 0;
  // ZIP_TRUNCATE makes libzip write a fresh archive over the empty scratch file.
  zip_t* archive = zip_open(path.c_str(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [name, data] : entries) {
    // The buffer source borrows the entry's data without taking ownership; the entries outlive
    // zip_close, which is where the data is read.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // On a failed add the source still belongs to the caller, so it is freed before the archive
      // is discarded.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add");
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::string bytes = readAll(path);
  // The scratch file is removed only after a successful close.
  std::filesystem::remove(path);
  return bytes;
}

TestReleaseKey::TestReleaseKey(std::string keyId) : keyId_(std::move(keyId)) {
  EVP_PKEY* raw = nullptr;
  // Generates a new Ed25519 pair; on any failure the context is freed before throwing.
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (context == nullptr || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &raw) != 1) {
    EVP_PKEY_CTX_free(context);
    throw std::runtime_error("Ed25519 key generation failed");
  }
  EVP_PKEY_CTX_free(context);
  key_.reset(raw);
}

TestReleaseKey::TestReleaseKey(std::string keyId, std::unique_ptr<EVP_PKEY, PKeyFree> key)
    : keyId_(std::move(keyId)), key_(std::move(key)) {}

// Reads private-key.pem and key-id from the directory. The key ID is trimmed of trailing line
// breaks and spaces.
TestReleaseKey TestReleaseKey::load(const std::filesystem::path& keyDir) {
  std::string pem = readAll(keyDir / "private-key.pem");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::unique_ptr<EVP_PKEY, PKeyFree> key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  if (!key) throw std::runtime_error("cannot read " + (keyDir / "private-key.pem").string());
  return TestReleaseKey(trimmed(readAll(keyDir / "key-id")), std::move(key));
}

// An Ed25519 public key is 32 raw bytes, which base64 makes 44 characters.
std::string TestReleaseKey::publicKeyBase64() const {
  std::string raw(32, '\0');
  size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
  return base64(raw);
}

// With Ed25519, EVP_DigestSign takes a null digest and signs the whole message in one call; the
// prefix is joined in front of it first, giving a 64-byte signature.
std::string TestReleaseKey::sign(std::string_view prefix, std::string_view message) const {
  std::string signedBytes = std::string(prefix) + std::string(message);
  std::string signature(64, '\0');
  size_t length = signature.size();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get()) == 1 &&
            EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size()) == 1;
  EVP_MD_CTX_free(context);
  if (!ok) throw std::runtime_error("Ed25519 signing failed");
  return signature;
}

install::ReleaseTrust TestReleaseKey::trust() const { return {keyId_, publicKeyBase64(), build::kApiOrigin}; }

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hexEncode(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string makeArchiveWithManifest(const std::string& manifestText) {
  return makeArchive({{"META-INF/MANIFEST.MF", manifestText}, {"talvo/Client.class", "stand-in client"}});
}

// CRLF manifest lines close with a blank line. The padding is random and falls back to repeated
// 'x' when randomBytes yields nothing.
std::string makeClientArchive(const std::optional<std::string>& implementationVersion, size_t paddingBytes) {
  std::string manifest = "Manifest-Version: 1.0\r\nImplementation-Title: Talvo\r\n";
  if (implementationVersion) manifest += "Implementation-Version: " + *implementationVersion + "\r\n";
  manifest += "\r\n";
  std::string padding = randomBytes(paddingBytes).value_or(std::string(paddingBytes, 'x'));
  return makeArchive({{"META-INF/MANIFEST.MF", manifest}, {"talvo/padding.bin", padding}});
}

std::string releaseUrl(const std::string& version, const std::string& file) {
  return std::string(build::kApiOrigin) + "/client-releases/" + version + "/artifacts/" + file;
}

std::string artifactPayloadFor(const std::string& client, const std::string& version,
                               const std::string& sourceRevision) {
  // A Json object keeps its keys sorted, so dump() gives compact text with sorted keys, which is
  // then ended with a line feed.
  Json payload = {{"filename", "Talvo.jar"},           {"product", "Talvo"},
                  {"sha256", sha256Hex(client)},       {"size", client.size()},
                  {"source_revision", sourceRevision}, {"version", version}};
  return payload.dump() + "\n";
}

std::string manifestText(const Json& manifest) { return manifest.dump() + "\n"; }

Json releaseManifest(const std::string& client, const std::string& version, const TestReleaseKey& key,
                     const std::string& artifactSignature) {
  std::string digest = sha256Hex(client);
  return {
      {"schema", 2},
      {"product", "Talvo"},
      {"release_id", "talvo-client-" + version + "-" + digest.substr(0, 16)},
      {"version", version},
      {"artifact",
       {{"filename", "Talvo.jar"},
        {"url", releaseUrl(version, "Talvo.jar")},
        {"size", client.size()},
        {"sha256", digest},
        {"signature", "Talvo.jar.ed25519"},
        {"signature_url", releaseUrl(version, "Talvo.jar.ed25519")},
        {"signature_sha256", sha256Hex(artifactSignature)}}},
      {"source_revision", kSourceRevision},
      {"released_at", "2025-03-01T12:00:00Z"},
      {"key_id", key.keyId()},
      {"minimum_launcher_version", "3.10"},
      {"protection",
       {{"provider", "ProGuard"},
        {"tool_version", "7.9.1"},
        {"configuration_sha256", sha256Hex("configuration")},
        {"report_sha256", sha256Hex("report")},
        {"mapping_sha256", sha256Hex("mapping")},
        {"raw_sha256", sha256Hex("raw " + client)},
        {"protected_sha256", digest},
        {"class_names_obfuscated", true},
        {"member_names_obfuscated", true},
        {"shrinking_enabled", false},
        {"optimization_enabled", false},
        {"debug_metadata_removed", true},
        {"method_parameters_removed", true}}},
  };
}

ReleaseFiles signRelease(const std::string& client, const std::string& version, const TestReleaseKey& key) {
  // The no-op edit signs the manifest exactly as releaseManifest built it.
  return signRelease(client, version, key, [](Json&) {});
}

void writeBundle(const std::filesystem::path& directory, const ReleaseFiles& files) {
  std::filesystem::create_directories(directory);
  // Each file is created or truncated and written in binary mode; write errors are not checked.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(directory / name, std::ios::binary | std::ios::trunc) << bytes;
  };
  write("Talvo.jar", files.client);
  write("Talvo.jar.ed25519", files.artifactSignature);
  write("Talvo.jar.release.json", files.manifest);
  write("Talvo.jar.release.json.ed25519", files.manifestSignature);
}

}  // namespace talvo::testing
