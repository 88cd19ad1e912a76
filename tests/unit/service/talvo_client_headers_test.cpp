// What the wrapper adds to a request's headers before the shared transport.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/talvo_transport.h"

namespace talvo::service {
namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Adds each pair in order, so repeated names become repeated entries; the comparisons below depend
// on that order.
Headers headersOf(const HeaderList& list) {
  Headers headers;
  for (const auto& [name, value] : list) headers.add(name, value);
  return headers;
}

struct Case {
  const char* name;
  HeaderList given;
  std::optional<HeaderList> sent;  // nothing: passed on unchanged
};

// Header names match in any case. An agent containing the product word is kept; any other agent is
// replaced by clientUserAgent(). The release header stays only when it is exactly "1"; otherwise
// all copies collapse into one. Missing headers are appended at the end.
TEST(TalvoClientHeaders, CopiesOnlyWhatIsMissing) {
  const std::string ua = "Talvo-Launcher-Next/3.10";
  const std::vector<Case> cases = {
      {"client agent and release pass unchanged",
       {{"User-Agent", ua}, {"X-Talvo-Client-Release", "1"}, {"Authorization", "Bearer t"}},
       std::nullopt},
      {"product word in any case passes unchanged",
       {{"user-agent", "MyTALVOTool/2"}, {"x-talvo-client-release", "1"}},
       std::nullopt},
      {"own product agent is kept, release added",
       {{"User-Agent", "talvo-studio/1.0"}, {"Accept", "*/*"}},
       HeaderList{{"User-Agent", "talvo-studio/1.0"}, {"Accept", "*/*"}, {"X-Talvo-Client-Release", "1"}}},
      {"browser agent is replaced",
       {{"User-Agent", "Mozilla/5.0 (X11; Linux x86_64)"}, {"X-Talvo-Client-Release", "1"}},
       HeaderList{{"User-Agent", ua}, {"X-Talvo-Client-Release", "1"}}},
      {"no agent at all",
       {{"Accept", "application/json"}},
       HeaderList{{"Accept", "application/json"}, {"User-Agent", ua}, {"X-Talvo-Client-Release", "1"}}},
      {"release other than exactly 1 is replaced by one header",
       {{"User-Agent", ua}, {"X-Talvo-Client-Release", "1 "}, {"x-talvo-client-release", "2"}},
       HeaderList{{"User-Agent", ua}, {"X-Talvo-Client-Release", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headers given = headersOf(c.given);
    std::optional<Headers> sent = talvoClientHeaders(given);
    // nullopt means the given headers are sent as they are, so presence must match the row before
    // any entries are compared.
    ASSERT_EQ(sent.has_value(), c.sent.has_value());
    if (sent) {
      EXPECT_EQ(sent->entries(), headersOf(*c.sent).entries());
    }
    // Rebuilding the input from the row shows the call left the caller's Headers untouched.
    EXPECT_EQ(given.entries(), headersOf(c.given).entries()) << "the caller's headers changed";
  }
}

TEST(TalvoClientHeaders, ClientUserAgentNamesTheLauncherVersion) {
  EXPECT_EQ(clientUserAgent(), "Talvo-Launcher-Next/3.10");
}

}  // namespace
}  // namespace talvo::service
