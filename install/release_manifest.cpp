/*
 * Decodes manifest JSON into a desktopReleaseTrust record, checking types only, not values.
 * Top-level keys are read in a fixed order through the read helpers, and block() fetches the
 * nested objects that readArtifact and readProtection fill. check turns any type mismatch into a
 * thrown invalid_argument. The try in decodeDesktopReleaseTrust converts that, or a parser
 * exception, into an Error carrying the message, so the first failing key in reading order decides
 * the message.
 */
#include "install/release_manifest.h"

#include <exception>
#include <stdexcept>

#include "app/config/json_fields.h"
#include "base/json.h"

namespace talvo::install {
namespace {

void check(bool readable, const char* key) {
  // A false from a read helper becomes the wrong-type error naming the key.
  if (!readable) throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

// A nested block: absent or null leaves the record at its zero value.
const Json* block(const Json& json, const char* key) {
  auto found = json.find(key);
  // Absent or null returns null, so the caller skips the block and its record keeps zero values;
  // any other non-object throws.
  if (found == json.end() || found->is_null()) return nullptr;
  if (!found->is_object()) {
    throw std::invalid_argument("json: expected an object, got " + std::string(found->type_name()));
  }
  return &*found;
}

void readArtifact(const Json& json, desktopArtifactTrust& artifact) {
  check(readString(json, "filename", artifact.Filename), "filename");
  check(readString(json, "url", artifact.URL), "url");
  check(readInt64(json, "size", artifact.Size), "size");
  check(readString(json, "sha256", artifact.SHA256), "sha256");
  check(readString(json, "signature", artifact.Signature), "signature");
  check(readString(json, "signature_url", artifact.SignatureURL), "signature_url");
  check(readString(json, "signature_sha256", artifact.SignatureSHA256), "signature_sha256");
}

void readProtection(const Json& json, desktopProtectionTrust& protection) {
  check(readString(json, "provider", protection.Provider), "provider");
  check(readString(json, "tool_version", protection.ToolVersion), "tool_version");
  check(readString(json, "configuration_sha256", protection.ConfigurationSHA256), "configuration_sha256");
  check(readString(json, "report_sha256", protection.ReportSHA256), "report_sha256");
  check(readString(json, "mapping_sha256", protection.MappingSHA256), "mapping_sha256");
  check(readString(json, "raw_sha256", protection.RawSHA256), "raw_sha256");
  check(readString(json, "protected_sha256", protection.ProtectedSHA256), "protected_sha256");
  check(readBool(json, "class_names_obfuscated", protection.ClassNamesObfuscated), "class_names_obfuscated");
  check(readBool(json, "member_names_obfuscated", protection.MemberNamesObfuscated), "member_names_obfuscated");
  check(readBool(json, "shrinking_enabled", protection.ShrinkingEnabled), "shrinking_enabled");
  check(readBool(json, "optimization_enabled", protection.OptimizationEnabled), "optimization_enabled");
  check(readBool(json, "debug_metadata_removed", protection.DebugMetadataRemoved), "debug_metadata_removed");
  check(readBool(json, "method_parameters_removed", protection.MethodParametersRemoved), "method_parameters_removed");
}

}  // namespace

Result<desktopReleaseTrust> decodeDesktopReleaseTrust(std::string_view bytes) {
  try {
    // Invalid text makes the parser throw; the handler below turns that into the result's error.
    Json json = Json::parse(bytes);
    desktopReleaseTrust manifest;
    // null decodes to the zero record, like an absent block; the checks refuse it.
    if (json.is_null()) return manifest;
    if (!json.is_object())
      throw std::invalid_argument("json: expected an object, got " + std::string(json.type_name()));
    check(readInt64(json, "schema", manifest.Schema), "schema");
    check(readString(json, "product", manifest.Product), "product");
    check(readString(json, "release_id", manifest.ReleaseID), "release_id");
    check(readString(json, "version", manifest.Version), "version");
    // The artifact is read between "version" and "source_revision", so its errors take precedence
    // over those of later keys.
    if (const Json* artifact = block(json, "artifact")) readArtifact(*artifact, manifest.Artifact);
    check(readString(json, "source_revision", manifest.SourceRevision), "source_revision");
    check(readString(json, "released_at", manifest.ReleasedAt), "released_at");
    check(readString(json, "key_id", manifest.KeyID), "key_id");
    check(readString(json, "minimum_launcher_version", manifest.MinimumLauncherVersion), "minimum_launcher_version");
    if (const Json* protection = block(json, "protection")) readProtection(*protection, manifest.Protection);
    return manifest;
  } catch (const std::exception& failure) {
    // The exception's message becomes the error text, whether it came from the parser or from
    // check.
    return Error(failure.what());
  }
}

}  // namespace talvo::install
