/*
 * Times installing a large client two ways against the services emulator: through the launcher's
 * own install path, and through one curl run that fetches the same four files, optionally followed
 * by sha256sum or by an fsync of each file and the directory. publishLargeClient comes first, and
 * the launcher document it returns supplies the URLs, hash and size that both timers use. Each
 * timer works in a fresh root, removes it before returning, and reports milliseconds only when its
 * result checks out.
 */
#include "bench/install/client_bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/unique_fd.h"
#include "bench/install/bench_support.h"
#include "install/client_bundle.h"
#include "install/client_install.h"
#include "service/dev_routing.h"
#include "service/launcher_fetch.h"
#include "service/transport.h"

namespace talvo::bench {

Result<service::LauncherPayloadFull> publishLargeClient(const std::string& control, int64_t clientBytes) {
  service::Transport transport(service::TransportLimits{},
                               std::make_unique<service::DevelopmentRouting>("", build::kDevCaFile));
  service::HttpRequest request;
  request.method = "POST";
  request.url = control + "/releases";
  // Building and signing a large stand-in takes the emulator a moment.
  request.timeout = std::chrono::seconds(120);
  request.headers.set("Content-Type", "application/json");
  // padding_bytes asks the emulator to pad the release, and the check after the fetch rejects a
  // document whose client has another version or is smaller than clientBytes.
  request.body = Json{{"version", "1.0.1.0"}, {"padding_bytes", clientBytes}}.dump();
  Result<service::HttpResponse> published = transport.send(request);
  if (!published) return published.error().wrap("publish large client");
  if (published->status != 200) {
    return Error("publish large client: " + std::to_string(published->status) + " " + published->body);
  }
  Result<service::LauncherPayloadFull> document = service::fetchLauncherAPIFull();
  if (!document) return document.error().wrap("launcher document");
  if (document->Client.Version != "1.0.1.0" || document->Client.Size < clientBytes) {
    return Error("the launcher document does not announce the large client");
  }
  return document;
}

Result<double> installClientOurs(const service::LauncherPayloadFull& document) {
  std::filesystem::path root = freshRoot("client-ours");
  auto start = Clock::now();
  Result<install::ClientReady> done =
      install::ensureClientFrom({{}, install::builtInReleaseTrust()}, root, root / "Talvo.jar", &document, nullptr);
  // The clock stops before the verifying read below, so the figure covers the install alone.
  double took = millisecondsSince(start);
  // ensureClient verified it where it lies before it succeeded; this only
  // makes sure the benchmark measured what it claims.
  bool installed = install::readTrustedClientBundle(root).ok();
  // The root is removed before either error return, so a failed run leaves no directory behind.
  removeRoot(root);
  if (!done) return done.error();
  if (!installed) return Error("no verified client after the install");
  return took;
}

namespace {

// fsync of the file or directory at `path`.
Status flushPath(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) return Error("fsync " + path.string() + ": " + errnoText());
  return okStatus();
}

}  // namespace

Result<double> installClientTools(const service::LauncherPayloadFull& document, const std::string& curl,
                                  AfterCurl after) {
  std::filesystem::path root = freshRoot("client-tools");
  std::filesystem::create_directories(root);
  const service::LauncherClientRelease& client = document.Client;
  // The jar's signature sits under the jar's own URL with .ed25519 appended.
  std::string signatureUrl = client.URL + ".ed25519";
  const std::vector<std::pair<std::string, std::string>> files = {
      {client.ManifestURL, "Talvo.jar.release.json"},
      {client.ManifestSignatureURL, "Talvo.jar.release.json.ed25519"},
      {client.URL, "Talvo.jar"},
      {signatureUrl, "Talvo.jar.ed25519"}};
  std::vector<std::string> download = curlCommand(curl);
  // Each file adds its own -o PATH URL triple, so all four transfers share one curl process.
  for (const auto& [url, file] : files) download.insert(download.end(), {"-o", (root / file).string(), url});
  std::string jar = (root / "Talvo.jar").string();

  auto start = Clock::now();
  Result<ProcessOutcome> fetched = runTool(download);
  if (after == AfterCurl::Sha256sum) {
    // A failed download passes its error on and sha256sum never runs. Otherwise the tool's output
    // is compared with the announced hash by prefix.
    Result<ProcessOutcome> hashed = fetched ? runTool({"sha256sum", jar}) : fetched;
    double took = millisecondsSince(start);
    removeRoot(root);
    if (!hashed) return hashed.error();
    if (!hashed->stdoutBytes.starts_with(client.SHA256)) return Error("sha256 mismatch");
    return took;
  }
  Status flushed = okStatus();
  // Flush mode fsyncs every downloaded file and then the root directory, so the new entries are
  // durable too; after the first failure the remaining flushes are skipped.
  if (fetched && after == AfterCurl::Flush) {
    for (const auto& [url, file] : files) {
      if (flushed) flushed = flushPath(root / file);
    }
    if (flushed) flushed = flushPath(root);
  }
  double took = millisecondsSince(start);
  std::error_code error;
  // The size is read before the root disappears, and a missing jar sets error, which is reported
  // as a wrong size.
  auto size = std::filesystem::file_size(jar, error);
  removeRoot(root);
  if (!fetched) return fetched.error();
  if (!flushed) return flushed.error();
  if (error || static_cast<int64_t>(size) != client.Size) return Error("curl brought the wrong size");
  return took;
}

}  // namespace talvo::bench
