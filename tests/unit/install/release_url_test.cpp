// Immutable release URLs and release time stamps: tables of accepted and
// refused texts.
#include "install/release_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/release_time.h"

namespace talvo::install {
namespace {

// The URL checks use only the key ID and the API origin. The empty public key plays no part in
// them.
const ReleaseTrust kTrust{"talvo-release-20250101-0123456789ab", "", "https://api.talvo.test"};

// Pairs a URL with whether it must be accepted as immutable.
struct UrlCase {
  std::string url;
  bool immutable;
};

const std::string kPath = "/client-releases/1.2.3.4/artifacts/Talvo.jar";

// Scheme and host are compared without regard to case, and port 443 may be written out. Any other
// port, a query, a fragment, user information (even an empty "@"), percent-encoding, dot segments,
// a doubled or trailing slash, or trailing space makes the URL refused.
const std::vector<UrlCase> kUrls = {
    UrlCase{"https://api.talvo.test" + kPath, true},
    UrlCase{"HTTPS://api.talvo.test" + kPath, true},        // scheme in capitals
    UrlCase{"https://API.Talvo.TEST" + kPath, true},        // host in any case
    UrlCase{"https://api.talvo.test:443" + kPath, true},    // the default port spelt out
    UrlCase{"https://api.talvo.test:8443" + kPath, false},  // another port
    UrlCase{"https://api.talvo.test:80" + kPath, false},
    UrlCase{"https://api.talvo.test" + kPath + "?v=2", false},  // a query
    UrlCase{"https://api.talvo.test" + kPath + "#top", false},  // a fragment
    UrlCase{"http://api.talvo.test" + kPath, false},            // not https
    UrlCase{"ftp://api.talvo.test" + kPath, false},
    UrlCase{"https://cdn.talvo.test" + kPath, false},  // another host
    UrlCase{"https://api.talvo.test.evil.example" + kPath, false},
    UrlCase{"https://user@api.talvo.test" + kPath, false},  // user information
    UrlCase{"https://user:pw@api.talvo.test" + kPath, false},
    UrlCase{"https://@api.talvo.test" + kPath, false},
    UrlCase{"https://api.talvo.test/client-releases/1.2.3.5/artifacts/Talvo.jar", false},
    UrlCase{"https://api.talvo.test/client-releases/1.2.3.4/artifacts/Talvo.jar.ed25519", false},
    UrlCase{"https://api.talvo.test/client-releases/1.2.3.4/artifacts/Talvo.jar/", false},
    UrlCase{"https://api.talvo.test/client-releases/1.2.3.4/artifacts/Talvo%2Ejar", false},
    UrlCase{"https://api.talvo.test/x/../client-releases/1.2.3.4/artifacts/Talvo.jar", false},
    UrlCase{"https://api.talvo.test//client-releases/1.2.3.4/artifacts/Talvo.jar", false},
    UrlCase{"https:api.talvo.test" + kPath, false},  // no authority
    UrlCase{"https:/api.talvo.test" + kPath, false},
    UrlCase{"api.talvo.test" + kPath, false},  // no scheme
    UrlCase{kPath, false},
    UrlCase{"", false},
    UrlCase{"https://api.talvo.test" + kPath + " ", false}};

TEST(ImmutableUrl, Judged) {
  for (const UrlCase& c : kUrls) {
    EXPECT_EQ(validateImmutableDesktopURL(c.url, "1.2.3.4", "Talvo.jar", kTrust), c.immutable) << c.url;
  }
}

TEST(ImmutableUrl, VersionAndFileNameComeFromTheCaller) {
  std::string url = "https://api.talvo.test/client-releases/2.0.0.1/artifacts/Talvo.jar.release.json";
  EXPECT_TRUE(validateImmutableDesktopURL(url, "2.0.0.1", "Talvo.jar.release.json", kTrust));
  EXPECT_FALSE(validateImmutableDesktopURL(url, "2.0.0.1", "Talvo.jar", kTrust));
  EXPECT_FALSE(validateImmutableDesktopURL(url, "2.0.0.10", "Talvo.jar.release.json", kTrust));
}

TEST(ImmutableUrl, HostComesFromTheApiOrigin) {
  std::string url = "https://api.talvo.gg" + kPath;
  EXPECT_FALSE(validateImmutableDesktopURL(url, "1.2.3.4", "Talvo.jar", kTrust));
  // The trusted host is taken from the API origin, so the same URL is refused or accepted
  // depending on that origin.
  ReleaseTrust production{kTrust.keyId, "", "https://api.talvo.gg"};
  EXPECT_TRUE(validateImmutableDesktopURL(url, "1.2.3.4", "Talvo.jar", production));
  ReleaseTrust noOrigin{kTrust.keyId, "", ""};
  // An empty origin accepts no host at all.
  EXPECT_FALSE(validateImmutableDesktopURL(url, "1.2.3.4", "Talvo.jar", noOrigin)) << "no origin trusts no host";
}

// Pairs a timestamp text with whether it must be accepted.
struct TimeCase {
  const char* text;
  bool valid;
};

// Leap days follow the Gregorian rules: 2024 and 2000 are accepted, while 1900 (divisible by 100
// but not 400) is refused. Offsets may go up to 23:59 but must have a colon. A fraction needs at
// least one digit. The 'T' and 'Z' must be upper case. Months need two digits, and hour 24, minute
// 60 and second 60 are all refused.
const std::vector<TimeCase> kTimes = {TimeCase{"2025-03-01T12:00:00Z", true},
                                      TimeCase{"2025-03-01T12:00:00.5Z", true},
                                      TimeCase{"2025-03-01T12:00:00.123456789+02:00", true},
                                      TimeCase{"2025-03-01T23:59:59-23:59", true},
                                      TimeCase{"2024-02-29T00:00:00Z", true},
                                      TimeCase{"2000-02-29T00:00:00Z", true},
                                      TimeCase{"1900-02-29T00:00:00Z", false},
                                      TimeCase{"2025-04-31T00:00:00Z", false},
                                      TimeCase{"2025-00-10T00:00:00Z", false},
                                      TimeCase{"2025-01-00T00:00:00Z", false},
                                      TimeCase{"2025-03-01T24:00:00Z", false},
                                      TimeCase{"2025-03-01T12:60:00Z", false},
                                      TimeCase{"2025-03-01T12:00:60Z", false},
                                      TimeCase{"2025-03-01T12:00:00+24:00", false},
                                      TimeCase{"2025-03-01T12:00:00+02:60", false},
                                      TimeCase{"2025-03-01T12:00:00.Z", false},
                                      TimeCase{"2025-03-01 12:00:00Z", false},
                                      TimeCase{"2025-03-01t12:00:00z", false},
                                      TimeCase{"2025-03-01T12:00Z", false},
                                      TimeCase{"2025-03-01T12:00:00+0200", false},
                                      TimeCase{"2025-3-01T12:00:00Z", false},
                                      TimeCase{"", false}};

TEST(ReleaseTime, Judged) {
  // Each text is printed on a failure so the wrong entry in the table can be found.
  for (const TimeCase& c : kTimes) EXPECT_EQ(isRFC3339DateTime(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace talvo::install
