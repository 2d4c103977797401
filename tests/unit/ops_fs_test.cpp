// The file operations on real folders below a private XDG root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/ops/fs/fs_group.h"
#include "forwarding_file_system.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::failure_text;
using testing::read_file;
using testing::run_json;
using testing::run_operation;
using testing::TempRoot;
using testing::write_file;
namespace stdfs = std::filesystem;

// Markers in the before and after maps. A before entry with kDir makes a folder and its parents
// rather than writing a file.
constexpr const char* kDir = "<dir>";
// Checked with symlink_status, so even a dangling link at the path counts as something.
constexpr const char* kNone = "<none>";

// One table row: the operation, its arguments, the expected answer, files made before and checked
// after, and the glob lists handed to the scope. By default everything is allowed and nothing is
// denied.
struct FsCase {
  const char* name;
  const char* operation;
  // JSON arguments; for write_text_file {"headers": {...}, "raw": text} or
  // {"headers": {...}, "json": value}. "{root}" and "{app}" are replaced.
  std::string args;
  // Answer: "=json" a JSON success, "#bytes" a raw success, "!text" a failure,
  // "^text" a failure that begins with the text.
  std::string expect;
  std::map<std::string, std::string> before = {};
  // Content afterwards; kDir a folder, kNone nothing.
  std::map<std::string, std::string> after = {};
  std::vector<std::string> allow = {"**"};
  std::vector<std::string> deny = {};
};

void PrintTo(const FsCase& c, std::ostream* os) { *os << c.name; }

class FsFixture : public ::testing::Test {
 protected:
  // Replaces every occurrence of each key, searching from the start after each replace. For
  // example, with root /t, "{app}/x" becomes the app folder under /t/data followed by "/x".
  std::string expand(std::string text) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{app}", app()},
                              std::pair<std::string, std::string>{"{root}", root_.path()}}) {
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
        text.replace(at, key.size(), value);
      }
    }
    return text;
  }
  // The cases expect base directory code 15 to resolve to this folder.
  std::string app() const { return root_.path() + "/data/com.orvik.velmora"; }

  // fs, when given, replaces the group's file system calls; the fake folder lookup below keeps
  // every home and XDG folder inside the temp root.
  FsGroup make_group(const std::vector<std::string>& allow, const std::vector<std::string>& deny,
                     FileSystem* fs = nullptr) {
    FsGroup::Settings settings;
    settings.fs = fs;
    std::map<std::string, std::string> env = {{"HOME", root_.path() + "/home"},
                                              {"XDG_DATA_HOME", root_.path() + "/data"},
                                              {"XDG_CONFIG_HOME", root_.path() + "/config"},
                                              {"XDG_CACHE_HOME", root_.path() + "/cache"}};
    settings.folders.identifier = "com.orvik.velmora";
    // Any variable not in env reads as unset, so folders that depend on other variables cannot be
    // resolved.
    settings.folders.getenv = [env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // Patterns are expanded once here, and every command receives the same lists whatever call it
    // comes from.
    PathScopeLists lists;
    for (const auto& p : allow) lists.allow.push_back({expand(p)});
    for (const auto& p : deny) lists.deny.push_back({expand(p)});
    settings.command_scope = [lists](const CommandCall&) -> Result<PathScopeLists> {
      return lists;
    };
    return FsGroup(std::move(settings));
  }

  TempRoot root_;
};

class FsOperations : public FsFixture, public ::testing::WithParamInterface<FsCase> {};

TEST_P(FsOperations, AnswersAndLeavesTheDiskAsExpected) {
  const FsCase& c = GetParam();
  // Files are written before the group is built, so folder lookups that read them, such as
  // user-dirs.dirs, see them.
  for (const auto& [path, content] : c.before) {
    if (content == kDir) {
      stdfs::create_directories(expand(path));
    } else {
      write_file(expand(path), content);
    }
  }
  FsGroup group = make_group(c.allow, c.deny);
  Json args = Json::parse(expand(c.args));
  CommandAnswer answer;
  // write_text_file takes its path and options as request headers and the content as the body,
  // either raw bytes or a JSON value. Every other operation gets its JSON arguments directly.
  if (std::string(c.operation) == "write_text_file") {
    HeaderList headers;
    for (auto& [name, value] : args["headers"].items()) headers.add(name, value.get<std::string>());
    CommandBody body = args.contains("raw")
                           ? CommandBody::from_bytes(args["raw"].get<std::string>())
                           : CommandBody::from_json(args["json"]);
    answer = run_operation(group, c.operation, std::move(body), std::move(headers));
  } else {
    answer = run_json(group, c.operation, args);
  }

  std::string expected = expand(c.expect);
  // expected is never empty here because every case has a prefix character; the '!' cases fall to
  // default and compare the whole failure text.
  switch (expected[0]) {
    case '=':
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::Json) << failure_text(answer);
      EXPECT_EQ(Json::parse(answer.data), Json::parse(expected.substr(1)));
      break;
    case '#':
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::Bytes) << failure_text(answer);
      EXPECT_EQ(answer.data, expected.substr(1));
      break;
    case '^':
      EXPECT_FALSE(answer.ok());
      // rfind starting at position 0 can only match at the very start, so this is a begins-with
      // test.
      EXPECT_EQ(failure_text(answer).rfind(expected.substr(1), 0), 0u) << failure_text(answer);
      break;
    default:
      EXPECT_FALSE(answer.ok());
      EXPECT_EQ(failure_text(answer), expected.substr(1));
  }
  for (const auto& [path, content] : c.after) {
    SCOPED_TRACE(path);
    std::string full = expand(path);
    if (content == kNone) {
      // symlink_status rather than exists, so a dangling link left behind would still fail the
      // check.
      EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(full)));
    } else if (content == kDir) {
      EXPECT_TRUE(stdfs::is_directory(full));
    } else {
      EXPECT_EQ(read_file(full), content);
    }
  }
}

const char* const kDotDot =
    "path is not safe: cannot traverse directory, rewrite the path without the use of `../`";
// Builds the '!'-prefixed argument error for a path containing a '..' component under the given
// command.
std::string dotdot_error(const char* command) {
  return std::string("!invalid args `path` for command `") + command + "`: " + kDotDot;
}
// Builds the '!'-prefixed error for a path with a NUL, which is refused before the system could
// cut the name at it.
std::string nul_error(const char* command) {
  return std::string("!invalid args `path` for command `") + command +
         "`: path must not contain a NUL character";
}
// The valid base directory codes as the argument error lists them; 0 and 24 fall just outside.
const std::string kCodes =
    "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";

// Path resolution through exists: relative paths join the base folder, while absolute ones ignore
// it. file URLs, bare or with localhost, are percent-decoded and their '..' folded; other hosts or
// schemes fail. A '..' component in a plain path is refused, but '...', 'a..b' and a backslash are
// ordinary name characters. baseDir must be a number within the listed codes. Some codes have no
// folder in this environment, and a user folder is found through user-dirs.dirs with $HOME
// expanded.
INSTANTIATE_TEST_SUITE_P(
    Exists, FsOperations,
    ::testing::Values(
        FsCase{"existing_folder",
               "exists",
               R"({"path": ".", "options": {"baseDir": 15}})",
               "=true",
               {{"{app}", kDir}}},
        FsCase{"missing_file",
               "exists",
               R"({"path": "app-data.json", "options": {"baseDir": 15}})",
               "=false",
               {{"{app}", kDir}}},
        FsCase{"below_missing_folder", "exists", R"({"path": "{root}/no/such/file"})", "=false"},
        FsCase{"null_options",
               "exists",
               R"({"path": "{root}/f", "options": null})",
               "=true",
               {{"{root}/f", "x"}}},
        FsCase{"absolute_path_ignores_base",
               "exists",
               R"({"path": "{root}/f", "options": {"baseDir": 15}})",
               "=true",
               {{"{root}/f", "x"}}},
        FsCase{"file_url_folds_dot_dot",
               "exists",
               R"({"path": "file://{root}/sub/../f"})",
               "=true",
               {{"{root}/f", "x"}}},
        FsCase{"localhost_url",
               "exists",
               R"({"path": "file://localhost{root}/f%20g"})",
               "=true",
               {{"{root}/f g", "x"}}},
        FsCase{"url_with_other_host", "exists", R"({"path": "file://server/share/x"})",
               "!URL is not a valid path"},
        FsCase{"web_url", "exists", R"({"path": "https://example.com/x"})",
               "!URL is not a valid path"},
        FsCase{"three_dots_and_inner_dots_are_names",
               "exists",
               R"({"path": "{root}/.../a..b"})",
               "=true",
               {{"{root}/.../a..b", "x"}}},
        FsCase{"backslash_is_part_of_a_name",
               "exists",
               R"({"path": "{root}/..\\x"})",
               "=true",
               {{"{root}/..\\x", "x"}}},
        FsCase{"leading_dot_dot", "exists", R"({"path": "../x"})", dotdot_error("exists")},
        FsCase{"inner_dot_dot", "exists", R"({"path": "a/../b"})", dotdot_error("exists")},
        FsCase{"dot_dot_alone", "exists", R"({"path": ".."})", dotdot_error("exists")},
        // The system would see "{root}/f" alone.
        FsCase{"nul_in_path",
               "exists",
               R"({"path": "{root}/f\u0000.txt"})",
               nul_error("exists"),
               {{"{root}/f", "x"}}},
        FsCase{"path_not_text", "exists", R"({"path": 5})",
               "!invalid args `path` for command `exists`: invalid type: integer `5`, expected a "
               "string"},
        FsCase{"path_missing", "exists", R"({})",
               "!invalid args `path` for command `exists`: command exists missing required key "
               "path"},
        FsCase{"base_dir_zero", "exists", R"({"path": "x", "options": {"baseDir": 0}})",
               "!invalid args `options` for command `exists`: invalid value: 0, expected one of: " +
                   kCodes},
        FsCase{
            "base_dir_24", "exists", R"({"path": "x", "options": {"baseDir": 24}})",
            "!invalid args `options` for command `exists`: invalid value: 24, expected one of: " +
                kCodes},
        FsCase{"base_dir_not_a_number", "exists", R"({"path": "x", "options": {"baseDir": "15"}})",
               "!invalid args `options` for command `exists`: invalid type: string \"15\", "
               "expected a base directory code"},
        FsCase{"runtime_folder_unknown", "exists", R"({"path": "x", "options": {"baseDir": 22}})",
               "!unknown path"},
        FsCase{"user_folder_unknown", "exists", R"({"path": "x", "options": {"baseDir": 1}})",
               "!unknown path"},
        FsCase{"user_folder_from_user_dirs",
               "exists",
               R"({"path": "song", "options": {"baseDir": 1}})",
               "=true",
               {{"{root}/config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"},
                {"{root}/home/Tunes/song", "x"}}},
        FsCase{"executable_folder_default",
               "exists",
               R"({"path": "tool", "options": {"baseDir": 19}})",
               "=true",
               {{"{root}/home/.local/bin/tool", "x"}}},
        FsCase{"app_log_folder",
               "exists",
               R"({"path": "a.log", "options": {"baseDir": 17}})",
               "=true",
               {{"{app}/logs/a.log", "x"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Recursive mkdir succeeds on an existing folder but fails on a file. One-level mkdir fails on an
// existing folder and on a missing parent, creating nothing. Error texts keep the path as joined
// ({app}/.), not normalised. mode must be a non-negative number and recursive a boolean. A NUL
// leaves no folder made at the part before it.
INSTANTIATE_TEST_SUITE_P(
    Mkdir, FsOperations,
    ::testing::Values(
        FsCase{"recursive_makes_parents",
               "mkdir",
               R"({"path": ".", "options": {"baseDir": 15, "recursive": true}})",
               "=null",
               {},
               {{"{app}", kDir}}},
        FsCase{"recursive_on_existing_folder",
               "mkdir",
               R"({"path": ".", "options": {"baseDir": 15, "recursive": true}})",
               "=null",
               {{"{app}", kDir}},
               {{"{app}", kDir}}},
        FsCase{"one_level_on_existing_folder",
               "mkdir",
               R"({"path": ".", "options": {"baseDir": 15}})",
               "!failed to create directory at path: {app}/. with error: File exists (os error "
               "17)",
               {{"{app}", kDir}}},
        FsCase{"one_level_missing_parent",
               "mkdir",
               R"({"path": "{root}/a/b"})",
               "!failed to create directory at path: {root}/a/b with error: No such file or "
               "directory (os error 2)",
               {},
               {{"{root}/a", kNone}}},
        FsCase{"recursive_over_a_file",
               "mkdir",
               R"({"path": "{root}/f", "options": {"recursive": true, "mode": 448}})",
               "!failed to create directory at path: {root}/f with error: File exists (os error "
               "17)",
               {{"{root}/f", "x"}},
               {{"{root}/f", "x"}}},
        FsCase{"nul_in_path",
               "mkdir",
               R"({"path": "{root}/d\u0000/sub", "options": {"recursive": true}})",
               nul_error("mkdir"),
               {},
               {{"{root}/d", kNone}}},
        FsCase{"mode_negative",
               "mkdir",
               R"({"path": "{root}/d", "options": {"mode": -1}})",
               "!invalid args `options` for command `mkdir`: invalid value: -1, expected a file "
               "mode",
               {},
               {{"{root}/d", kNone}}},
        FsCase{"recursive_not_boolean", "mkdir",
               R"({"path": "x", "options": {"recursive": "yes"}})",
               "!invalid args `options` for command `mkdir`: invalid type: string \"yes\", "
               "expected a boolean"}),
    [](const auto& info) { return std::string(info.param.name); });

// read_text_file returns the file's bytes unchanged as a raw answer, even when they are not UTF-8.
// A missing file fails at open, while a folder opens and then fails at read. read_dir answers JSON
// entries with type flags, and a trailing '..' is refused like any other.
INSTANTIATE_TEST_SUITE_P(
    Read, FsOperations,
    ::testing::Values(
        FsCase{"whole_file",
               "read_text_file",
               R"({"path": "app-data.json", "options": {"baseDir": 15}})",
               "#{\"a\": 1}\n",
               {{"{app}/app-data.json", "{\"a\": 1}\n"}}},
        FsCase{"empty_file", "read_text_file", R"({"path": "{root}/e"})", "#", {{"{root}/e", ""}}},
        FsCase{"not_utf8",
               "read_text_file",
               R"({"path": "{root}/b"})",
               "#\xff\xfe\x80x",
               {{"{root}/b", "\xff\xfe\x80x"}}},
        FsCase{"missing", "read_text_file", R"({"path": "{root}/none"})",
               "!failed to open file at path: {root}/none with error: No such file or directory "
               "(os error 2)"},
        FsCase{"a_folder",
               "read_text_file",
               R"({"path": "{root}/d"})",
               "!failed to read file as text at path: {root}/d with error: Is a directory (os "
               "error 21)",
               {{"{root}/d", kDir}}},
        FsCase{"read_file_bytes",
               "read_file",
               R"({"path": "{root}/b"})",
               "#\x01\x02",
               {{"{root}/b", "\x01\x02"}}},
        FsCase{"folder_entries",
               "read_dir",
               R"({"path": "{root}/d"})",
               R"(=[{"name": "f", "isDirectory": false, "isFile": true, "isSymlink": false}])",
               {{"{root}/d/f", "x"}}},
        FsCase{"read_dir_dot_dot", "read_dir", R"({"path": "{root}/d/.."})",
               dotdot_error("read_dir")}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain writes truncate, append adds to the end, createNew refuses an existing file and
// create:false refuses a missing one; refused writes leave the old content. A JSON array body
// becomes the bytes shown, and an object body is refused. The path header is percent-decoded and
// then refused if it is not UTF-8, holds a NUL, or has '..'. A wrong-typed option is ignored
// rather than failing, so that write truncates. A path outside the allow list is forbidden and
// nothing is created.
INSTANTIATE_TEST_SUITE_P(
    Write, FsOperations,
    ::testing::Values(
        FsCase{"replaces_longer_file",
               "write_text_file",
               R"({"headers": {"path": "app-data.json", "options": "{\"baseDir\":15}"},
                   "raw": "new"})",
               "=null",
               {{"{app}/app-data.json", "old and much longer"}},
               {{"{app}/app-data.json", "new"}}},
        FsCase{"creates_missing_file",
               "write_text_file",
               R"({"headers": {"path": "{root}/n.txt"}, "raw": "made"})",
               "=null",
               {},
               {{"{root}/n.txt", "made"}}},
        FsCase{"percent_encoded_path",
               "write_text_file",
               R"({"headers": {"path": "{root}/a%20b%C3%A9"}, "raw": "x"})",
               "=null",
               {},
               {{"{root}/a b\xc3\xa9", "x"}}},
        FsCase{"appends",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"append\":true}"}, "raw": "+2"})",
               "=null",
               {{"{root}/f", "1"}},
               {{"{root}/f", "1+2"}}},
        FsCase{"create_new_on_existing",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"createNew\":true}"},
                   "raw": "x"})",
               "!failed to open file at path: {root}/f with error: File exists (os error 17)",
               {{"{root}/f", "keep"}},
               {{"{root}/f", "keep"}}},
        FsCase{"create_new_on_missing",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"createNew\":true}"},
                   "raw": "x"})",
               "=null",
               {},
               {{"{root}/f", "x"}}},
        FsCase{"create_false_on_missing",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"create\":false}"}, "raw": "x"})",
               "!failed to open file at path: {root}/f with error: No such file or directory (os "
               "error 2)",
               {},
               {{"{root}/f", kNone}}},
        FsCase{"create_false_on_existing",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"create\":false}"}, "raw": "x"})",
               "=null",
               {{"{root}/f", "old"}},
               {{"{root}/f", "x"}}},
        FsCase{"json_array_body",
               "write_text_file",
               R"({"headers": {"path": "{root}/f"}, "json": [104, 105, 300, -1, "x", 1.5]})",
               "=null",
               {},
               {{"{root}/f", "hi,"}}},
        FsCase{"json_object_body",
               "write_text_file",
               R"({"headers": {"path": "{root}/f"}, "json": {"a": 1}})",
               "!unexpected invoke body",
               {{"{root}/f", "keep"}},
               {{"{root}/f", "keep"}}},
        FsCase{"missing_path_header", "write_text_file", R"({"headers": {}, "raw": "x"})",
               "!missing file path"},
        FsCase{"path_header_not_utf8", "write_text_file",
               R"({"headers": {"path": "{root}/%FF"}, "raw": "x"})", "!path is not a valid UTF-8"},
        FsCase{"nul_in_path_header",
               "write_text_file",
               R"({"headers": {"path": "{root}/f%00.txt"}, "raw": "x"})",
               "!path must not contain a NUL character",
               {},
               {{"{root}/f", kNone}},
               {"**"},
               {"{root}/f?.txt"}},
        FsCase{"path_header_dot_dot", "write_text_file",
               R"({"headers": {"path": "{root}/a/../f"}, "raw": "x"})", std::string("!") + kDotDot},
        FsCase{"options_header_wrong_type_ignored",
               "write_text_file",
               R"({"headers": {"path": "{root}/f", "options": "{\"append\":1,\"baseDir\":15}"},
                   "raw": "new"})",
               "=null",
               {{"{root}/f", "old"}},
               {{"{root}/f", "new"}}},
        FsCase{"forbidden",
               "write_text_file",
               R"({"headers": {"path": "{root}/f"}, "raw": "x"})",
               "!forbidden path: {root}/f",
               {},
               {{"{root}/f", kNone}},
               {"{root}/other/**"}}),
    [](const auto& info) { return std::string(info.param.name); });

// '*' admits one level and compares case, while '**' crosses levels and admits hidden names. A
// deny match wins over allow. $APPLOCALDATA expands to a folder and admits only inside it, and a
// variable with no folder admits nothing. A malformed pattern fails with text beginning "invalid
// glob pattern: ", and an empty allow list refuses everything. The "=false" answers show the path
// passed the scope even though nothing is there.
INSTANTIATE_TEST_SUITE_P(Scope, FsOperations,
                         ::testing::Values(FsCase{"star_admits_one_level",
                                                  "exists",
                                                  R"({"path": "{root}/data/a.txt"})",
                                                  "=false",
                                                  {},
                                                  {},
                                                  {"{root}/data/*"}},
                                           FsCase{"star_refuses_deeper",
                                                  "exists",
                                                  R"({"path": "{root}/data/sub/a.txt"})",
                                                  "!forbidden path: {root}/data/sub/a.txt",
                                                  {},
                                                  {},
                                                  {"{root}/data/*"}},
                                           FsCase{"star_compares_case",
                                                  "exists",
                                                  R"({"path": "{root}/DATA/a.txt"})",
                                                  "!forbidden path: {root}/DATA/a.txt",
                                                  {},
                                                  {},
                                                  {"{root}/data/*"}},
                                           FsCase{"double_star_admits_deeper",
                                                  "exists",
                                                  R"({"path": "{root}/data/sub/a.txt"})",
                                                  "=true",
                                                  {{"{root}/data/sub/a.txt", "x"}},
                                                  {},
                                                  {"{root}/data/**"}},
                                           FsCase{"double_star_admits_hidden",
                                                  "exists",
                                                  R"({"path": "{root}/.hidden/a"})",
                                                  "=false",
                                                  {},
                                                  {},
                                                  {"{root}/**"}},
                                           FsCase{"deny_wins",
                                                  "exists",
                                                  R"({"path": "{root}/secret/a"})",
                                                  "!forbidden path: {root}/secret/a",
                                                  {},
                                                  {},
                                                  {"**"},
                                                  {"{root}/secret/**"}},
                                           FsCase{"variable_resolves",
                                                  "exists",
                                                  R"({"path": "x", "options": {"baseDir": 15}})",
                                                  "=false",
                                                  {},
                                                  {},
                                                  {"$APPLOCALDATA/**"}},
                                           FsCase{"variable_stays_in_its_folder",
                                                  "exists",
                                                  R"({"path": "{root}/x"})",
                                                  "!forbidden path: {root}/x",
                                                  {},
                                                  {},
                                                  {"$APPLOCALDATA/**"}},
                                           FsCase{"unknown_variable_folder_grants_nothing",
                                                  "exists",
                                                  R"({"path": "{root}/x"})",
                                                  "!forbidden path: {root}/x",
                                                  {},
                                                  {},
                                                  {"$RUNTIME/**"}},
                                           FsCase{"invalid_pattern",
                                                  "exists",
                                                  R"({"path": "{root}/x"})",
                                                  "^invalid glob pattern: ",
                                                  {},
                                                  {},
                                                  {"a***"}},
                                           FsCase{"no_allow_entries",
                                                  "exists",
                                                  R"({"path": "{root}/x"})",
                                                  "!forbidden path: {root}/x",
                                                  {},
                                                  {},
                                                  {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// What exists and a read answer for names that are not plain files, and for
// failures a test cannot make as root (which looks into any folder).
class FsNotPlainFiles : public FsFixture {
 protected:
  std::string path(const char* name) const { return root_.path() + "/" + name; }
  // Allows every path, so only the file system's answer decides the outcome.
  CommandAnswer run(const char* operation, const std::string& target, FileSystem* fs = nullptr) {
    FsGroup group = make_group({"**"}, {}, fs);
    return run_json(group, operation, Json{{"path", target}});
  }
};

// Fails stat (and, when asked, lstat) of one path with an error number.
class FailingStat : public ForwardingFileSystem {
 public:
  FailingStat(std::string path, int stat_error, int lstat_error)
      : path_(std::move(path)), stat_error_(stat_error), lstat_error_(lstat_error) {}
  int stat(const std::string& path, struct stat* info) override {
    // Failure is reported as the negated error number; an error of zero passes the call on to the
    // real file system.
    if (path == path_ && stat_error_ != 0) return -stat_error_;
    return ForwardingFileSystem::stat(path, info);
  }
  int lstat(const std::string& path, struct stat* info) override {
    if (path == path_ && lstat_error_ != 0) return -lstat_error_;
    return ForwardingFileSystem::lstat(path, info);
  }

 private:
  std::string path_;
  int stat_error_;
  int lstat_error_;
};

TEST_F(FsNotPlainFiles, ALinkWhoseTargetIsMissingExistsAndCannotBeRead) {
  // The link's target does not exist yet, so only the link itself is on disk.
  stdfs::create_symlink(path("later.json"), path("app-data.json"));
  CommandAnswer there = run("exists", path("app-data.json"));
  // exists answers true because the link is there, even though its target is not.
  EXPECT_EQ(there.data, "true") << failure_text(there);
  EXPECT_EQ(failure_text(run("read_text_file", path("app-data.json"))),
            "failed to open file at path: " + path("app-data.json") +
                " with error: No such file or directory (os error 2)");

  write_file(path("later.json"), "{}");
  // Once the target exists, the same path reads through the link.
  EXPECT_EQ(run("read_text_file", path("app-data.json")).data, "{}");
}

// The error numbers stat and lstat return for the file, where 0 lets that call through.
struct StatFailure {
  const char* name;
  int stat_error;
  int lstat_error;
  // The answer: "=true", "=false" or the error's text.
  std::string expect;
};

class FsStatFailures : public FsNotPlainFiles, public ::testing::WithParamInterface<StatFailure> {};

TEST_P(FsStatFailures, OnlyANameThatIsNowhereIsNoFile) {
  const StatFailure& c = GetParam();
  // There for the calls that the fake lets through.
  write_file(path("f"), "x");
  FailingStat fs(path("f"), c.stat_error, c.lstat_error);
  CommandAnswer answer = run("exists", path("f"), &fs);
  // The '=' cases compare the JSON answer; the others compare the error text after the fixed
  // metadata prefix.
  if (c.expect[0] == '=') {
    EXPECT_EQ(answer.data, c.expect.substr(1)) << failure_text(answer);
  } else {
    EXPECT_EQ(failure_text(answer),
              "failed to get metadata of path: " + path("f") + " with error: " + c.expect);
  }
}

// In these cases exists answers false only when both stat and lstat report ENOENT. ENOENT from
// stat with lstat succeeding is a dangling link and answers true. Any other stat error, or an
// lstat error after stat's ENOENT, fails with that error's text and number.
INSTANTIATE_TEST_SUITE_P(
    Exists, FsStatFailures,
    ::testing::Values(
        StatFailure{"missing", ENOENT, ENOENT, "=false"},
        StatFailure{"dangling_link", ENOENT, 0, "=true"},
        StatFailure{"folder_not_searchable", EACCES, 0, "Permission denied (os error 13)"},
        StatFailure{"io_error", EIO, 0, "Input/output error (os error 5)"},
        StatFailure{"a_file_as_folder", ENOTDIR, 0, "Not a directory (os error 20)"},
        StatFailure{"link_not_searchable", ENOENT, EACCES, "Permission denied (os error 13)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FsNotPlainFiles, AFifoIsRefusedAtOnceWithoutAWriter) {
  // The FIFO takes the same name a data file would have, so only its type differs.
  ASSERT_EQ(mkfifo(path("app-data.json").c_str(), 0600), 0);
  // Without O_NONBLOCK the open would wait for a writer, and the harness
  // would give up on the answer.
  EXPECT_EQ(failure_text(run("read_text_file", path("app-data.json"))),
            "failed to read file as text at path: " + path("app-data.json") +
                " with error: not a regular file");
}

TEST_F(FsNotPlainFiles, ACharacterDeviceIsRefused) {
  // /dev/zero has no end, so the type check must refuse it before any read; it gives the same text
  // as the FIFO.
  EXPECT_EQ(failure_text(run("read_text_file", "/dev/zero")),
            "failed to read file as text at path: /dev/zero with error: not a regular file");
}

}  // namespace
}  // namespace tessery
