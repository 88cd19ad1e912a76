#include "shell/dev_web_routes.h"

#include <gtest/gtest.h>

namespace talvo::shell {
namespace {

TEST(DevWebRoutes, ReadsTheConnectToEntriesAndLooksUpHostAndPort) {
  // A trailing comma is allowed. Lookup ignores the host's case but needs an exact host and port,
  // so another port, another host or a host with an extra suffix has no route.
  auto routes = parseDevWebRoutes("api.talvo.test:443:127.0.0.1:8466,Talvo.Test:443:127.0.0.1:8467,");
  ASSERT_TRUE(routes.ok()) << routes.message();
  ASSERT_EQ(routes->size(), 2u);
  EXPECT_EQ(devWebRouteFor(*routes, "api.talvo.test", 443), 8466);
  EXPECT_EQ(devWebRouteFor(*routes, "TALVO.test", 443), 8467);
  EXPECT_EQ(devWebRouteFor(*routes, "talvo.test", 80), std::nullopt);
  EXPECT_EQ(devWebRouteFor(*routes, "evil.test", 443), std::nullopt);
  EXPECT_EQ(devWebRouteFor(*routes, "talvo.test.evil", 443), std::nullopt);
  EXPECT_TRUE(parseDevWebRoutes("")->empty());
}

TEST(DevWebRoutes, RefusesEntriesThatAreMalformedOrLeaveTheLoopbackInterface) {
  // Each bad entry follows a good one, and the whole list is refused with an error naming an
  // entry. The bad entries cover a non-loopback or named target, a missing or out-of-range port,
  // an extra field, a space, and a leading zero.
  for (const char* bad : {"talvo.test:443:10.0.0.1:8466", "talvo.test:443:localhost:8466", "talvo.test:443::8466",
                          "talvo.test:443:127.0.0.1", "talvo.test:443:127.0.0.1:0", "talvo.test:443:127.0.0.1:65536",
                          "talvo.test:x:127.0.0.1:8466", ":443:127.0.0.1:8466", "talvo.test:443:127.0.0.1:8466:1",
                          "tal vo.test:443:127.0.0.1:8466", "talvo.test:0443:127.0.0.1:8466"}) {
    auto routes = parseDevWebRoutes(std::string("api.talvo.test:443:127.0.0.1:8466,") + bad);
    ASSERT_FALSE(routes.ok()) << bad;
    EXPECT_TRUE(routes.message().starts_with("dev web routes: entry ")) << routes.message();
  }
}

}  // namespace
}  // namespace talvo::shell
