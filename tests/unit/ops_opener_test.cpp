// The opener group with a fake desktop behind the launcher interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/ops/opener/opener_group.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::failure_text;
using testing::run_json;
using testing::TempRoot;
using testing::write_file;

// Records each call under a mutex, and calls() returns a copy taken under the same lock.
class FakeLauncher final : public Launcher {
 public:
  Result<void> open_uri(const std::string& uri) override {
    record("open " + uri);
    // A non-empty open_error makes open_uri fail with exactly that text.
    if (!open_error.empty()) return make_error(open_error);
    return {};
  }
  Result<void> show_folder(const std::string& folder) override {
    record("show " + folder);
    // refuse_folders makes both folder calls fail, so tests can reach the fallback to opening.
    if (refuse_folders) return make_error("no file manager (os error 2)");
    return {};
  }
  Result<void> show_items(const std::string& folder,
                          const std::vector<std::string>& paths) override {
    // Recorded as "select <folder>: <path> <path>", in the order given.
    std::string line = "select " + folder + ":";
    for (const auto& p : paths) line += " " + p;
    record(line);
    if (refuse_folders) return make_error("no file manager (os error 2)");
    return {};
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::string open_error;
  bool refuse_folders = false;

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// App::Absent builds an entry that names no program.
OpenerScopeEntry url_entry(const char* pattern) {
  return {OpenerScopeEntry::Kind::Url, pattern, OpenerScopeEntry::App::Absent, {}};
}
OpenerScopeEntry path_entry(std::string pattern) {
  return {OpenerScopeEntry::Kind::Path, std::move(pattern), OpenerScopeEntry::App::Absent, {}};
}

class OpenerTest : public ::testing::Test {
 protected:
  OpenerTest() {
    OpenerGroup::Settings settings;
    settings.launcher = launcher_;
    // The program's scopes: the four URL prefixes for the whole group, and
    // every path for open_path.
    settings.global_scope = [](const CommandCall&) -> Result<OpenerScopeLists> {
      return OpenerScopeLists{{url_entry("mailto:*"), url_entry("tel:*"), url_entry("http://*"),
                               url_entry("https://*")},
                              {}};
    };
    // Paths are admitted only for open_path; every other command gets empty lists.
    settings.command_scope = [this](const CommandCall& call) -> Result<OpenerScopeLists> {
      if (call.message.command != "open_path") return OpenerScopeLists{};
      return path_scope_;
    };
    group_ = std::make_unique<OpenerGroup>(std::move(settings));
  }

  std::shared_ptr<FakeLauncher> launcher_ = std::make_shared<FakeLauncher>();
  // Admits every path until a test replaces it.
  OpenerScopeLists path_scope_{{path_entry("**")}, {}};
  std::unique_ptr<OpenerGroup> group_;
  TempRoot root_;
};

TEST_F(OpenerTest, OpensOnlyUrlsThatBeginWithTheAdmittedPrefixes) {
  struct Case {
    const char* url;
    bool opens;
  };
  // Prefixes must match case and position, so uppercase, a leading space and a missing slash fail;
  // a backslash may stand where the pattern has a slash, but one backslash alone is still one
  // character short.
  for (Case c : {Case{"https://example.com/a?b=c#d", true}, Case{"http://example.com", true},
                 Case{"mailto:someone@example.com", true}, Case{"tel:+123", true},
                 Case{"HTTPS://example.com", false}, Case{" https://example.com", false},
                 Case{"file:///etc/passwd", false}, Case{"ftp://example.com", false},
                 Case{"javascript:alert(1)", false}, Case{"https:/example.com", false},
                 // A "/" of the pattern also stands for a "\" of the text.
                 Case{"https:\\\\example.com", true}, Case{"https:/\\example.com", true},
                 Case{"https:\\example.com", false}}) {
    SCOPED_TRACE(c.url);
    auto answer = run_json(*group_, "open_url", {{"url", c.url}});
    if (c.opens) {
      EXPECT_EQ(answer.data, "null") << failure_text(answer);
    } else {
      EXPECT_EQ(failure_text(answer), std::string("Not allowed to open url ") + c.url);
    }
  }
  // Refused URLs never reach the launcher, and the admitted ones arrive in order.
  EXPECT_EQ(launcher_->calls(),
            (std::vector<std::string>{"open https://example.com/a?b=c#d", "open http://example.com",
                                      "open mailto:someone@example.com", "open tel:+123",
                                      "open https:\\\\example.com", "open https:/\\example.com"}));
}

TEST_F(OpenerTest, RefusesEveryCallThatNamesAProgram) {
  // An empty "with" is refused too: naming a program at all is enough.
  for (const char* with : {"firefox", "inAppBrowser", ""}) {
    SCOPED_TRACE(with);
    EXPECT_EQ(failure_text(run_json(*group_, "open_url", {{"url", "https://x"}, {"with", with}})),
              std::string("Not allowed to open url https://x with ") + with);
    EXPECT_EQ(failure_text(run_json(*group_, "open_path", {{"path", "/tmp"}, {"with", with}})),
              std::string("Not allowed to open path /tmp with ") + with);
  }
  EXPECT_TRUE(launcher_->calls().empty());
}

TEST_F(OpenerTest, ArgumentsOfTheWrongShapeAreArgumentErrors) {
  EXPECT_EQ(failure_text(run_json(*group_, "open_url", Json::object())),
            "invalid args `url` for command `open_url`: command open_url missing required key url");
  EXPECT_EQ(failure_text(run_json(*group_, "open_path", {{"path", 1}})),
            "invalid args `path` for command `open_path`: invalid type: integer `1`, expected a "
            "string");
  EXPECT_EQ(failure_text(run_json(*group_, "open_url", {{"url", "https://x"}, {"with", 2}})),
            "invalid args `with` for command `open_url`: invalid type: integer `2`, expected a "
            "string");
}

TEST_F(OpenerTest, ShowsFoldersAndOpensEverythingElseWithItsHandler) {
  std::filesystem::create_directories(root_.path() + "/folder");
  write_file(root_.path() + "/a note.txt", "x");
  const std::filesystem::path before = std::filesystem::current_path();
  // Relative paths then resolve inside the temp root.
  std::filesystem::current_path(root_.path());

  for (const char* path : {"folder", "a note.txt", "missing.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(run_json(*group_, "open_path", {{"path", path}}).data, "null");
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(launcher_->calls(), (std::vector<std::string>{
                                    "show " + root_.path() + "/folder",
                                    "open file://" + root_.path() + "/a%20note.txt",
                                    "open file://" + root_.path() + "/missing.txt",
                                }));
}

TEST_F(OpenerTest, TheHandlersFailureIsTheAnswer) {
  launcher_->open_error = "No such file or directory (os error 2)";
  EXPECT_EQ(failure_text(run_json(*group_, "open_path", {{"path", root_.path() + "/none"}})),
            "No such file or directory (os error 2)");
}

TEST_F(OpenerTest, AFolderTheFileManagerRefusesOpensWithItsHandler) {
  launcher_->refuse_folders = true;
  // A refused show is not an error: the folder is then opened as a file URI.
  EXPECT_EQ(run_json(*group_, "open_path", {{"path", root_.path()}}).data, "null");
  EXPECT_EQ(launcher_->calls(),
            (std::vector<std::string>{"show " + root_.path(), "open file://" + root_.path()}));
}

TEST_F(OpenerTest, PathScopeRefusesDeniedAndUnlistedPaths) {
  // The denied list wins: /ok/no/x matches both lists and is refused, and /elsewhere matches
  // neither.
  path_scope_ = {{path_entry(root_.path() + "/ok/**")}, {path_entry(root_.path() + "/ok/no/*")}};
  for (const char* path : {"/ok/no/x", "/elsewhere"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failure_text(run_json(*group_, "open_path", {{"path", root_.path() + path}})),
              "Not allowed to open path " + root_.path() + path);
  }
  EXPECT_EQ(run_json(*group_, "open_path", {{"path", root_.path() + "/ok/yes"}}).data, "null");
  // "[" is no valid glob, and rfind at position 0 checks the text only as a prefix.
  path_scope_ = {{path_entry("[")}, {}};
  EXPECT_EQ(failure_text(run_json(*group_, "open_path", {{"path", "/x"}}))
                .rfind("invalid glob pattern: ", 0),
            0u);
}

TEST_F(OpenerTest, RevealsItemsFolderByFolder) {
  std::filesystem::create_directories(root_.path() + "/a");
  // An empty list is answered with null and reaches no launcher call.
  EXPECT_EQ(run_json(*group_, "reveal_item_in_dir", {{"paths", Json::array()}}).data, "null");
  EXPECT_EQ(
      run_json(*group_, "reveal_item_in_dir",
               {{"paths", {root_.path() + "/a/1", root_.path() + "/b", root_.path() + "/a/2"}}})
          .data,
      "null");
  // Paths are grouped by parent folder in the order parents first appear, keeping each path's
  // order within its group.
  EXPECT_EQ(launcher_->calls(),
            (std::vector<std::string>{
                "select " + root_.path() + "/a: " + root_.path() + "/a/1 " + root_.path() + "/a/2",
                "select " + root_.path() + ": " + root_.path() + "/b"}));

  EXPECT_EQ(failure_text(run_json(*group_, "reveal_item_in_dir", {{"paths", {"/"}}})),
            "Path doesn't have a parent: /");
  // A parent folder that does not exist fails with this text.
  EXPECT_EQ(failure_text(
                run_json(*group_, "reveal_item_in_dir", {{"paths", {root_.path() + "/none/x"}}})),
            "Failed to convert path '" + root_.path() + "/none' to ITEMIDLIST");
}

}  // namespace
}  // namespace tessery
