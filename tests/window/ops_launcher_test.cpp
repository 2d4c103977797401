// The opener through this platform's launcher, against a fixture desktop:
// XDG folders whose mimeapps.list names a recorder for every kind of
// target, so the test sees what would have opened and nothing opens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../unit/ops_command_harness.h"
#include "core/ops/opener/opener_group.h"
#include "platform/launcher_gio.h"

namespace tessery {
namespace {

namespace stdfs = std::filesystem;
using testing::failure_text;
using testing::run_json;

// Set once by set_up_fixture_desktop before any test runs and removed again at the end of main;
// every path the tests build or compare sits under this canonical folder.
std::string fixture_root;

// The same path is exported as TESSERY_OPENER_RECORD, so this is the file the tests read back to
// see what would have been opened.
std::string record_path() { return fixture_root + "/record"; }

// Reads the file afresh on each call; if it doesn't exist yet, the stream fails, the loop never
// runs, and the result is empty.
std::vector<std::string> recorded_lines() {
  std::ifstream in(record_path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits, with a time-out, for the recorder to have written `count` lines.
std::vector<std::string> wait_for_lines(std::size_t count) {
  // Polls every 50 ms for up to 15 seconds and returns as soon as `count` lines exist. On time-out
  // it returns whatever is there, so the caller's size check fails with a report instead of
  // hanging.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (recorded_lines().size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return recorded_lines();
}

// A URL pattern with its app field Absent and an empty last member, in the form the scope lists
// expect.
OpenerScopeEntry url_entry(const char* pattern) {
  return {OpenerScopeEntry::Kind::Url, pattern, OpenerScopeEntry::App::Absent, {}};
}

class DesktopOpener : public ::testing::Test {
 protected:
  // Each test gets a new group. Deleting the record first keeps an earlier test's launches from
  // being counted.
  DesktopOpener() {
    stdfs::remove(record_path());
    OpenerGroup::Settings settings;
    settings.launcher = platform::make_gio_launcher();
    // Admits only the mailto, tel, http and https patterns, with an empty second list.
    settings.global_scope = [](const CommandCall&) -> Result<OpenerScopeLists> {
      return OpenerScopeLists{{url_entry("mailto:*"), url_entry("tel:*"), url_entry("http://*"),
                               url_entry("https://*")},
                              {}};
    };
    // Adds a "**" path pattern only for open_path; every other command gets empty lists, so it
    // falls back on the global scope alone.
    settings.command_scope = [](const CommandCall& call) -> Result<OpenerScopeLists> {
      if (call.message.command != "open_path") return OpenerScopeLists{};
      return OpenerScopeLists{
          {{OpenerScopeEntry::Kind::Path, "**", OpenerScopeEntry::App::Absent, {}}}, {}};
    };
    group_ = std::make_unique<OpenerGroup>(std::move(settings));
  }
  std::unique_ptr<OpenerGroup> group_;
};

TEST_F(DesktopOpener, AdmittedUrlsReachTheDefaultHandlerAndRefusedOnesDoNot) {
  EXPECT_EQ(failure_text(run_json(*group_, "open_url", {{"url", "HTTPS://example.com/"}})),
            "Not allowed to open url HTTPS://example.com/");
  EXPECT_EQ(failure_text(run_json(*group_, "open_url", {{"url", "file:///etc/passwd"}})),
            "Not allowed to open url file:///etc/passwd");
  auto answer = run_json(*group_, "open_url", {{"url", "https://example.com/a?b=c#d"}});
  EXPECT_EQ(answer.data, "null") << failure_text(answer);
  answer = run_json(*group_, "open_url", {{"url", "mailto:someone@example.com"}});
  EXPECT_EQ(answer.data, "null") << failure_text(answer);
  auto lines = wait_for_lines(2);
  // Sorted so the check doesn't depend on the order in which the two launches reach the record.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"https://example.com/a?b=c#d",
                                             "mailto:someone@example.com"}));
}

// The space in the file name checks that the path reaches the handler as a single argument.
TEST_F(DesktopOpener, PathsOpenWithTheirHandler) {
  const std::string file = fixture_root + "/a note.txt";
  std::ofstream(file) << "some text\n";
  auto answer = run_json(*group_, "open_path", {{"path", file}});
  EXPECT_EQ(answer.data, "null") << failure_text(answer);
  auto lines = wait_for_lines(1);
  ASSERT_EQ(lines.size(), 1u);
  // The handler takes local files by path.
  EXPECT_EQ(lines[0], file);
}

TEST_F(DesktopOpener, AFolderIsShownAndFallsBackToItsHandlerWithoutAFileManager) {
  const std::string folder = fixture_root + "/folder";
  stdfs::create_directories(folder);
  auto answer = run_json(*group_, "open_path", {{"path", folder}});
  EXPECT_EQ(answer.data, "null") << failure_text(answer);
  auto lines = wait_for_lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], folder);
}

// A path that doesn't exist fails with the system's message, suffixed with errno 2 in the "(os
// error N)" form.
TEST_F(DesktopOpener, AMissingPathAnswersWithTheSystemsError) {
  std::string text =
      failure_text(run_json(*group_, "open_path", {{"path", fixture_root + "/missing.txt"}}));
  EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
}

// The desktop of the fixture, before GLib reads any of it.
void set_up_fixture_desktop() {
  std::string pattern = (stdfs::temp_directory_path() / "tessery-opener-XXXXXX").string();
  // mkdtemp fills in the XXXXXX. canonical resolves any symlinks in the temp folder, so the paths
  // the tests compare match the ones the handler records.
  fixture_root = stdfs::canonical(mkdtemp(pattern.data())).string();
  const std::string source = std::string(TESSERY_SOURCE_DIR) + "/tests/fixtures/opener";
  stdfs::create_directories(fixture_root + "/data/applications");
  stdfs::create_directories(fixture_root + "/config");
  stdfs::create_directories(fixture_root + "/dirs");
  std::ifstream entry_in(source + "/tessery-recorder.desktop.in");
  std::stringstream entry;
  entry << entry_in.rdbuf();
  std::string text = entry.str();
  // Replaces the first placeholder; 10 is the length of "@RECORDER@".
  text.replace(text.find("@RECORDER@"), 10, source + "/record-arguments.sh");
  std::ofstream(fixture_root + "/data/applications/tessery-recorder.desktop") << text;
  stdfs::copy_file(source + "/mimeapps.list", fixture_root + "/config/mimeapps.list");
  // The four XDG variables point only into the fixture, so the recorder entry and the fixture's
  // mimeapps.list are the only handler data found. "dirs" stays empty.
  setenv("XDG_DATA_HOME", (fixture_root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fixture_root + "/config").c_str(), 1);
  setenv("XDG_DATA_DIRS", (fixture_root + "/dirs").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (fixture_root + "/dirs").c_str(), 1);
  // No file manager answers: folders take the fallback road.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fixture_root + "/no-bus").c_str(), 1);
  setenv("TESSERY_OPENER_RECORD", record_path().c_str(), 1);
  // Without a current desktop name, no desktop-named variant of the settings is chosen.
  unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
}  // namespace tessery

int main(int argc, char** argv) {
  // Runs before Google Test starts, so the environment is in place before any fixture creates the
  // launcher.
  tessery::set_up_fixture_desktop();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // The error_code overload keeps a cleanup failure from throwing, so the tests' result is
  // returned unchanged.
  std::error_code ignored;
  std::filesystem::remove_all(tessery::fixture_root, ignored);
  return result;
}
