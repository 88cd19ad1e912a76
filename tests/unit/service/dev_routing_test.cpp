// The development routing: connect-to entries and the extra CA, trusted
// together with the system's CAs.
#include "service/dev_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/app/temp_home.h"

namespace talvo::service {
namespace {

// Copies each node's text of a curl_slist into a vector, in list order.
std::vector<std::string> entries(curl_slist* list) {
  std::vector<std::string> out;
  for (; list != nullptr; list = list->next) out.emplace_back(list->data);
  return out;
}

TEST(DevelopmentRouting, SplitsConnectToEntries) {
  // Entries are split on commas, and the empty ones left by the doubled comma and the trailing
  // comma are dropped.
  DevelopmentRouting routing("api.talvo.test:443:127.0.0.1:8443,,talvo.test:443:127.0.0.1:8443,", "");
  EXPECT_EQ(entries(routing.connectTo()),
            (std::vector<std::string>{"api.talvo.test:443:127.0.0.1:8443", "talvo.test:443:127.0.0.1:8443"}));
  // With no entries connectTo gives null, and with no CA path the trust has neither a file nor a
  // bundle.
  DevelopmentRouting none("", "");
  EXPECT_EQ(none.connectTo(), nullptr);
  DevelopmentRouting::Trust trust = none.trust();
  EXPECT_TRUE(trust.caFile.empty());
  EXPECT_EQ(trust.bundle, nullptr);
}

TEST(DevelopmentRouting, TrustsTheExtraCaBesideTheDefaults) {
  testing::TempHome home;
  const std::string pem = "-----BEGIN CERTIFICATE-----\nextra\n-----END CERTIFICATE-----\n";
  // The PEM body is not a real certificate. Only where its text ends up is checked.
  testing::writeFile(home.dir() / "ca.crt", pem);
  DevelopmentRouting routing("", home.dir() / "ca.crt");
  DevelopmentRouting::Trust trust = routing.trust();
  // Two outcomes are accepted. Either a bundle of the default CAs followed by the extra PEM, with
  // no file, or, when no bundle is built, just the extra CA's path as the file.
  if (trust.bundle) {
    EXPECT_TRUE(trust.caFile.empty());
    ASSERT_GE(trust.bundle->size(), pem.size());
    EXPECT_EQ(trust.bundle->substr(trust.bundle->size() - pem.size()), pem) << "the extra CA ends the bundle";
    EXPECT_GT(trust.bundle->size(), pem.size()) << "the default bundle comes first";
  } else {
    EXPECT_EQ(trust.caFile, (home.dir() / "ca.crt").string()) << "the default directory keeps the system's CAs";
  }
}

}  // namespace
}  // namespace talvo::service
