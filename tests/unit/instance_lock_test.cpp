/*
 * Tests InstanceLock, which tells whether a board folder is already held by another run, and
 * instance_bus_name, which builds a D-Bus well-known name from an identifier and a folder. Each
 * test gets a fresh folder from mkdtemp in SetUp, removed in TearDown, and take() expects success
 * before unwrapping. The lock cases cover making the folder, treating symlinked or trailing-slash
 * spellings as one folder, separate locks per board in a runtime folder, file permissions, release
 * on destruction or when the holder is killed, no inheritance across exec, and paths where no lock
 * can be made. Generated bus names are checked against a local validator.
 */
#include "core/instance/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace tessery {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; root_ then
    // copies the result.
    char pattern[] = "/tmp/tessery-instance-lock.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  InstanceLock take(const std::string& folder) {
    Result<InstanceLock> lock = InstanceLock::take(folder);
    EXPECT_TRUE(lock) << (lock ? "" : lock.error().message);
    return std::move(lock).value();
  }

  // The board folder sits two levels below root_ and is not created here, so each test decides
  // whether it exists first.
  std::string board() const { return root_ + "/data/com.orvik.velmora"; }

  std::string root_;
};

TEST_F(InstanceLockTest, MakesTheFolderAndLeavesTheBoardFileAlone) {
  InstanceLock lock = take(board());
  EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::Held);
  EXPECT_EQ(lock.folder(), board());
  // The umask can only be read by setting it, so it is set to 0 and restored at once. The folder
  // should have 0777 masked by it, for example 0755 under umask 022.
  mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(fs::status(board()).permissions() & fs::perms::all, fs::perms(0777 & ~umask));

  std::ofstream(board() + "/app-data.json") << "{\"items\":[]}";
  auto written = fs::last_write_time(board() + "/app-data.json");
  // A second take while the first lock is alive reports HeldElsewhere, even within the same
  // process.
  InstanceLock again = take(board());
  EXPECT_EQ(again.outcome(), InstanceLock::Outcome::HeldElsewhere);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(board())) {
    names.insert(entry.path().filename().string());
  }
  // Only the lock file joins the existing content. The data file's bytes and modification time are
  // checked to show it was not rewritten.
  EXPECT_EQ(names, (std::set<std::string>{"app-data.json", std::string(kInstanceLockName)}));
  std::ifstream file(board() + "/app-data.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "{\"items\":[]}");
  EXPECT_EQ(fs::last_write_time(board() + "/app-data.json"), written);
}

TEST_F(InstanceLockTest, TwoSpellingsOfOneFolderAreOneBoard) {
  fs::create_directories(board());
  fs::create_directory_symlink(board(), root_ + "/link");
  InstanceLock first = take(root_ + "/link");
  // The symlink and the trailing-slash spellings resolve to one real folder, so both report the
  // same folder() and the second sees the first's lock. A different folder gets its own lock.
  InstanceLock second = take(board() + "/");
  EXPECT_EQ(first.outcome(), InstanceLock::Outcome::Held);
  EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldElsewhere);
  EXPECT_EQ(first.folder(), second.folder());
  EXPECT_EQ(take(root_ + "/other").outcome(), InstanceLock::Outcome::Held);
}

// The lock in the runtime folder: one file per board, named after the
// board folder's real path, whether or not the board folder exists yet.
TEST_F(InstanceLockTest, TheRuntimeFolderLockKeysTheBoardByItsRealPath) {
  std::string runtime = root_ + "/runtime/com.orvik.velmora";
  // take_for_board makes the runtime folder with mode 0700 but leaves the board folder absent, and
  // still keys the lock by the board's path.
  Result<InstanceLock> before = InstanceLock::take_for_board(runtime, board());
  ASSERT_TRUE(before) << before.error().message;
  EXPECT_EQ(before->outcome(), InstanceLock::Outcome::Held);
  EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms(0700));
  EXPECT_FALSE(fs::exists(board())) << "the board folder is not made";

  fs::create_directories(board());
  fs::create_directory_symlink(board(), root_ + "/link");
  InstanceLock first = std::move(before).value();
  Result<InstanceLock> second = InstanceLock::take_for_board(runtime, root_ + "/link");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome(), InstanceLock::Outcome::HeldElsewhere);
  // folder() reports the resolved board path, not the symlink spelling that was passed in.
  EXPECT_EQ(second->folder(), board());
  Result<InstanceLock> other = InstanceLock::take_for_board(runtime, root_ + "/other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->outcome(), InstanceLock::Outcome::Held);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(runtime)) {
    names.insert(entry.path().filename().string());
  }
  // There is one lock file per distinct board, named "board-" plus board_folder_key(path) plus
  // ".lock". The symlink spelling added no third file.
  EXPECT_EQ(names,
            (std::set<std::string>{"board-" + board_folder_key(board()) + ".lock",
                                   "board-" + board_folder_key(root_ + "/other") + ".lock"}));
  // A relative runtime folder is refused.
  EXPECT_FALSE(InstanceLock::take_for_board("runtime", board()));
}

// A run of another user on the same board (one under sudo) must be able to
// open the lock file to test it, whatever the umask.
TEST_F(InstanceLockTest, TheLockFileIsReadableByAll) {
  // With umask 077 in force, 0644 & ~077 is 0600, and adding 0444 makes 0644. So the read bits for
  // all are set whatever the umask.
  mode_t umask = ::umask(077);
  InstanceLock made = take(board());
  ::umask(umask);
  EXPECT_EQ(
      fs::status(board() + "/" + std::string(kInstanceLockName)).permissions() & fs::perms::all,
      fs::perms(0644 & ~077) | fs::perms(0444));
}

TEST_F(InstanceLockTest, IsGivenUpWhenTheHolderLetsGo) {
  { InstanceLock lock = take(board()); }
  InstanceLock moved = take(board());
  InstanceLock holder = std::move(moved);
  EXPECT_EQ(take(board()).outcome(), InstanceLock::Outcome::HeldElsewhere);
}

// A run killed outright leaves no lock behind.
TEST_F(InstanceLockTest, AKilledHolderLeavesNoStaleLock) {
  // The pipe lets the child report whether it got the lock, so the parent tests only after the
  // lock is held.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<InstanceLock> lock = InstanceLock::take(board());
    char held = lock && lock->outcome() == InstanceLock::Outcome::Held ? 'y' : 'n';
    if (lock) lock->keep_until_exit();
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, 'y');
  EXPECT_EQ(take(board()).outcome(), InstanceLock::Outcome::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Once the killed child is reaped the lock is free, so release does not depend on cleanup code
  // running in the holder.
  EXPECT_EQ(take(board()).outcome(), InstanceLock::Outcome::Held);
}

// Programs that the run starts (the opener's handlers) outlive it at times:
// they must not carry the lock with them.
TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotInheritIt) {
  pid_t child;
  {
    InstanceLock lock = take(board());
    // The fork happens while the lock is held, and the parent's lock is destroyed at the end of
    // this block.
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // The child holds a copy of the descriptor until it runs the other
  // program; from then on the lock must be free.
  auto outcome = InstanceLock::Outcome::HeldElsewhere;
  // Polls up to 500 times at 10 ms, about five seconds. The child keeps an inherited descriptor
  // until exec replaces its program, and after that the lock must be free.
  for (int i = 0; i < 500 && outcome != InstanceLock::Outcome::Held; ++i) {
    if (i) ::usleep(10'000);
    outcome = take(board()).outcome();
  }
  EXPECT_EQ(outcome, InstanceLock::Outcome::Held);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(InstanceLockTest, FailsWhereNoLockCanBeMade) {
  std::ofstream(root_ + "/file") << "x";
  fs::create_directories(board());
  // The lock file's name is a symbolic link to a regular file. The final read shows the link's
  // target was not written through.
  fs::create_symlink(root_ + "/file", board() + "/" + std::string(kInstanceLockName));
  struct Case {
    const char* name;
    std::string folder;
  } cases[] = {
      {"relative path", "data/com.orvik.velmora"},
      {"empty path", ""},
      {"a file on the way", root_ + "/file/com.orvik.velmora"},
      {"the folder is a file", root_ + "/file"},
      {"the lock file is a symbolic link", board()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All five inputs fail: relative, empty, a file partway along the path, the folder itself
    // being a file, and a symlinked lock file.
    EXPECT_FALSE(InstanceLock::take(c.folder));
  }
  std::ifstream file(root_ + "/file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "x");
}

// The rules of the D-Bus specification for a well-known bus name.
bool valid_bus_name(const std::string& name) {
  // One element: letters, digits, underscore and hyphen, not starting with a digit.
  static const std::regex element("[A-Za-z_-][A-Za-z0-9_-]*");
  // A name has 1 to 255 characters and at least two dot-separated elements. A leading, trailing or
  // doubled dot leaves an empty element, which fails the regex.
  if (name.empty() || name.size() > 255) return false;
  std::size_t elements = 0, start = 0;
  for (;;) {
    std::size_t end = name.find('.', start);
    // When no dot remains, substr with npos takes the rest of the string as the last element.
    std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    if (!std::regex_match(part, element)) return false;
    ++elements;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return elements >= 2;
}

struct BusNameCase {
  const char* name;
  std::string identifier;
};

void PrintTo(const BusNameCase& c, std::ostream* os) { *os << c.name; }

class InstanceBusName : public ::testing::TestWithParam<BusNameCase> {};

TEST_P(InstanceBusName, IsValid) {
  // Any identifier, however malformed or long, must yield a valid bus name, and one with no
  // hyphen, because the name is also checked as an interface name.
  std::string name = instance_bus_name(GetParam().identifier, "/home/a/.local/share/x");
  EXPECT_TRUE(valid_bus_name(name)) << name;
  EXPECT_EQ(name.find('-'), std::string::npos) << "not valid as an interface name: " << name;
}

// The inputs include empty elements, digit-led elements, no dot, empty, spaces and non-ASCII
// characters, and lengths beyond 255 or that could end on a dot if cut.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, InstanceBusName,
    ::testing::Values(BusNameCase{"ours", "com.orvik.velmora"},
                      BusNameCase{"hyphens_and_digits", "com.9lives.my-app.2"},
                      BusNameCase{"empty_elements", ".com..example."},
                      BusNameCase{"no_dot", "tessery"}, BusNameCase{"empty", ""},
                      BusNameCase{"other_characters", "com.ex ample.ä/ö"},
                      BusNameCase{"too_long", std::string(300, 'a') + "." + std::string(9, 'b')},
                      BusNameCase{"long_ends_on_dot", std::string(236, 'a') + ".bbb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceBusNameOfFolders, TellsBoardsApartAndKeepsOneBoardOneName) {
  std::string name = instance_bus_name("com.orvik.velmora", "/tmp/a/data/com.orvik.velmora");
  // The name is the identifier followed by an element of "b" and 16 lowercase hex digits taken
  // from the folder. The same inputs give the same name, and a different folder or identifier
  // gives a different one.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(com\.orvik\.velmora\.b[0-9a-f]{16})"))) << name;
  EXPECT_EQ(name, instance_bus_name("com.orvik.velmora", "/tmp/a/data/com.orvik.velmora"));
  EXPECT_NE(name, instance_bus_name("com.orvik.velmora", "/tmp/b/data/com.orvik.velmora"));
  EXPECT_NE(name, instance_bus_name("com.orvik.other", "/tmp/a/data/com.orvik.velmora"));
  // Even a 300-character identifier, which has to be shortened to fit 255, keeps the folder part
  // distinct.
  std::string long_name = instance_bus_name(std::string(300, 'a'), "/x");
  EXPECT_NE(long_name, instance_bus_name(std::string(300, 'a'), "/y"));
}

}  // namespace
}  // namespace tessery
