// Secrets kept in the desktop's Secret Service through its command-line tool
// `secret-tool`: the sign-in token and the Spotify token pair, each its own
// item under the service attribute "com.fernhollow.talvo.launcher".
//
// Stateless: every operation starts one `secret-tool` process, which may run
// for 5 seconds, and takes no lock. Callable from any thread; callers
// serialise saves themselves (the configuration store does so under its
// lock). A secret is only ever passed on the tool's standard input, never on
// its command line, where other users could read it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "identity/token_store.h"

namespace talvo {

inline constexpr const char* kSecretServiceAttribute = "com.fernhollow.talvo.launcher";
inline constexpr std::chrono::seconds kSecretToolTimeout{5};

// Checks a sign-in token on its way into and out of the store: no white space
// at either end, 32 to 4096 bytes, no CR, LF or NUL. Returns the token
// unchanged, or "credential store returned malformed authorization" /
// "credential store returned an invalid authorization".
Result<std::string> validatedLauncherToken(const std::string& token);

// Checks the Spotify item's secret (a small JSON object written by the
// configuration store): one line without white space at either end, not
// empty, at most 16 KiB. Spotify tokens have no length rule of our own, so
// only the shape that survives the tool's line-based output is checked.
Result<std::string> validatedSpotifyAuthorization(const std::string& secret);

// Runs `secret-tool` with `arguments` once, feeding `input` on its standard
// input when given, for at most 5 seconds. Returns its standard output.
// A non-zero exit without error output is the tool's "nothing matched" and
// counts as success with empty output. Errors: "Secret Service helper is
// unavailable" (not on PATH), "Secret Service request timed out", or a text
// naming the exit status (never the tool's error output, which may echo
// what it was given).
Result<std::string> runSecretTool(const std::optional<std::string>& input, const std::vector<std::string>& arguments);

// One Secret Service item: attributes service = kSecretServiceAttribute and
// account = `account`, shown to the user as `label`. `check` validates every
// secret that is saved and every non-empty secret that is loaded.
class LinuxSecretServiceTokenStore final : public LauncherTokenStore {
 public:
  using SecretCheck = Result<std::string> (*)(const std::string&);

  LinuxSecretServiceTokenStore(std::string account, std::string label, SecretCheck check);

  Status Delete() override;
  // White space around the stored value is trimmed; nothing stored gives "".
  Result<std::string> Load() override;
  // Validates first: an invalid secret fails without running the tool.
  Status Save(const std::string& secret) override;

 private:
  std::vector<std::string> attributes(const char* command) const;

  std::string account_;
  std::string label_;
  SecretCheck check_;
};

// The sign-in token item: account "launcher", label "Talvo launcher
// authorization", checked by validatedLauncherToken.
LinuxSecretServiceTokenStore launcherAuthorizationItem();

// The Spotify item: account "spotify", label "Talvo Spotify authorization",
// checked by validatedSpotifyAuthorization.
LinuxSecretServiceTokenStore spotifyAuthorizationItem();

}  // namespace talvo
