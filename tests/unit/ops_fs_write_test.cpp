// Writes that replace a file, under injected faults; and the parts of the
// file operations that need more than one call or a changed process state.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include "core/ops/fs/file_operations.h"
#include "core/ops/fs/file_writes.h"
#include "core/ops/fs/fs_group.h"
#include "core/ops/fs/path_scope.h"
#include "forwarding_file_system.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::failure_text;
using testing::folder_names;
using testing::read_file;
using testing::run_json;
using testing::run_operation;
using testing::TempRoot;
using testing::write_file;
namespace stdfs = std::filesystem;

// The real file system, with one fault injected at a chosen step and a log
// of the steps that change the disk.
class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  // Each value names the one step that fails, and None passes every call through. WriteHalfWay and
  // ShortWriteZero act only once some bytes were written. TempRefused refuses both the exclusive
  // open of a named new file and the unnamed open, which leaves no way to make a file beside the
  // target.
  enum class Fault { None, WriteHalfWay, ShortWriteZero, Sync, Rename, TempRefused };
  // `Unnamed::No` plays a file system without unnamed files (O_TMPFILE).
  enum class Unnamed { Yes, No };
  // unnamed defaults to Yes, so only cases that pass Unnamed::No reach the path where open_unnamed
  // answers -EOPNOTSUPP and the writer must make a named file instead.
  explicit FaultyFileSystem(Fault fault, Unnamed unnamed = Unnamed::Yes)
      : fault_(fault), unnamed_(unnamed) {}

  std::vector<std::string> log;
  // What a failing rename answers.
  int rename_error = -EIO;
  // Called at the flush: what the folder holds while the new content is
  // complete but not yet in place.
  std::function<void()> on_fsync;

  // O_EXCL is how a new named file is made without taking an existing one, so TempRefused fails
  // only those opens with -EACCES; plain opens still pass. The open is logged after forwarding, by
  // file name only, whether or not it succeeded.
  int open(const std::string& path, int flags, mode_t mode) override {
    if (fault_ == Fault::TempRefused && (flags & O_EXCL)) return -EACCES;
    int fd = ForwardingFileSystem::open(path, flags, mode);
    log.push_back("open " + stdfs::path(path).filename().string());
    return fd;
  }
  // written_ counts bytes over the object's whole life, not per descriptor, so one
  // FaultyFileSystem serves one write.
  ssize_t write(int fd, const char* data, std::size_t size) override {
    if (fault_ == Fault::WriteHalfWay && written_ > 0) return -EIO;
    if (fault_ == Fault::ShortWriteZero && written_ > 0) return 0;
    // Small steps, so that the write is really made of several.
    ssize_t n = ForwardingFileSystem::write(fd, data, std::min<std::size_t>(size, 4));
    // Only positive results count; an error from the real write leaves written_ as it was.
    if (n > 0) written_ += static_cast<std::size_t>(n);
    return n;
  }
  // The hook runs before the fault is applied, so a test sees the folder at this step even when
  // the flush then fails.
  int fsync(int fd) override {
    log.push_back("fsync");
    if (on_fsync) on_fsync();
    return fault_ == Fault::Sync ? -EIO : ForwardingFileSystem::fsync(fd);
  }
  // rename_error lets a test choose the errno of the failure, e.g. -EBUSY, to check refusals that
  // end in a write in place rather than an error.
  int rename(const std::string& from, const std::string& to) override {
    log.push_back("rename");
    return fault_ == Fault::Rename ? rename_error : ForwardingFileSystem::rename(from, to);
  }
  // Neither link call is ever faulted; they are only logged, so that a link used to give the new
  // file its name shows up in the order of steps.
  int link_open_file(int fd, const std::string& path) override {
    log.push_back("link");
    return ForwardingFileSystem::link_open_file(fd, path);
  }
  int link(const std::string& from, const std::string& to) override {
    log.push_back("link");
    return ForwardingFileSystem::link(from, to);
  }
  int rename_noreplace(const std::string& from, const std::string& to) override {
    log.push_back("rename");
    return fault_ == Fault::Rename ? rename_error
                                   : ForwardingFileSystem::rename_noreplace(from, to);
  }
  // The folder flush never fails here; it is logged so tests can check that it follows the naming
  // step.
  int sync_folder(const std::string& folder) override {
    log.push_back("sync folder");
    return ForwardingFileSystem::sync_folder(folder);
  }
  // TempRefused is checked first, so it wins over Unnamed::No; -EOPNOTSUPP is the answer of a file
  // system without unnamed files.
  int open_unnamed(const std::string& folder, mode_t mode) override {
    if (fault_ == Fault::TempRefused) return -EACCES;
    if (unnamed_ == Unnamed::No) return -EOPNOTSUPP;
    return ForwardingFileSystem::open_unnamed(folder, mode);
  }

 private:
  Fault fault_;
  Unnamed unnamed_;
  std::size_t written_ = 0;
};

// One row of the parameterized test: the fault, the expected tail of the error text, and whether
// unnamed files can be made.
struct FaultCase {
  const char* name;
  FaultyFileSystem::Fault fault;
  std::string error;  // after "failed to write bytes to file at path: <p> with error: "
  FaultyFileSystem::Unnamed unnamed = FaultyFileSystem::Unnamed::Yes;
};

// gtest calls PrintTo to show a parameter in failure output; printing only the name keeps those
// messages short.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class AtomicReplace : public ::testing::TestWithParam<FaultCase> {};

// The 1000-byte payload, taken at most 4 bytes per write call, makes the write faults strike only
// after some bytes have reached the new file, so the failure comes part way through the content
// and not at the first call.
TEST_P(AtomicReplace, AFailedWriteLeavesTheOldContentWhole) {
  TempRoot root;
  const std::string path = root.path() + "/app-data.json";
  write_file(path, "the old board");
  FaultyFileSystem fs(GetParam().fault, GetParam().unnamed);

  // {} passes the default WriteFileOptions.
  auto written = write_whole_file(path, std::string(1000, 'n'), {}, fs);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message,
            "failed to write bytes to file at path: " + path + " with error: " + GetParam().error);
  // The target must still hold the old bytes, so no fault may come after the target was opened and
  // truncated.
  EXPECT_EQ(read_file(path), "the old board");
  EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"app-data.json"})
      << "the unfinished new file is removed";
}

// The last argument turns each case's name into the test's suffix; gtest needs these to be unique
// and usable as identifiers. A write call that returns 0 ends in "failed to write whole buffer"
// rather than an os error.
INSTANTIATE_TEST_SUITE_P(
    Faults, AtomicReplace,
    ::testing::Values(FaultCase{"write_fails_half_way", FaultyFileSystem::Fault::WriteHalfWay,
                                "Input/output error (os error 5)"},
                      FaultCase{"write_accepts_nothing", FaultyFileSystem::Fault::ShortWriteZero,
                                "failed to write whole buffer"},
                      FaultCase{"flush_fails", FaultyFileSystem::Fault::Sync,
                                "Input/output error (os error 5)"},
                      FaultCase{"rename_fails", FaultyFileSystem::Fault::Rename,
                                "Input/output error (os error 5)"},
                      FaultCase{"named_new_file_write_fails", FaultyFileSystem::Fault::WriteHalfWay,
                                "Input/output error (os error 5)", FaultyFileSystem::Unnamed::No},
                      FaultCase{"named_new_file_rename_fails", FaultyFileSystem::Fault::Rename,
                                "Input/output error (os error 5)", FaultyFileSystem::Unnamed::No}),
    [](const auto& info) { return std::string(info.param.name); });

// The content reaches the disk before it takes the name, and the name
// after: without the folder's flush a power cut could bring back the
// previous save, or lose a first one.
TEST(AtomicReplaceSteps, FlushesTheContentBeforeTheNameAndTheFolderAfterIt) {
  struct Case {
    const char* name;
    bool existing;
    FaultyFileSystem::Unnamed unnamed;
    // The log entry expected as the naming step. The cases show an existing target always takes
    // its new content by "rename", and a new target is named by "link" only when unnamed files can
    // be made.
    const char* naming;
  };
  for (Case c : {Case{"replaces", true, FaultyFileSystem::Unnamed::Yes, "rename"},
                 Case{"replaces_named", true, FaultyFileSystem::Unnamed::No, "rename"},
                 Case{"creates", false, FaultyFileSystem::Unnamed::Yes, "link"},
                 Case{"creates_named", false, FaultyFileSystem::Unnamed::No, "rename"}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string path = root.path() + "/f";
    if (c.existing) write_file(path, "old");
    FaultyFileSystem fs(FaultyFileSystem::Fault::None, c.unnamed);

    ASSERT_TRUE(write_whole_file(path, "new content", {}, fs).ok());

    EXPECT_EQ(read_file(path), "new content");
    std::vector<std::string> steps;
    // Keeps only the three steps whose order matters, so opens and steps of the other naming kind
    // do not affect the comparison.
    std::copy_if(fs.log.begin(), fs.log.end(), std::back_inserter(steps), [&](const auto& step) {
      return step == "fsync" || step == c.naming || step == "sync folder";
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"fsync", c.naming, "sync folder"}));
    // Only the first logged step is checked: "open f" there would mean the content went straight
    // into the target.
    EXPECT_NE(fs.log.front(), "open f") << "the target itself is never opened for writing";
  }
}

// TempRefused fails both ways of making a file beside the target, so the write in place is the
// only route left; the shorter new content also checks that the old tail " and longer" is cut off.
TEST(AtomicReplaceSteps, WritesInPlaceWhenNoNewFileCanBeMadeBesideIt) {
  TempRoot root;
  const std::string path = root.path() + "/f";
  write_file(path, "old and longer");
  FaultyFileSystem fs(FaultyFileSystem::Fault::TempRefused);

  ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());

  EXPECT_EQ(read_file(path), "new");
}

TEST(AtomicReplaceSteps, KeepsThePermissionsOfTheReplacedFile) {
  TempRoot root;
  const std::string path = root.path() + "/f";
  write_file(path, "old");
  // 0640 is set by hand so the check can tell the copied permissions from those a freshly created
  // file would get.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(write_whole_file(path, "new", {}, FileSystem::real()).ok());

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A folder with the set-group-ID bit gives each new file the folder's group,
// whatever the writer's: the replaced board keeps its own group, or the
// folder's group would gain the rights of the mode's group bits.
TEST(AtomicReplaceSteps, KeepsTheGroupOfAFileInAFolderThatGivesItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder a group of its choice";
  // The folder's group is one the writer does not belong to, so a new file made there would take a
  // group other than the old file's.
  constexpr gid_t kNogroup = 65534;
  TempRoot root;
  const std::string folder = root.path() + "/shared";
  stdfs::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), 0, kNogroup), 0);
  // 02775 sets the set-group-ID bit on the folder, so files created in it take the folder's group
  // rather than the creator's.
  ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
  const std::string path = folder + "/app-data.json";
  write_file(path, "old");
  ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(write_whole_file(path, "new", {}, FileSystem::real()).ok());

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(read_file(path), "new");
  // Passes only if the replaced file ends with the writer's group again, not the one the folder
  // would give.
  EXPECT_EQ(info.st_gid, getegid());
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicReplaceSteps, ReplacesTheFileBehindALinkAndKeepsTheLink) {
  TempRoot root;
  write_file(root.path() + "/real", "old");
  // The link holds an absolute path to "real".
  stdfs::create_symlink(root.path() + "/real", root.path() + "/link");

  ASSERT_TRUE(write_whole_file(root.path() + "/link", "new", {}, FileSystem::real()).ok());

  // The write must follow the link and rename over the real file; renaming over "link" would turn
  // it into a plain file.
  EXPECT_TRUE(stdfs::is_symlink(root.path() + "/link"));
  EXPECT_EQ(read_file(root.path() + "/real"), "new");
}

TEST(AtomicReplaceSteps, WritesANonRegularTargetInPlace) {
  // /dev/null cannot be replaced by a rename; it is written as it is.
  ASSERT_TRUE(write_whole_file("/dev/null", "x", {}, FileSystem::real()).ok());
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // /dev/null is still a character device after the write, so no regular file was put in its
  // place.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(AtomicReplaceSteps, WritesAHardLinkedFileInPlace) {
  // A rename would leave the other name on the old content.
  TempRoot root;
  const std::string path = root.path() + "/f";
  write_file(path, "old and longer");
  stdfs::create_hard_link(path, root.path() + "/g");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  ASSERT_TRUE(write_whole_file(path, "new", {}, FileSystem::real()).ok());

  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The same inode means the existing file was rewritten, not replaced by a new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Reading through the second name shows both names see the new content.
  EXPECT_EQ(read_file(root.path() + "/g"), "new");
}

TEST(AtomicReplaceSteps, TheNewContentHasNoNameUntilItIsComplete) {
  TempRoot root;
  {
    // Probes whether the temp folder's file system makes unnamed (O_TMPFILE) files; without them
    // the new content would sit under a visible name during the flush, and the test skips.
    int fd = FileSystem::real().open_unnamed(root.path(), 0600);
    if (fd < 0) GTEST_SKIP() << "this file system makes no unnamed files: " << os_error_text(-fd);
    FileSystem::real().close(fd);
  }
  struct Case {
    const char* name;
    bool existing;
  };
  for (Case c : {Case{"replaces", true}, Case{"creates", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = root.path() + "/" + c.name;
    if (c.existing) write_file(path, "old");
    FaultyFileSystem fs(FaultyFileSystem::Fault::None);
    std::vector<std::string> at_flush;
    // Captures the folder listing at the flush, when the new content is complete but has no name
    // yet.
    fs.on_fsync = [&] { at_flush = folder_names(root.path()); };

    ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());

    std::vector<std::string> expected;
    // For "replaces" only the old target may be listed; for "creates" the folder must be empty.
    if (c.existing) expected.push_back(c.name);
    EXPECT_EQ(at_flush, expected) << "a kill at this moment would leave nothing behind";
    EXPECT_EQ(read_file(path), "new");
    // Without this removal the "creates" case would list "replaces" in its folder at the flush and
    // fail.
    stdfs::remove(path);
  }
}

// A board file that is a bind mount answers EBUSY to a rename over it; such
// refusals end in a write in place, and nothing is left beside the file.
TEST(AtomicReplaceSteps, ARefusedRenameWritesInPlace) {
  // Each errno is one way a rename over the target is refused; every one must end in a write in
  // place with the inode kept and nothing left beside the file.
  for (int refusal : {EBUSY, EXDEV, EPERM, EACCES}) {
    SCOPED_TRACE(os_error_text(refusal));
    TempRoot root;
    const std::string path = root.path() + "/app-data.json";
    write_file(path, "the old and longer board");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    FaultyFileSystem fs(FaultyFileSystem::Fault::Rename);
    // The file system interface answers a failure as a negative errno.
    fs.rename_error = -refusal;

    auto written = write_whole_file(path, "the new board", {}, fs);

    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(read_file(path), "the new board");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Only the target remains, so the named new file made before the refused rename was removed.
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"app-data.json"});
  }
}

// Only a file that a killed write of this user left, an hour ago or more,
// goes; anything that may belong to a write still going on, or to someone
// else, stays.
TEST(AtomicReplaceSteps, RemovesOnlyOldLeftoversOfEndedWritesOfThisUser) {
  TempRoot root;
  const std::string path = root.path() + "/app-data.json";
  write_file(path, "old");
  // Forks a child that exits at once and is reaped, giving a process id whose process has ended;
  // leftovers carrying it count as left by an ended write.
  pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  enum class Kind { File, Folder, Link };
  enum class Age { Old, Fresh };
  struct Case {
    std::string name;
    Kind kind;
    Age age;
    bool someone_elses;
    bool removed;
  };
  // Leftover names are "." plus the target's name plus ".tmp-", then "<pid>-" and twelve lowercase
  // hex digits, or the twelve digits alone.
  const std::string tmp = ".app-data.json.tmp-";
  // Only old files named for this target with the ended id or no id go. Fresh ones stay; pid 1, a
  // running process, stays; a zero-padded id, uppercase or thirteen hex digits, folders, links and
  // another target's leftover all stay.
  std::vector<Case> cases = {
      {tmp + dead + "-0123456789ab", Kind::File, Age::Old, false, true},
      {tmp + "0123456789ab", Kind::File, Age::Old, false, true},
      {tmp + dead + "-0123456789ac", Kind::File, Age::Fresh, false, false},
      {tmp + "0123456789ac", Kind::File, Age::Fresh, false, false},
      {tmp + "1-0123456789ab", Kind::File, Age::Old, false, false},
      {tmp + "0" + dead + "-0123456789ab", Kind::File, Age::Old, false, false},
      {tmp + dead + "-0123456789AB", Kind::File, Age::Old, false, false},
      {tmp + dead + "-0123456789abc", Kind::File, Age::Old, false, false},
      {tmp + dead + "-0123456789ad", Kind::Folder, Age::Old, false, false},
      {tmp + dead + "-0123456789ae", Kind::Link, Age::Old, false, false},
      {".other.json.tmp-" + dead + "-0123456789ab", Kind::File, Age::Old, false, false},
  };
  if (geteuid() == 0) {
    // Owned by another user: its name and age qualify, yet it must stay.
    cases.push_back({tmp + dead + "-0123456789af", Kind::File, Age::Old, true, false});
  } else {
    std::cout << "skipped the leftover of another user: only root can make one\n";
  }
  // Two hours back, over the hour limit; the same time serves as access and modification time for
  // utimensat.
  const timespec hours_ago[2] = {{time(nullptr) - 2 * 3600, 0}, {time(nullptr) - 2 * 3600, 0}};
  for (const Case& c : cases) {
    const std::string made = root.path() + "/" + c.name;
    if (c.kind == Kind::File) write_file(made, "x");
    if (c.kind == Kind::Folder) stdfs::create_directory(made);
    if (c.kind == Kind::Link) stdfs::create_symlink(path, made);
    if (c.someone_elses) {
      // lchown changes the entry itself, so for a link the file it points to keeps its owner.
      ASSERT_EQ(lchown(made.c_str(), 65534, 65534), 0);
    }
    if (c.age == Age::Old) {
      // AT_SYMLINK_NOFOLLOW ages the link itself rather than the file it points to.
      ASSERT_EQ(utimensat(AT_FDCWD, made.c_str(), hours_ago, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  // Unnamed::No makes the write take the named-new-file path.
  FaultyFileSystem fs(FaultyFileSystem::Fault::None, FaultyFileSystem::Unnamed::No);

  ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());

  EXPECT_EQ(read_file(path), "new");
  const std::vector<std::string> left = folder_names(root.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Expects "name missing" to equal c.removed: a removed case must be gone and a kept case still
    // present.
    EXPECT_NE(std::find(left.begin(), left.end(), c.name) == left.end(), !c.removed);
  }
}

// The program ends with exit() while a worker may still be saving (a second
// signal ends it at once): the exit's clean-up must not tear down what a
// write still uses. A handler registered before the first write runs after
// everything that write set up has been torn down, where such a worker
// would be.
TEST(AtomicReplaceSteps, AWriteDuringTheExitOfTheProcessStillWorks) {
  // The threadsafe style runs the death test in a freshly started copy of the test binary rather
  // than a plain fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static TempRoot* root = new TempRoot();
        std::atexit([] {
          // root is a static pointer that is never deleted, so its folder is still there when this
          // handler runs at exit.
          const std::string late = root->path() + "/late.json";
          bool written = write_whole_file(late, "late", {}, FileSystem::real()).ok();
          written = written && read_file(late) == "late";
          std::error_code ignored;
          stdfs::remove_all(root->path(), ignored);
          // _Exit skips any handlers still to run and reports the result: 0 only if the late write
          // and its read-back both succeeded.
          std::_Exit(written ? 0 : 1);
        });
        if (!write_whole_file(root->path() + "/app-data.json", "new", {}, FileSystem::real())) {
          // Code 2 marks a failed first write. std::exit(3) runs the handlers, which end the
          // process with 0 or 1, so code 3 would mean the handler never ran.
          std::_Exit(2);
        }
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AtomicReplaceSteps, ModeAppliesToWhatTheWriteCreates) {
  TempRoot root;
  // Pinning the umask to 022 makes masked modes predictable; the previous mask is restored at the
  // end.
  const mode_t saved = umask(022);
  struct Case {
    const char* name;
    const char* existing_mode;  // nullptr: the file is new
    WriteFileOptions options;
    mode_t expected;
  };
  WriteFileOptions private_mode;
  private_mode.mode = 0600;
  WriteFileOptions open_mode;
  open_mode.mode = 0777;
  WriteFileOptions appending = private_mode;
  appending.append = true;
  // Under umask 022 the default gives 0644 (0666 & ~022) and 0777 gives 0755; 0600 is untouched;
  // appending to a new file still takes the option's mode; an existing file keeps its own 0640
  // over the option's 0600.
  for (Case c :
       {Case{"default_masked", nullptr, {}, 0644}, Case{"private", nullptr, private_mode, 0600},
        Case{"masked_by_umask", nullptr, open_mode, 0755},
        Case{"appended_new_file", nullptr, appending, 0600},
        Case{"existing_keeps_its_own", "0640", private_mode, 0640}}) {
    SCOPED_TRACE(c.name);
    const std::string path = root.path() + "/" + c.name;
    if (c.existing_mode) {
      write_file(path, "old");
      // Base 8 reads "0640" as an octal mode.
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(std::stoul(c.existing_mode, nullptr, 8))),
                0);
    }
    ASSERT_TRUE(write_whole_file(path, "new", c.options, FileSystem::real()).ok());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
  // 0750 & ~022 is still 0750, so both the top folder and, when recursive, the one below it must
  // carry exactly the requested mode.
  for (Recursive recursive : {Recursive::No, Recursive::Yes}) {
    const std::string top = root.path() + (recursive == Recursive::Yes ? "/deep" : "/one");
    const std::string path = recursive == Recursive::Yes ? top + "/sub" : top;
    ASSERT_TRUE(make_directory(path, recursive, 0750, FileSystem::real()).ok());
    for (const std::string& made : {top, path}) {
      SCOPED_TRACE(made);
      struct stat info {};
      ASSERT_EQ(stat(made.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0750u);
    }
  }
  umask(saved);
}

// A file system whose listings give no kinds, as some do (DT_UNKNOWN).
class KindlessFileSystem final : public ForwardingFileSystem {
 public:
  // Forwards the listing and then erases every kind, so read_directory must find each entry's kind
  // another way.
  int list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    int r = ForwardingFileSystem::list_folder(folder, entries);
    for (FolderEntry& entry : *entries) entry.kind = FolderEntry::Kind::Unknown;
    return r;
  }
};

TEST(ReadDirectory, EachEntryHasItsKindAlsoWhereTheListingGivesNone) {
  TempRoot root;
  write_file(root.path() + "/file", "x");
  stdfs::create_directory(root.path() + "/folder");
  stdfs::create_symlink(root.path() + "/folder", root.path() + "/link");
  ASSERT_EQ(mkfifo((root.path() + "/pipe").c_str(), 0600), 0);
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"name": "file", "isDirectory": false, "isFile": true, "isSymlink": false},
    {"name": "folder", "isDirectory": true, "isFile": false, "isSymlink": false},
    {"name": "link", "isDirectory": false, "isFile": false, "isSymlink": true},
    {"name": "pipe", "isDirectory": false, "isFile": false, "isSymlink": false}])");
  KindlessFileSystem kindless;
  // The cast gives both pointers one type so they fit one initializer list.
  for (FileSystem* fs : {&FileSystem::real(), static_cast<FileSystem*>(&kindless)}) {
    auto entries = read_directory(root.path(), *fs);
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    nlohmann::json sorted = entries.value();
    // Sorted by name because a listing comes in no fixed order.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a["name"] < b["name"]; });
    // "link" must show isSymlink and not isDirectory, so kinds come from the entry itself and not
    // what it points to; the fifo is none of the three.
    EXPECT_EQ(sorted, expected) << (fs == &kindless ? "kinds from lstat" : "kinds listed");
  }
}

TEST(ReadDirectory, AFolderThatCannotBeListedNamesItsPathAndTheReason) {
  TempRoot root;
  const std::string missing = root.path() + "/missing";

  auto entries = read_directory(missing, FileSystem::real());

  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error().message, "failed to read directory at path: " + missing +
                                         " with error: No such file or directory (os error 2)");
}

// What an ordinary user may do. The write runs in a child process that, when
// the test runs as root, becomes the user "nobody"; root may write any file,
// so the refusals cannot be seen as root.
class UnprivilegedWrite : public ::testing::Test {
 protected:
  static constexpr uid_t kNobody = 65534;
  static constexpr gid_t kNogroup = 65534;

  void SetUp() override {
    // Lets other users pass through the temp root, so the child running as nobody can reach the
    // user's folder.
    ASSERT_EQ(chmod(root_.path().c_str(), 0755), 0);
    folder_ = root_.path() + "/user";
    stdfs::create_directories(folder_);
    if (geteuid() == 0) {
      // Giving the folder to nobody lets the child make new files beside the target.
      ASSERT_EQ(chown(folder_.c_str(), kNobody, kNogroup), 0);
    }
  }

  // The file `name` in the user's folder, with `mode`; owned by the user, or
  // by root with `Owner::Other` (only possible when the test runs as root).
  enum class Owner { User, Other };
  void make_target(const std::string& name, mode_t mode, Owner owner) {
    const std::string path = folder_ + "/" + name;
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    if (geteuid() == 0 && owner == Owner::User) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
    }
  }

  // The write's failure text, or "" for a success.
  std::string write_as_user(const std::string& name, const std::string& bytes) {
    // The child reports through a pipe. The parent closes its write end first, so its read loop
    // ends when the child exits.
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      // Groups and group id are dropped before the user id, since a process that is no longer root
      // can no longer change them.
      if (geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
           setresuid(kNobody, kNobody, kNobody) != 0)) {
        // Exit code 2 signals a failed drop, which the parent reports as "the child could not
        // run".
        _exit(2);
      }
      auto written = write_whole_file(folder_ + "/" + name, bytes, {}, FileSystem::real());
      std::string text = written.ok() ? "" : written.error().message;
      // A success writes nothing, so the parent reads an empty text.
      ssize_t ignored = write(fds[1], text.data(), text.size());
      (void)ignored;
      // _exit keeps the child from running the exit handlers and test state it inherited from the
      // parent.
      _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child could not run";
    return text;
  }

  TempRoot root_;
  std::string folder_;
};

TEST_F(UnprivilegedWrite, ATargetTheUserCannotWriteIsRefusedAndKept) {
  struct Case {
    const char* name;
    mode_t mode;
    Owner owner;
  };
  for (Case c : {Case{"read_only", 0444, Owner::User}, Case{"someone_elses", 0644, Owner::Other}}) {
    SCOPED_TRACE(c.name);
    if (c.owner == Owner::Other && geteuid() != 0) {
      std::cout << "skipped " << c.name << ": only root can give a file to someone else\n";
      continue;
    }
    make_target(c.name, c.mode, c.owner);
    const std::string path = folder_ + "/" + c.name;
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    // The refusal comes from opening the file, and the expected text names the target path.
    EXPECT_EQ(write_as_user(c.name, "new"), "failed to open file at path: " + path +
                                                " with error: Permission denied (os error 13)");

    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(read_file(path), "old");
  }
  // As root both targets exist, otherwise only read_only; any leftover beside them would raise the
  // count.
  EXPECT_EQ(folder_names(folder_).size(), geteuid() == 0 ? 2u : 1u) << "nothing left beside";
}

TEST_F(UnprivilegedWrite, AFileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
  make_target("shared", 0666, Owner::Other);
  const std::string path = folder_ + "/shared";

  // An empty text means the write succeeded.
  EXPECT_EQ(write_as_user("shared", "new"), "");

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // A file made by nobody would belong to nobody, so root still owning it, with 0666 kept, shows
  // the write went in place.
  EXPECT_EQ(info.st_uid, 0u) << "the file still belongs to its owner";
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(read_file(path), "new");
}

class FsGroupTest : public ::testing::Test {
 protected:
  FsGroupTest() {
    FsGroup::Settings settings;
    settings.folders.identifier = "com.orvik.velmora";
    std::string data = root_.path() + "/data";
    // Points XDG_DATA_HOME into the temp root so the group's folders stay inside it; every other
    // variable reads as unset.
    settings.folders.getenv = [data](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "XDG_DATA_HOME") return data;
      return std::nullopt;
    };
    // The scope is read on each call, so a test can change scope_ between calls.
    settings.command_scope = [this](const CommandCall&) -> Result<PathScopeLists> {
      return scope_;
    };
    group_ = std::make_unique<FsGroup>(std::move(settings));
  }

  TempRoot root_;
  // The first list admits every path; the second is empty.
  PathScopeLists scope_{{{"**"}}, {}};
  std::unique_ptr<FsGroup> group_;
};

// An `options` header that is not JSON, or not plain visible ASCII, is
// dropped whole: no base directory, so the path counts from the current
// folder.
TEST_F(FsGroupTest, AnIgnoredOptionsHeaderWritesBelowTheCurrentFolder) {
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(root_.path());
  // Three headers to drop: one with an unquoted key, one holding bytes above ASCII, and one ending
  // in a control byte.
  for (const char* header :
       {"{baseDir: 15}", "{\"baseDir\":15,\"x\":\"\xc3\xa9\"}", "{\"baseDir\":15}\x01"}) {
    SCOPED_TRACE(header);
    // Removed first so each case must write the file again.
    stdfs::remove(root_.path() + "/rel.txt");
    auto answer = run_operation(*group_, "write_text_file", CommandBody::from_bytes("x"),
                                {{"path", "rel.txt"}, {"options", header}});
    EXPECT_TRUE(answer.ok()) << failure_text(answer);
    EXPECT_EQ(read_file(root_.path() + "/rel.txt"), "x");
  }
  stdfs::current_path(before);
  // No data folder appeared, so nothing was written below it.
  EXPECT_FALSE(stdfs::exists(root_.path() + "/data"));
}

TEST_F(FsGroupTest, PatternsAndPathsMeetThroughLinks) {
  stdfs::create_directories(root_.path() + "/real");
  write_file(root_.path() + "/real/a", "x");
  stdfs::create_directory_symlink(root_.path() + "/real", root_.path() + "/link");
  struct Case {
    const char* pattern;
    const char* path;
  };
  // A pattern written through the link admits the real path, and a path
  // through the link is matched as the real path it names.
  for (Case c : {Case{"/link/*", "/real/a"}, Case{"/real/*", "/link/a"}}) {
    SCOPED_TRACE(c.pattern);
    // The pattern is absolute, rooted in the temp folder.
    scope_ = {{{root_.path() + c.pattern}}, {}};
    auto answer = run_json(*group_, "exists", {{"path", root_.path() + c.path}});
    EXPECT_EQ(answer.data, "true") << failure_text(answer);
  }
  // A dangling link is matched by what it points to.
  stdfs::create_symlink(root_.path() + "/outside/x", root_.path() + "/real/dangling");
  scope_ = {{{root_.path() + "/real/*"}}, {}};
  EXPECT_EQ(failure_text(run_json(*group_, "exists", {{"path", root_.path() + "/real/dangling"}})),
            "forbidden path: " + root_.path() + "/real/dangling");
}

TEST_F(FsGroupTest, DroppedFilesAndFoldersExtendTheStandingScope) {
  // An empty scope admits nothing, so only the dropped entries can admit a path.
  scope_ = {};
  stdfs::create_directories(root_.path() + "/dropped/sub");
  write_file(root_.path() + "/one.txt", "1");
  write_file(root_.path() + "/two.txt", "2");
  group_->standing_scope().allow_dropped(root_.path() + "/dropped", FileSystem::real());
  group_->standing_scope().allow_dropped(root_.path() + "/one.txt", FileSystem::real());

  // A dropped folder admits what lies below it, even a path that does not exist yet; a dropped
  // file admits only itself, as the refused two.txt shows.
  for (const char* path : {"/dropped", "/dropped/sub/new", "/one.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(run_json(*group_, "exists", {{"path", root_.path() + path}}).ok());
  }
  EXPECT_FALSE(run_json(*group_, "exists", {{"path", root_.path() + "/two.txt"}}).ok());
}

TEST_F(FsGroupTest, ReadsAFileLineByLine) {
  // Covers a CRLF ending, an LF ending, an empty line and a last line with no newline.
  write_file(root_.path() + "/lines", "first\r\nsecond\n\nlast");
  auto opened = run_json(*group_, "read_text_file_lines", {{"path", root_.path() + "/lines"}});
  ASSERT_TRUE(opened.ok()) << failure_text(opened);
  Json rid = Json::parse(opened.data);

  std::vector<std::string> lines;
  // Capped at ten calls so a reader that never marks the end cannot loop forever.
  for (int i = 0; i < 10; ++i) {
    auto next = run_json(*group_, "read_text_file_lines_next", {{"rid", rid}});
    ASSERT_EQ(next.kind, CommandAnswer::Kind::Bytes) << failure_text(next);
    ASSERT_FALSE(next.data.empty());
    // Each answer is the line plus one flag byte; a flag of 1 marks the last line.
    lines.push_back(next.data.substr(0, next.data.size() - 1));
    if (next.data.back() == 1) break;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last"}));
  // After the last line the resource id is no longer valid.
  EXPECT_EQ(failure_text(run_json(*group_, "read_text_file_lines_next", {{"rid", rid}})),
            "bad resource id");
}

TEST_F(FsGroupTest, LeavesOtherOperationsToTheBridge) {
  CommandCall call;
  // handle answers false for operations this group does not take.
  EXPECT_FALSE(group_->handle("remove", call));
  EXPECT_FALSE(group_->handle("write_file", call));
}

}  // namespace
}  // namespace tessery
