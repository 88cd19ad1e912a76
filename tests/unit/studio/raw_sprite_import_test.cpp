// The raw import protocol against a scripted stand-in for the services:
// begin, batches of at most 500 files or 24 MiB, finish with the ignored
// count, and an abort after any failure once the session began.
#include "studio/raw_sprite_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "studio/studio_requests.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::studio {
namespace {
namespace fs = std::filesystem;

// A 32-character lowercase hex id. Begin answers that change its length, case or type are refused
// below.
const std::string kId = "0123456789abcdef0123456789abcdef";

// One recorded request. The body is parsed back to JSON so tests compare structure, not text.
struct Sent {
  std::string operation;
  std::string id;
  Json body;
};

class RawSpriteImportTest : public ::testing::Test {
 protected:
  void put(const std::string& relative, const std::string& bytes) {
    fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Records every request; `answer` may refuse one.
  RepackSend send() {
    // Each call is recorded before fail_ is consulted, so a refused request still shows in
    // operations(). begin-import returns beginAnswer_, finish-import echoes the file count it was
    // sent, and every other operation gets an empty object.
    return [this](const std::string& operation, const std::string& id, std::string body) -> Result<OrderedJson> {
      sent_.push_back({operation, id, Json::parse(body)});
      if (fail_ && fail_(sent_.back())) return Error("services refused");
      if (operation == "begin-import") return beginAnswer_;
      if (operation == "finish-import") return OrderedJson{{"files", sent_.back().body["files"]}};
      return OrderedJson::object();
    };
  }

  // Each progress call is stored as a (done, total) pair and then handed to onProgress_, which
  // lets a test change files in the middle of an import.
  Result<OrderedJson> run() {
    return importRawSpriteFolder(folder_, send(), [this](int64_t done, int64_t total) {
      progress_.emplace_back(done, total);
      if (onProgress_) onProgress_(done);
    });
  }

  std::vector<std::string> operations() const {
    std::vector<std::string> names;
    for (const Sent& s : sent_) names.push_back(s.operation);
    return names;
  }

  testing::TempHome home_;
  fs::path folder_ = home_.dir() / "raw";
  std::vector<Sent> sent_;
  std::vector<std::pair<int64_t, int64_t>> progress_;
  // The default begin answer carries a valid id; tests replace it to check how bad ids are
  // handled.
  OrderedJson beginAnswer_{{"id", kId}};
  std::function<bool(const Sent&)> fail_;
  std::function<void(int64_t)> onProgress_;
};

// The 501 PNG files go in a batch of 500 and a batch of 1. readme.md is not uploaded and is
// counted as ignored.
TEST_F(RawSpriteImportTest, FiveHundredAndOneFilesGoInBatchesOfFiveHundredAndOne) {
  for (int i = 0; i < 501; ++i) {
    char name[32];
    // Zero-padding keeps numeric order under the walk's lexical sort, so s500.png comes last and
    // travels alone.
    std::snprintf(name, sizeof name, "s%03d.png", i);
    put(name, "png" + std::to_string(i));
  }
  put("readme.md", "x");
  Result<OrderedJson> finished = run();
  ASSERT_TRUE(finished.ok()) << finished.message();
  EXPECT_EQ(operations(), (std::vector<std::string>{"begin-import", "import-files", "import-files", "finish-import"}));
  EXPECT_EQ(sent_[1].body["id"], kId);
  EXPECT_EQ(sent_[1].body["files"].size(), 500u);
  EXPECT_EQ(sent_[2].body["files"].size(), 1u);
  EXPECT_EQ(sent_[1].body["files"][0], (Json{{"path", "s000.png"}, {"data", base64("png0")}}));
  EXPECT_EQ(sent_[2].body["files"][0], (Json{{"path", "s500.png"}, {"data", base64("png500")}}));
  // finish-import carries the begin id and the total file count, 501.
  EXPECT_EQ(sent_[3].body, (Json{{"id", kId}, {"files", 501}}));
  EXPECT_EQ((*finished)["ignored"], 1);
  // Progress is reported once per file, counting up from 1 to 501 against a fixed total.
  ASSERT_EQ(progress_.size(), 501u);
  EXPECT_EQ(progress_.front(), std::make_pair(int64_t{1}, int64_t{501}));
  EXPECT_EQ(progress_.back(), std::make_pair(int64_t{501}, int64_t{501}));
}

TEST_F(RawSpriteImportTest, ABatchClosesBeforeItWouldPassTwentyFourMebibytes) {
  // 9 MiB files encode to 12 MiB each: two fill a batch past its estimate
  // (path and 64 bytes each on top), so every file goes alone.
  const std::string nine(9 * 1024 * 1024, 'x');
  put("a.png", nine);
  put("b.png", nine);
  put("c.png", "small");
  ASSERT_TRUE(run().ok());
  // 9 MiB is 9437184 bytes, which encodes to 12582912 characters. a.png closes the first batch
  // alone because adding b.png would pass the limit, while the small c.png still fits beside b.png
  // in the second batch.
  ASSERT_EQ(operations(), (std::vector<std::string>{"begin-import", "import-files", "import-files", "finish-import"}));
  EXPECT_EQ(sent_[1].body["files"].size(), 1u);
  EXPECT_EQ(sent_[2].body["files"].size(), 2u);
  EXPECT_EQ(sent_[2].body["files"][1]["path"], "c.png");
}

TEST_F(RawSpriteImportTest, AnyFailureAfterBeginAbortsTheSession) {
  for (int i = 0; i < 501; ++i) put("f" + std::to_string(1000 + i) + ".png", "x");
  int batches = 0;
  // The counter refuses the second import-files call, which is the one holding the 501st file.
  fail_ = [&](const Sent& s) { return s.operation == "import-files" && ++batches == 2; };
  EXPECT_EQ(run().message(), "services refused");
  // After the failure no finish is sent. The abort carries the id from begin and an empty body.
  EXPECT_EQ(operations(), (std::vector<std::string>{"begin-import", "import-files", "import-files", "abort-import"}));
  EXPECT_EQ(sent_.back().id, kId);
  EXPECT_EQ(sent_.back().body, Json::object());

  // A refused finish is aborted too; a refused abort changes nothing.
  sent_.clear();
  // Here finish is refused and then the abort is refused too. The returned message is still the
  // first refusal, and the abort is still the last request.
  fail_ = [](const Sent& s) { return s.operation == "finish-import" || s.operation == "abort-import"; };
  EXPECT_EQ(run().message(), "services refused");
  EXPECT_EQ(operations().back(), "abort-import");
}

TEST_F(RawSpriteImportTest, AFileThatGrewDuringTheImportAbortsIt) {
  put("a.png", "one");
  put("b.png", "two");
  // b.png grows after the first file is read, so its own read fails before any batch is sent. That
  // leaves only begin and abort.
  onProgress_ = [&](int64_t done) {
    if (done == 1) put("b.png", "two and more");
  };
  EXPECT_EQ(run().message(), "raw sprite changed size during import");
  EXPECT_EQ(operations(), (std::vector<std::string>{"begin-import", "abort-import"}));
}

TEST_F(RawSpriteImportTest, ABeginWithoutAValidIdSendsNothingMore) {
  put("a.png", "x");
  // Each answer lacks a string id of 32 lowercase hex characters: upper case, a number, no key, an
  // array, and 33 characters.
  for (OrderedJson answer : {OrderedJson{{"id", "ABC"}}, OrderedJson{{"id", 5}}, OrderedJson::object(),
                             OrderedJson::array(), OrderedJson{{"id", kId + "0"}}}) {
    sent_.clear();
    beginAnswer_ = answer;
    EXPECT_EQ(run().message(), "invalid raw import response") << answer.dump();
    EXPECT_EQ(operations(), std::vector<std::string>{"begin-import"});
  }
  // Nothing to import: not even a begin.
  sent_.clear();
  // With nothing to import, the folder walk fails before begin-import, so there is no session that
  // would need an abort.
  fs::remove(folder_ / "a.png");
  put("notes.txt", "x");
  EXPECT_EQ(run().message(), "the folder contains no raw PNG sprites or indexed group sources");
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace talvo::studio
