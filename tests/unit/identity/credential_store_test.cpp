// The credential store against a fake `secret-tool` placed first on PATH.
#include "identity/credential_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempHome;
using testing::writeFile;

// At 44 bytes, kToken lies within the lengths validatedLauncherToken accepts.
const std::string kToken = "tok_" + std::string(40, 'x');

// Installs a fake tool that records its arguments (one per line) and its
// standard input, then runs `body`.
class FakeSecretTool {
 public:
  // The script records argv, then drains standard input into "stdin", and only then runs body.
  // body's output and exit status are therefore the tool's, and its input is already consumed.
  explicit FakeSecretTool(const std::string& body) {
    if (const char* path = ::getenv("PATH")) previousPath_ = path;
    fs::path tool = home_.dir() / "secret-tool";
    writeFile(tool,
              "#!/bin/sh\n"
              "dir=\"$(dirname \"$0\")\"\n"
              "printf '%s\\n' \"$@\" > \"$dir/argv\"\n"
              "cat > \"$dir/stdin\"\n" +
                  body + "\n");
    ::chmod(tool.c_str(), 0755);
    ::setenv("PATH", (home_.dir().string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // Copies are deleted so that exactly one destructor restores PATH.
  FakeSecretTool(const FakeSecretTool&) = delete;
  FakeSecretTool& operator=(const FakeSecretTool&) = delete;
  ~FakeSecretTool() { ::setenv("PATH", previousPath_.c_str(), 1); }

  // The script writes argv first thing, even with no arguments, so the file's presence shows the
  // tool was started.
  bool ran() const { return fs::exists(home_.dir() / "argv"); }
  std::string argv() const { return readFile(home_.dir() / "argv").value_or(""); }
  // nullopt means the tool never ran, while an empty string means it ran with empty input.
  std::optional<std::string> stdinBytes() const { return readFile(home_.dir() / "stdin"); }

 private:
  TempHome home_;
  std::string previousPath_;
};

// Each item gets its own line feed, matching the script's printf '%s\n' output.
std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\n";
  return text;
}

// Traced order: "short with trailing tab" is 11 bytes, below the 32-byte minimum, yet reports
// malformed, so the ends are checked before the length. Inner LF, CR and NUL are malformed while
// an inner blank is fine, and nothing is trimmed here.
TEST(ValidatedLauncherToken, ChecksEndsLengthAndLineBreaksInOrder) {
  const std::string malformed = "credential store returned malformed authorization";
  const std::string invalid = "credential store returned an invalid authorization";
  struct Case {
    const char* name;
    std::string token;
    std::string error;  // empty: valid
  };
  const Case cases[] = {
      {"32 bytes", std::string(32, 'a'), ""},
      {"4096 bytes", std::string(4096, 'a'), ""},
      {"31 bytes", std::string(31, 'a'), invalid},
      {"4097 bytes", std::string(4097, 'a'), invalid},
      {"empty", "", invalid},
      {"leading blank", " " + std::string(40, 'a'), malformed},
      {"trailing line feed", std::string(40, 'a') + "\n", malformed},
      {"short with trailing tab", std::string(10, 'a') + "\t", malformed},
      {"inner line feed", std::string(20, 'a') + "\n" + std::string(20, 'a'), malformed},
      {"inner carriage return", std::string(20, 'a') + "\r" + std::string(20, 'a'), malformed},
      {"inner NUL", std::string(20, 'a') + std::string(1, '\0') + std::string(20, 'a'), malformed},
      {"inner blank", std::string(20, 'a') + " " + std::string(20, 'a'), ""},
  };
  for (const auto& c : cases) {
    auto result = validatedLauncherToken(c.token);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.message();
      EXPECT_EQ(*result, c.token) << c.name;
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.message(), c.error) << c.name;
    }
  }
}

// 16384 bytes pass and 16385 fail, and an empty secret is refused. A leading blank or an inner
// line feed is refused, but the content is not parsed: an empty access_token and a bare "x" pass.
TEST(ValidatedSpotifyAuthorization, AcceptsShortOneLineSecretsOnly) {
  struct Case {
    std::string secret;
    bool ok;
  };
  const Case cases[] = {
      {R"({"access_token":"","refresh_token":"r"})", true},
      {"x", true},
      {std::string(16384, 'a'), true},
      {std::string(16385, 'a'), false},
      {"", false},
      {" {}", false},
      {"{\n}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validatedSpotifyAuthorization(c.secret).ok(), c.ok) << c.secret.substr(0, 40);
  }
}

// With PATH holding only an empty directory the tool cannot start, and that maps to a fixed
// message.
TEST(RunSecretTool, MissingToolIsUnavailable) {
  TempHome empty;
  std::string previous = ::getenv("PATH");
  ::setenv("PATH", empty.dir().c_str(), 1);
  auto result = runSecretTool(std::nullopt, {"lookup"});
  ::setenv("PATH", previous.c_str(), 1);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "Secret Service helper is unavailable");
}

// A nonzero exit with empty stderr counts as no match: ok with empty output, and printed output is
// discarded even on exit 3. Any stderr turns it into an error naming only the exit status, never
// the stderr text. A signal reports its number.
TEST(RunSecretTool, ExitStatusAndErrorOutputDecideTheOutcome) {
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    std::string outputOrError;
  };
  const Case cases[] = {
      {"success", "printf 'out put'", true, "out put"},
      {"no match: exit 1 silently", "exit 1", true, ""},
      {"no match discards output", "printf partial; exit 3", true, ""},
      {"failure with error output", "echo 'cannot reach SECRET-IN-STDERR' >&2; exit 1", false,
       "secret-tool: exit status 1"},
      {"killed by a signal", "kill -9 $$", false, "secret-tool: killed by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSecretTool tool(c.body);
    auto result = runSecretTool(std::nullopt, {"lookup"});
    ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? *result : result.message());
    EXPECT_EQ(result.ok() ? *result : result.message(), c.outputOrError);
  }
}

// exec replaces the shell with sleep, so there is one process to stop. The bounds require a wait
// of about five seconds, far short of sleep's sixty.
TEST(RunSecretTool, HangingToolIsKilledAfterFiveSeconds) {
  FakeSecretTool tool("exec sleep 60");
  auto started = std::chrono::steady_clock::now();
  auto result = runSecretTool(std::nullopt, {"lookup"});
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "Secret Service request timed out");
  EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
  EXPECT_LT(elapsed, std::chrono::seconds(30)) << "the tool was not killed";
}

// The token travels as exact bytes on standard input, and argv carries only the label, the service
// attribute and the account.
TEST(LauncherAuthorizationItem, SavePassesTokenOnStandardInputOnly) {
  FakeSecretTool tool("exit 0");
  auto item = launcherAuthorizationItem();
  ASSERT_TRUE(item.Save(kToken).ok());
  EXPECT_EQ(tool.argv(), lines({"store", "--label=Talvo launcher authorization", "service",
                                "com.fernhollow.talvo.launcher", "account", "launcher"}));
  EXPECT_EQ(tool.stdinBytes(), kToken) << "exact bytes, no line feed added";
  EXPECT_EQ(tool.argv().find(kToken), std::string::npos);
}

// Validation runs first, so a bad token fails with the validator's message and the tool never
// starts.
TEST(LauncherAuthorizationItem, InvalidTokenIsRefusedWithoutRunningTheTool) {
  FakeSecretTool tool("exit 0");
  auto item = launcherAuthorizationItem();
  Status status = item.Save(" " + kToken);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "credential store returned malformed authorization");
  EXPECT_FALSE(tool.ran());
}

// Load trims white space and then validates. kToken plus a line feed loads as kToken, and " \n"
// trims to empty, which counts as nothing stored. Lines are split only by the inner line feed,
// which survives the trim and is malformed. A tool failure passes its exit status through.
TEST(LauncherAuthorizationItem, LoadTrimsAndValidatesWhatIsStored) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    std::string tokenOrError;
  };
  const Case cases[] = {
      {"trailing line feed", "printf '%s\\n' '" + kToken + "'", true, kToken},
      {"nothing stored", "exit 1", true, ""},
      {"only white space", "printf ' \\n'", true, ""},
      {"31 characters", "printf '%s' '" + std::string(31, 'z') + "'", false,
       "credential store returned an invalid authorization"},
      {"two lines", "printf '%s\\n%s' '" + std::string(20, 'a') + "' '" + std::string(20, 'b') + "'", false,
       "credential store returned malformed authorization"},
      {"tool failure", "echo locked >&2; exit 2", false, "secret-tool: exit status 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSecretTool tool(c.body);
    auto loaded = launcherAuthorizationItem().Load();
    ASSERT_EQ(loaded.ok(), c.ok) << (loaded.ok() ? *loaded : loaded.message());
    EXPECT_EQ(loaded.ok() ? *loaded : loaded.message(), c.tokenOrError);
    EXPECT_EQ(tool.argv(), lines({"lookup", "service", "com.fernhollow.talvo.launcher", "account", "launcher"}));
    // Lookups write nothing to the tool's input.
    EXPECT_EQ(tool.stdinBytes(), "");
  }
}

// Exit 1 means no matching item, and Delete counts that as success.
TEST(LauncherAuthorizationItem, DeleteClearsAndCountsNoMatchAsSuccess) {
  FakeSecretTool tool("exit 1");
  ASSERT_TRUE(launcherAuthorizationItem().Delete().ok());
  EXPECT_EQ(tool.argv(), lines({"clear", "service", "com.fernhollow.talvo.launcher", "account", "launcher"}));
}

// This item shares the service attribute but has its own account and label. The secret is saved
// byte for byte through standard input.
TEST(SpotifyAuthorizationItem, IsItsOwnItemAndTakesShortSecrets) {
  const std::string secret = R"({"access_token":"a","refresh_token":"r"})";
  FakeSecretTool tool("exit 0");
  ASSERT_TRUE(spotifyAuthorizationItem().Save(secret).ok());
  EXPECT_EQ(tool.argv(), lines({"store", "--label=Talvo Spotify authorization", "service",
                                "com.fernhollow.talvo.launcher", "account", "spotify"}));
  EXPECT_EQ(tool.stdinBytes(), secret);
}

}  // namespace
}  // namespace talvo
