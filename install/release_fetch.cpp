/*
 * Downloads a release manifest and its signature over the shared transport and cross-checks them
 * against the launcher document. fetchTrustedReleaseFile performs one GET with no redirects
 * followed and a limited body. fetchTrustedDesktopRelease validates the document's URLs first,
 * then fetches the manifest and then the signature, and hands both to parseTrustedDesktopRelease.
 * Finally it compares the parsed manifest with the document's client fields. Nothing is fetched
 * unless both URLs pass, and nothing is returned unless every field agrees.
 */
#include "install/release_fetch.h"

#include <chrono>

#include "app/config/patterns.h"
#include "install/release_files.h"
#include "install/release_parse.h"
#include "install/release_url.h"
#include "service/talvo_transport.h"

namespace talvo::install {
namespace {

constexpr std::chrono::seconds kFetchTimeout{30};

// Counts as a redirect only with a non-empty Location. A 302 without one falls through to the
// status check and reads "HTTP 302".
bool isRedirect(const service::HttpResponse& response) {
  switch (response.status) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308: {
      auto location = response.headers.get("Location");
      return location && !location->empty();
    }
    default:
      return false;
  }
}

// Lowers ASCII letters only, so "AB12" equals "ab12"; strings of different lengths are unequal at
// once.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Result<std::string> fetchTrustedReleaseFile(const std::string& url, int64_t byteLimit) {
  service::HttpRequest request;
  request.url = url;
  request.headers.set("User-Agent", service::clientUserAgent());
  request.headers.set("Accept", "application/octet-stream");
  request.timeout = kFetchTimeout;
  // With redirects not followed, a redirect comes back as the response itself and is refused
  // below.
  request.followRedirects = false;
  request.bodyLimit = byteLimit;
  Result<service::HttpResponse> response = service::talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  // Checked before the status, so a redirect gets its own message rather than the HTTP one.
  if (isRedirect(*response)) return Error("release redirects are not permitted");
  if (response->status != 200) return Error("release metadata returned HTTP " + std::to_string(response->status));
  // Checked after the status, so a non-200 response reports its status even when its body was also
  // cut off.
  if (response->readError) return *response->readError;
  return std::move(response->body);
}

Result<trustedDesktopRelease> fetchTrustedDesktopRelease(const service::LauncherPayloadFull* document,
                                                         const ReleaseTrust& trust) {
  if (document == nullptr) return Error("launcher API release metadata is unavailable");
  const service::LauncherClientRelease& client = document->Client;
  if (!isReleaseVersion(client.Version) || client.ManifestURL.empty() || client.ManifestSignatureURL.empty()) {
    return Error("launcher API lacks signed desktop release metadata");
  }
  // Both URLs are validated before any network access happens.
  if (!validateImmutableDesktopURL(client.ManifestURL, client.Version, kManifestFile, trust) ||
      !validateImmutableDesktopURL(client.ManifestSignatureURL, client.Version, kManifestSignatureFile, trust)) {
    return Error("launcher API contains an untrusted desktop manifest URL");
  }
  // The manifest comes first; if it fails, the signature is never requested.
  Result<std::string> manifest = fetchTrustedReleaseFile(client.ManifestURL, kMaxManifestBytes);
  if (!manifest) return manifest.error();
  Result<std::string> signature = fetchTrustedReleaseFile(client.ManifestSignatureURL, kSignatureBytes);
  if (!signature) return signature.error();
  Result<trustedDesktopRelease> release = parseTrustedDesktopRelease(*manifest, *signature, trust);
  if (!release) return release.error();
  const desktopArtifactTrust& artifact = release->Manifest.Artifact;
  // Version, URL and size must match exactly; only the digest's letter case may differ.
  if (client.Version != release->Manifest.Version || client.URL != artifact.URL || client.Size != artifact.Size ||
      !equalIgnoringCase(client.SHA256, artifact.SHA256)) {
    return Error("launcher API differs from the signed desktop release");
  }
  return release;
}

}  // namespace talvo::install
