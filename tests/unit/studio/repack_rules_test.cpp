// The pure rules of the cache build: which request each action names, what the
// page's body must be, and what a status answer must say before a build may be
// downloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/repack_action.h"
#include "studio/repack_download.h"

namespace talvo::studio {
namespace {

// A 32-character lowercase hex build id. The refused ids below vary it by length, case or path
// text.
const std::string kRepackId = "0123456789abcdef0123456789abcdef";

TEST(RepackEndpoint, EveryOperationNamesItsMethodAndUrl) {
  struct Case {
    std::string operation, id, method, suffix;
  };
  // Only status, delete and abort-import put the id into the URL, and start ignores the id it is
  // given. abort-import goes under /raw rather than under the build's own path.
  const std::vector<Case> cases = {
      {"list", "", "GET", ""},
      {"start", "ignored", "POST", ""},
      {"status", kRepackId, "GET", "/" + kRepackId},
      {"delete", kRepackId, "DELETE", "/" + kRepackId},
      {"clear-import", "", "DELETE", "/raw"},
      {"begin-import", "", "POST", "/begin-import"},
      {"import-files", "", "POST", "/import-files"},
      {"finish-import", "", "POST", "/finish-import"},
      {"abort-import", kRepackId, "DELETE", "/raw/" + kRepackId},
  };
  for (const Case& c : cases) {
    Result<RepackEndpoint> endpoint = repackEndpoint(c.operation, c.id);
    ASSERT_TRUE(endpoint.ok()) << c.operation;
    EXPECT_EQ(endpoint->method, c.method) << c.operation;
    EXPECT_EQ(endpoint->url, repackBase() + c.suffix) << c.operation;
  }
  // Every URL above is built on this base, so only the suffixes differ.
  EXPECT_TRUE(repackBase().ends_with("/api/launcher/admin/cache/sprite-groups/repack"));
}

TEST(RepackEndpoint, IdsAndUnknownOperationsAreRefused) {
  for (const char* op : {"status", "delete", "abort-import"}) {
    // An empty id, 31 or 33 characters, upper case, and a text with path separators are each
    // refused.
    for (std::string id :
         {std::string(), kRepackId.substr(1), kRepackId + "0", std::string("0123456789ABCDEF0123456789abcdef"),
          std::string("../../../../x/0123456789abcdef0")}) {
      EXPECT_EQ(repackEndpoint(op, id).message(), "invalid cache build identifier") << op << " " << id;
    }
  }
  // Operation names match exactly: download is not one, and List fails on its case.
  EXPECT_EQ(repackEndpoint("download", kRepackId).message(), "unsupported cache repack operation");
  EXPECT_EQ(repackEndpoint("List", "").message(), "unsupported cache repack operation");
}

TEST(RepackAction, ChecksTheBodyBeforeSending) {
  int sent = 0;
  RepackSend send = [&](const std::string&, const std::string&, std::string) -> Result<OrderedJson> {
    ++sent;
    return OrderedJson{{"ok", true}};
  };
  // The body must parse as a JSON object, so an array, empty text and broken JSON all fail. send
  // is never called for any refused request.
  EXPECT_EQ(repackAction(send, "list", "", "[]").message(), "invalid cache repack request");
  EXPECT_EQ(repackAction(send, "list", "", "").message(), "invalid cache repack request");
  EXPECT_EQ(repackAction(send, "list", "", "{").message(), "invalid cache repack request");
  // The wrapper adds 10 characters, so big is 10 bytes over kRepackBodyLimit. exact, below, is the
  // limit to the byte and is sent.
  std::string big = R"({"pad":")" + std::string(kRepackBodyLimit, 'a') + "\"}";
  EXPECT_EQ(repackAction(send, "import-files", "", big).message(), "raw sprite batch exceeds 32 MiB");
  // The id is checked before sending too.
  EXPECT_EQ(repackAction(send, "status", "nope", "{}").message(), "invalid cache build identifier");
  EXPECT_EQ(sent, 0);
  std::string exact = R"({"pad":")" + std::string(kRepackBodyLimit - 10, 'a') + "\"}";
  ASSERT_EQ(exact.size(), static_cast<size_t>(kRepackBodyLimit));
  EXPECT_TRUE(repackAction(send, "import-files", "", exact).ok());
  EXPECT_EQ(sent, 1);
}

TEST(VerifiedBuild, OnlyACompleteVerifiedBuildWithDigestAndWholeLength) {
  const std::string sha(64, 'a');
  auto status = [&](OrderedJson changes) {
    // Each case starts from a status that passes every check and overrides one key, so it tests
    // one rule. A non-object argument leaves the base unchanged.
    OrderedJson base{{"status", "complete"}, {"verified", true}, {"sha256", sha}, {"bytes", 1024}};
    if (changes.is_object()) base.update(changes);
    return base;
  };
  Result<VerifiedBuild> ok = verifiedBuild(status({}));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->bytes, 1024);
  EXPECT_EQ(ok->sha256, sha);
  // 8589934592 bytes, written as a float, is accepted and equals kMaxCacheBuildBytes. One byte
  // more is refused in the table below.
  EXPECT_EQ(verifiedBuild(status({{"bytes", 8589934592.0}}))->bytes, kMaxCacheBuildBytes);

  struct Case {
    OrderedJson changes;
    std::string error;
  };
  const std::string unverified = "the full cache build has not passed verification";
  // verified must be the boolean true and status must be complete; the string true, running and
  // null all give one message. The digest must be 64 lowercase hex characters, and bytes a
  // positive whole number.
  const std::vector<Case> cases = {
      {{{"verified", "true"}}, unverified},
      {{{"status", "running"}}, unverified},
      {{{"verified", nullptr}}, unverified},
      {{{"sha256", std::string(64, 'A')}}, "cache build has no verified digest"},
      {{{"sha256", sha + "a"}}, "cache build has no verified digest"},
      {{{"sha256", 5}}, "cache build has no verified digest"},
      {{{"bytes", 1.5}}, "invalid cache build length"},
      {{{"bytes", 0}}, "invalid cache build length"},
      {{{"bytes", -3}}, "invalid cache build length"},
      {{{"bytes", "1024"}}, "invalid cache build length"},
      {{{"bytes", 8589934593.0}}, "invalid cache build length"},
  };
  for (const Case& c : cases) EXPECT_EQ(verifiedBuild(status(c.changes)).message(), c.error) << c.changes.dump();
  // An array status is refused with the verification message.
  EXPECT_EQ(verifiedBuild(OrderedJson::array()).message(), unverified);
}

}  // namespace
}  // namespace talvo::studio
