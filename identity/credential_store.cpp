/*
 * Validates secrets and moves them between the launcher and the Secret Service by running the
 * secret-tool program. runSecretTool builds one process request per call. Each store object turns
 * its account and label into the tool's attribute arguments for clear, lookup or store. Save runs
 * the store's check function before the tool, so a rejected secret never reaches it, while Load
 * checks only non-empty output. The two factory functions pair an account and label with the
 * matching validator.
 */
#include "identity/credential_store.h"

#include <string_view>

#include "base/process.h"
#include "base/text.h"

namespace talvo {
namespace {

// The explicit length of 3 keeps NUL in the set of characters searched for; a plain C string
// literal would end at it.
bool hasLineBreakOrNul(const std::string& text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

Result<std::string> validatedLauncherToken(const std::string& token) {
  // Any difference from trimSpace's result means the ends would change, so the token is refused
  // rather than altered.
  if (trimSpace(token) != token) return Error("credential store returned malformed authorization");
  if (token.size() < 32 || token.size() > 4096) return Error("credential store returned an invalid authorization");
  if (hasLineBreakOrNul(token)) return Error("credential store returned malformed authorization");
  return token;
}

Result<std::string> validatedSpotifyAuthorization(const std::string& secret) {
  if (trimSpace(secret) != secret || hasLineBreakOrNul(secret)) {
    return Error("credential store returned malformed Spotify authorization");
  }
  if (secret.empty() || secret.size() > 16384) {
    return Error("credential store returned an invalid Spotify authorization");
  }
  return secret;
}

Result<std::string> runSecretTool(const std::optional<std::string>& input, const std::vector<std::string>& arguments) {
  auto tool = findExecutable("secret-tool");
  if (!tool) return Error("Secret Service helper is unavailable");

  ProcessRequest request;
  request.argv.push_back(*tool);
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  request.stdinBytes = input;
  request.deadline = kSecretToolTimeout;
  auto outcome = runProcess(request);
  if (!outcome) return outcome.error();

  if (outcome->timedOut) return Error("Secret Service request timed out");
  if (outcome->signal != 0) return Error("secret-tool: killed by signal " + std::to_string(outcome->signal));
  if (outcome->exitStatus != 0) {
    // A failing exit with no error output becomes an empty answer, which Load passes back as
    // nothing stored and Delete as success.
    if (outcome->stderrBytes.empty()) return std::string();
    return Error("secret-tool: exit status " + std::to_string(outcome->exitStatus));
  }
  return std::move(outcome->stdoutBytes);
}

LinuxSecretServiceTokenStore::LinuxSecretServiceTokenStore(std::string account, std::string label, SecretCheck check)
    : account_(std::move(account)), label_(std::move(label)), check_(check) {}

std::vector<std::string> LinuxSecretServiceTokenStore::attributes(const char* command) const {
  std::vector<std::string> args{command};
  // Only the store command takes a label; lookup and clear match on the service and account
  // attributes alone.
  if (std::string_view(command) == "store") args.push_back("--label=" + label_);
  args.insert(args.end(), {"service", kSecretServiceAttribute, "account", account_});
  return args;
}

Status LinuxSecretServiceTokenStore::Delete() {
  auto output = runSecretTool(std::nullopt, attributes("clear"));
  if (!output) return output.error();
  return okStatus();
}

Result<std::string> LinuxSecretServiceTokenStore::Load() {
  auto output = runSecretTool(std::nullopt, attributes("lookup"));
  if (!output) return output.error();
  std::string secret(trimSpace(*output));
  if (secret.empty()) return secret;
  return check_(secret);
}

Status LinuxSecretServiceTokenStore::Save(const std::string& secret) {
  auto checked = check_(secret);
  if (!checked) return checked.error();
  // The secret reaches the tool through standard input; only attributes and the label go into
  // argv.
  auto output = runSecretTool(secret, attributes("store"));
  if (!output) return output.error();
  return okStatus();
}

LinuxSecretServiceTokenStore launcherAuthorizationItem() {
  return LinuxSecretServiceTokenStore("launcher", "Talvo launcher authorization", validatedLauncherToken);
}

LinuxSecretServiceTokenStore spotifyAuthorizationItem() {
  return LinuxSecretServiceTokenStore("spotify", "Talvo Spotify authorization", validatedSpotifyAuthorization);
}

}  // namespace talvo
