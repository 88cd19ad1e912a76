// Dialogs answered from a queued file in a development build: the line
// format, and the headless context taking answers in order.
#include "shell/dialog_answers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_settings.h"
#include "shell/headless.h"

namespace talvo::shell {
namespace {

// Each case parses one answer line for an expected dialog kind. A message answer is checked
// against the dialog's buttons, and a cancelled message answers with the cancel button's label,
// "No" here.
TEST(DialogAnswerLine, Table) {
  MessageDialogOptions notice;
  notice.buttons = {"Got it"};
  notice.cancelButton = "Got it";
  MessageDialogOptions question;
  question.buttons = {"Yes", "No"};
  question.cancelButton = "No";
  MessageDialogOptions plain;  // one "OK" button
  struct Case {
    const char* name;
    std::string line;
    DialogKind kind;
    const MessageDialogOptions* message;
    std::string value;  // the answer, or the error text
    bool ok;
    bool cancelled;
  };
  // Errors state what went wrong: a button the dialog lacks, a line for another kind, a missing
  // path, or a line that is not a JSON object. A cancelled save has an empty value.
  const std::vector<Case> cases = {
      {"a button", R"({"dialog":"message","button":"Yes"})", DialogKind::Message, &question, "Yes", true, false},
      {"OK of a plain dialog", R"({"dialog":"message","button":"OK"})", DialogKind::Message, &plain, "OK", true, false},
      {"cancelled message", R"({"dialog":"message","cancel":true})", DialogKind::Message, &question, "No", true, true},
      {"a save path", R"({"dialog":"save","path":"/tmp/t.json"})", DialogKind::Save, nullptr, "/tmp/t.json", true,
       false},
      {"a folder", R"({"dialog":"folder","path":"/srv"})", DialogKind::Folder, nullptr, "/srv", true, false},
      {"cancelled save", R"({"dialog":"save","cancel":true})", DialogKind::Save, nullptr, "", true, true},
      {"an unknown button", R"({"dialog":"message","button":"Maybe"})", DialogKind::Message, &notice,
       "dialog answers: the dialog has no button \"Maybe\"", false, false},
      {"another kind", R"({"dialog":"save","path":"/x"})", DialogKind::Message, &notice,
       "dialog answers: expected a message answer, got save", false, false},
      {"no path", R"({"dialog":"open"})", DialogKind::Open, nullptr, "dialog answers: a open answer needs \"path\"",
       false, false},
      {"not JSON", "save /x", DialogKind::Save, nullptr, "dialog answers: a line is not a JSON object", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = parseDialogAnswer(c.line, c.kind, c.message);
    ASSERT_EQ(answer.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(answer.message(), c.value);
      continue;
    }
    EXPECT_EQ(answer->value, c.value);
    EXPECT_EQ(answer->cancelled, c.cancelled);
  }
}

TEST(DialogAnswers, HeadlessDialogsTakeQueuedAnswersInOrderAndAreLogged) {
  // The process id keeps concurrent runs of this test from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("talvo-dialogs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "answers";
  // The blank line between the two answers is not taken as an answer, so the save dialog still
  // receives the second line.
  std::ofstream(file) << R"({"dialog":"message","button":"Got it"})"
                      << "\n\n"
                      << R"({"dialog":"save","path":"/tmp/theme.json"})"
                      << "\n";
  ::setenv("TALVO_DEV_DIALOG_ANSWERS", file.c_str(), 1);

  HeadlessContext context([](const std::string&, const Json&) {});
  MessageDialogOptions notice;
  notice.title = "About device fingerprinting";
  notice.message = "text";
  notice.buttons = {"Got it"};
  notice.cancelButton = "(closed)";
  // Each dialog takes the next queued answer. The third finds the queue used up and gets its
  // cancel button's label.
  auto first = context.messageDialog(notice);
  auto second = context.saveFileDialog(SaveDialogOptions{"Export theme", "", "", {}});
  auto third = context.messageDialog(notice);  // the queue is used up: cancelled as always
  ::unsetenv("TALVO_DEV_DIALOG_ANSWERS");

  // Only development builds read the queue. Each dialog shown, answered or not, adds one JSON line
  // with its kind, title and message to the answers file's path plus ".log".
  if constexpr (build::kDevelopmentBuild) {
    ASSERT_TRUE(first.ok()) << first.message();
    EXPECT_EQ(*first, "Got it");
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_EQ(*second, std::optional<std::string>("/tmp/theme.json"));
    EXPECT_EQ(*third, "(closed)");
    std::ifstream log(file.string() + ".log");
    std::vector<Json> shown;
    for (std::string line; std::getline(log, line);) shown.push_back(Json::parse(line));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (Json{{"dialog", "message"}, {"title", "About device fingerprinting"}, {"message", "text"}}));
    EXPECT_EQ(shown[1]["dialog"], "save");
  } else {
    // A release build treats every dialog as cancelled and writes no log.
    EXPECT_EQ(*first, "(closed)") << "a release build ignores queued answers";
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".log"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace talvo::shell
