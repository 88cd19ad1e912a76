// Starting the external map editors for real: a stub editor package compiled
// here with javac, fake `java` programs for the version check, and the whole
// launch through the map-editor area with a scripted folder chooser.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/process.h"
#include "identity/session_state.h"
#include "support/map_editor_area.h"
#include "support/map_editor_java.h"
#include "support/map_editor_start.h"
#include "support/map_editors.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::support {
namespace {
namespace fs = std::filesystem;
using talvo::testing::readFile;
using talvo::testing::writeFile;

// The stub editor does what the file "stub-mode" in its folder says: "run"
// writes its pid to "editor.pid" and stays, "fail" exits with 3, anything
// else exits with 0. It first writes one line to standard error.
constexpr const char* kStubEditor = R"(package com.rspsi.world;
import java.nio.file.*;
public class WorldEditor {
  public static void main(String[] args) throws Exception {
    String mode = new String(Files.readAllBytes(Paths.get("stub-mode"))).trim();
    System.err.println("stub editor: " + mode);
    if (mode.equals("run")) {
      Files.write(Paths.get("editor.pid"), Long.toString(ProcessHandle.current().pid()).getBytes());
      Thread.sleep(600000);
    }
    System.exit(mode.equals("fail") ? 3 : 0);
  }
}
)";

void run(const std::vector<std::string>& argv) {
  auto ran = runProcess({.argv = argv, .deadline = std::chrono::seconds(90)});
  ASSERT_TRUE(ran.ok()) << ran.message();
  ASSERT_EQ(ran->exitStatus, 0) << argv[0] << ": " << ran->stdoutBytes << ran->stderrBytes;
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Waits for the condition, polling; false when `limit` passed first.
template <class Condition>
bool eventually(Condition done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A folder chooser that answers from a script and can hold the caller.
class ChooserContext : public talvo::testing::RecordingContext {
 public:
  std::optional<std::string> answer;
  std::promise<void> entered;
  std::shared_future<void> release;

  Result<std::optional<std::string>> chooseDirectoryDialog(const shell::DirectoryDialogOptions& options) override {
    ++asked;
    title = options.title;
    if (release.valid()) {
      entered.set_value();
      release.wait();
    }
    return answer;
  }
  int asked = 0;
  std::string title;
};

class MapEditorLaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stubs_ = new talvo::testing::TempHome();  // the stub package outlives each test's home
    fs::path src = stubs_->dir() / "src" / "com" / "rspsi" / "world" / "WorldEditor.java";
    writeFile(src, kStubEditor);
    fs::path package = stubs_->dir() / "talvo-map-editor-0.9";
    fs::create_directories(package / "lib");
    run({TALVO_JAVAC, "-d", (stubs_->dir() / "classes").string(), src.string()});
    run({TALVO_JAR, "cf", (package / "lib" / "WorldEditor-0.9.jar").string(), "-C",
         (stubs_->dir() / "classes").string(), "."});
    // TempHome points HOME at itself; each test's home takes over below.
  }
  static void TearDownTestSuite() {
    delete stubs_;
    stubs_ = nullptr;
  }
  static fs::path stubPackage() { return stubs_->dir() / "talvo-map-editor-0.9"; }

  void SetUp() override {
    ASSERT_NE(stubs_, nullptr);
    fs::remove(stubPackage() / "editor.pid");
    fs::create_directories(home.root());
  }
  void TearDown() override {
    if (pid_ > 0) endEditor();
  }

  void mode(const std::string& what) { writeFile(stubPackage() / "stub-mode", what); }

  // Waits for the running stub's pid, ends it and waits until its waiter has
  // reaped it.
  void endEditor() {
    if (pid_ <= 0) {
      ASSERT_TRUE(eventually([] { return fs::exists(stubPackage() / "editor.pid"); })) << "the editor never ran";
      pid_ = std::stoi(*readFile(stubPackage() / "editor.pid"));
      fs::remove(stubPackage() / "editor.pid");  // the next editor writes its own
    }
    ::kill(pid_, SIGKILL);
    EXPECT_TRUE(eventually([this] { return gone(pid_); })) << "the editor was not reaped";
    pid_ = 0;
  }

  // A fake `java` in `dir` that prints `version` and exits with `status`.
  static fs::path fakeJava(const fs::path& dir, const std::string& body) {
    fs::path java = dir / "java";
    writeFile(java, "#!/bin/sh\n" + body);
    fs::permissions(java, fs::perms::owner_all);
    return java;
  }

  talvo::testing::TempHome home;
  pid_t pid_ = 0;
  static talvo::testing::TempHome* stubs_;
};

talvo::testing::TempHome* MapEditorLaunchTest::stubs_ = nullptr;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(MapEditorLaunchTest, AnEditorThatRunsIsLeftRunningAndItsStandardErrorIsLogged) {
  mode("run");
  auto started = startMapEditor(*findMapEditor("talvo"), TALVO_JAVA, stubPackage(), home.root() / "map-editors.log");
  ASSERT_TRUE(started.ok()) << started.message();
  EXPECT_TRUE(*started);
  endEditor();
  EXPECT_NE(readFile(home.root() / "map-editors.log").value_or("").find("stub editor: run"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((home.root() / "map-editors.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(eventually([&] {
    return readFile(home.root() / "launcher.log").value_or("").find("Talvo Map Editor exited: signal: Killed") !=
           std::string::npos;
  })) << readFile(home.root() / "launcher.log").value_or("");
}

TEST_F(MapEditorLaunchTest, AnEditorThatEndsDuringStartupIsReported) {
  const std::string closed = "Talvo Map Editor closed during startup. See Talvo/map-editors.log for details";
  // The settle time is stretched so a slow JVM start can't outlast it.
  for (const char* how : {"fail", "quit"}) {
    SCOPED_TRACE(how);
    mode(how);
    auto started = startMapEditor(*findMapEditor("talvo"), TALVO_JAVA, stubPackage(), home.root() / "map-editors.log",
                                  std::chrono::seconds(60));
    EXPECT_EQ(started.message(), closed);
    EXPECT_NE(readFile(home.root() / "map-editors.log").value_or("").find(std::string("stub editor: ") + how),
              std::string::npos);
  }
  std::string log = readFile(home.root() / "launcher.log").value_or("");
  EXPECT_NE(log.find("Talvo Map Editor exited: exit status 3"), std::string::npos) << log;
  EXPECT_EQ(log.find("exit status 0"), std::string::npos) << "a clean exit is no error: " << log;

  auto missing =
      startMapEditor(*findMapEditor("talvo"), home.dir() / "no-java", stubPackage(), home.root() / "map-editors.log");
  EXPECT_EQ(missing.message().rfind("start Talvo Map Editor: ", 0), 0u) << missing.message();
}

TEST_F(MapEditorLaunchTest, JavaIsChosenByVersionInOrder) {
  fs::path privateDir = home.dir() / "private", homeDir = home.dir() / "jdk" / "bin", pathDir = home.dir() / "path";
  for (const fs::path& dir : {privateDir, homeDir, pathDir}) fs::create_directories(dir);
  auto says = [](const std::string& version, int status) {
    return "echo 'openjdk version \"" + version + "\" 2024-01-16' >&2\nexit " + std::to_string(status) + "\n";
  };
  fs::path privateJava = privateDir / "java";
  ScopedEnv path("PATH", pathDir.string());
  const std::string refused =
      "map editors require Java 17 or newer. Install Java 21 or restart Talvo Launcher to repair its Java runtime";
  struct Case {
    std::string what;
    std::optional<std::string> privateBody, javaHome, homeBody, pathBody;
    std::string chosen;  // empty: refused
  };
  for (const Case& c : {
           Case{"private first", says("21.0.2", 0), homeDir.parent_path().string(), says("17", 0), says("21", 0),
                privateJava.string()},
           Case{"private too old, JAVA_HOME next", says("11.0.2", 0), homeDir.parent_path().string(), says("17", 0),
                says("21", 0), (homeDir / "java").string()},
           Case{"relative JAVA_HOME ignored", says("11", 0), "jdk", says("17", 0), says("21", 0),
                (pathDir / "java").string()},
           Case{"a failing -version is not used", says("21", 1), std::nullopt, std::nullopt, says("22", 0),
                (pathDir / "java").string()},
           Case{"only Java 11 on the path", std::nullopt, std::nullopt, std::nullopt, says("11.0.22", 0), ""},
       }) {
    SCOPED_TRACE(c.what);
    for (const fs::path& dir : {privateDir, homeDir, pathDir}) fs::remove(dir / "java");
    if (c.privateBody) fakeJava(privateDir, *c.privateBody);
    if (c.homeBody) fakeJava(homeDir, *c.homeBody);
    if (c.pathBody) fakeJava(pathDir, *c.pathBody);
    ScopedEnv javaHome("JAVA_HOME", c.javaHome);
    auto java = findMapEditorJava(privateJava);
    if (c.chosen.empty()) {
      EXPECT_EQ(java.message(), refused);
    } else {
      ASSERT_TRUE(java.ok()) << java.message();
      EXPECT_EQ(java->string(), c.chosen);
    }
  }
}

TEST_F(MapEditorLaunchTest, AHungVersionCheckIsKilledAndReaped) {
  fs::path pathDir = home.dir() / "path";
  fs::create_directories(pathDir);
  // exec keeps the pid: the process the launcher started is the one that hangs.
  fakeJava(pathDir, "echo $$ > '" + (home.dir() / "java.pid").string() + "'\nexec /bin/sleep 120\n");
  ScopedEnv path("PATH", pathDir.string());
  ScopedEnv javaHome("JAVA_HOME", std::nullopt);
  auto began = std::chrono::steady_clock::now();
  auto java = findMapEditorJava(home.dir() / "none" / "java");
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_FALSE(java.ok());
  EXPECT_LT(took, std::chrono::seconds(60)) << "the check waited for the hung java";
  auto pidText = readFile(home.dir() / "java.pid");
  ASSERT_TRUE(pidText.has_value()) << "the fake java never ran";
  pid_t hung = std::stoi(*pidText);
  EXPECT_TRUE(gone(hung)) << "the hung java is still there (running or a zombie)";
}

class MapEditorAreaTest : public MapEditorLaunchTest {
 protected:
  void signIn(std::vector<std::string> permissions, bool active = true) {
    identity::User user;
    user.ID = 1002;
    user.Active = active;
    user.Permissions = std::move(permissions);
    session.signIn({"token-1", user, std::nullopt, std::nullopt, std::nullopt});
  }
  fs::path remembered() const { return home.root() / "map-editor-folder"; }

  talvo::testing::FakeTokenStore tokenItem;
  talvo::testing::FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  identity::SessionState session{config};
  ChooserContext context;
  MapEditorArea area{session, [this] { return &context; }, home.root(), TALVO_JAVA};
};

TEST_F(MapEditorAreaTest, AccessNeedsAnActiveUserWithGameDataRights) {
  const std::string refused = "sign in with Game Data Tools access to open an editor";
  EXPECT_EQ(area.LaunchMapEditor("rspsi").message(), refused) << "signed out";
  signIn({"game.command.kick", "view-admin"});
  EXPECT_EQ(area.LaunchMapEditor("rspsi").message(), refused);
  signIn({"game.devtools"}, false);
  EXPECT_EQ(area.LaunchMapEditor("talvo").message(), refused) << "inactive";
  EXPECT_EQ(area.LaunchMapEditor("worldedit").message(), "unknown map editor");
  EXPECT_EQ(context.asked, 0);
}

TEST_F(MapEditorAreaTest, TheChosenFolderIsRememberedOnlyOnceItPassed) {
  signIn({"game.cachemanager"});
  mode("run");
  // A relative remembered folder goes straight to the chooser.
  writeFile(remembered(), "relative/folder");
  context.answer = std::nullopt;
  auto cancelled = area.LaunchMapEditor("talvo");
  ASSERT_TRUE(cancelled.ok()) << cancelled.message();
  EXPECT_FALSE(*cancelled);
  EXPECT_EQ(context.title, "Choose the extracted editor folder containing lib");

  context.answer = (home.dir()).string();
  EXPECT_EQ(area.LaunchMapEditor("talvo").message(), "choose the extracted Talvo Map Editor folder containing lib");
  EXPECT_EQ(readFile(remembered()), "relative/folder") << "a refused folder was remembered";

  // The download folder holding the one extracted package folder.
  context.answer = stubPackage().parent_path().string();
  auto launched = area.LaunchMapEditor("talvo");
  ASSERT_TRUE(launched.ok()) << launched.message();
  EXPECT_TRUE(*launched);
  EXPECT_EQ(readFile(remembered()), stubPackage().string());
  endEditor();

  // The next launch takes the remembered folder without asking; the RSPSi
  // editor finds no JAR of its own there.
  int asked = context.asked;
  context.answer = std::nullopt;
  EXPECT_TRUE(*area.LaunchMapEditor("talvo"));
  EXPECT_EQ(context.asked, asked);
  endEditor();
  EXPECT_FALSE(*area.LaunchMapEditor("rspsi"));
  EXPECT_EQ(context.asked, asked + 1);
}

TEST_F(MapEditorAreaTest, ASecondClickWhileOneOpensIsRefused) {
  signIn({"game.devtools"});
  std::promise<void> release;
  context.release = release.get_future().share();
  std::future<void> entered = context.entered.get_future();
  auto first = std::async(std::launch::async, [this] { return area.LaunchMapEditor("rspsi"); });
  entered.wait();
  EXPECT_EQ(area.LaunchMapEditor("talvo").message(), "a map editor is already opening");
  release.set_value();
  auto answer = first.get();
  ASSERT_TRUE(answer.ok()) << answer.message();
  EXPECT_FALSE(*answer) << "the chooser was cancelled";
  context.release = {};
  // The lock went with the first launch.
  EXPECT_FALSE(*area.LaunchMapEditor("talvo"));
}

}  // namespace
}  // namespace talvo::support
