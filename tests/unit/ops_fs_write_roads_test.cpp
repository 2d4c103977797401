// Which road a write takes where the file system or the folder stands in
// the way of a replace: refused chmod, refused links, a folder that keeps
// its names, names too long for a temporary, changes made during the
// write, and writes to one file that overlap in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "core/ops/fs/file_writes.h"
#include "forwarding_file_system.h"
#include "ops_command_harness.h"

namespace tessery {
namespace {

using testing::folder_names;
using testing::read_file;
using testing::TempRoot;
using testing::write_file;
namespace stdfs = std::filesystem;

ino_t inode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_ino;
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Like FAT through FUSE: no chmod, no links, no renames with flags, no
// files without a name; `on_fsync` runs at each flush.
class FatLikeFileSystem final : public ForwardingFileSystem {
 public:
  std::function<void()> on_fsync;
  int fchmod(int, mode_t) override { return -ENOSYS; }
  int link(const std::string&, const std::string&) override { return -EPERM; }
  int link_open_file(int, const std::string&) override { return -EPERM; }
  int rename_noreplace(const std::string&, const std::string&) override { return -EINVAL; }
  int open_unnamed(const std::string&, mode_t) override { return -EOPNOTSUPP; }
  int fsync(int fd) override {
    if (on_fsync) on_fsync();
    return ForwardingFileSystem::fsync(fd);
  }
};

// A chmod that the file system refuses matters only where the mode would
// change: a board whose mode the new file has already is replaced.
TEST(WriteRoads, ARefusedChmodSendsInPlaceOnlyWhereTheModeDiffers) {
  struct Case {
    const char* name;
    mode_t board_mode;
    bool replaced;
  };
  for (Case c : {Case{"same_mode", 0600, true}, Case{"other_mode", 0644, false}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string path = root.path() + "/app-data.json";
    write_file(path, "old and longer");
    ASSERT_EQ(chmod(path.c_str(), c.board_mode), 0);
    const ino_t before = inode_of(path);
    FatLikeFileSystem fs;

    ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());

    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(inode_of(path) != before, c.replaced);
    EXPECT_EQ(mode_of(path), c.board_mode);
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"app-data.json"});
  }
}

// Where links are refused a new file gets its name by a rename once whole:
// at no flush does the name show a part of it.
TEST(WriteRoads, ANewFileWhereLinksAreRefusedHasNoNameUntilWhole) {
  for (bool create_new : {true, false}) {
    SCOPED_TRACE(create_new ? "createNew" : "create");
    TempRoot root;
    const std::string path = root.path() + "/app-data.corrupt-20261216T025156.123Z.json";
    FatLikeFileSystem fs;
    bool seen_early = false;
    fs.on_fsync = [&] { seen_early = seen_early || stdfs::exists(path); };
    WriteFileOptions options;
    options.create_new = create_new;

    ASSERT_TRUE(write_whole_file(path, std::string(100000, 'b'), options, fs).ok());

    EXPECT_FALSE(seen_early) << "the name showed the file before it was whole";
    EXPECT_EQ(read_file(path), std::string(100000, 'b'));
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{stdfs::path(path).filename()});

    if (create_new) {
      auto again = write_whole_file(path, "other", options, fs);
      ASSERT_FALSE(again.ok());
      EXPECT_EQ(read_file(path), std::string(100000, 'b'));
    }
  }
}

// A folder that keeps every name put in it (chattr +a): a replace would
// leave its temporary name for good, so the board is written in place.
class KeepingFolderFileSystem final : public ForwardingFileSystem {
 public:
  explicit KeepingFolderFileSystem(std::string folder) : folder_(std::move(folder)) {}
  int get_flags(const std::string& path, unsigned* flags) override {
    if (path != folder_) return ForwardingFileSystem::get_flags(path, flags);
    *flags = FS_APPEND_FL;
    return 0;
  }
  // What the folder refuses; a test failure if tried at all.
  int rename(const std::string&, const std::string&) override {
    ADD_FAILURE() << "rename in a folder that keeps its names";
    return -EPERM;
  }

 private:
  std::string folder_;
};

TEST(WriteRoads, AFolderThatKeepsItsNamesGetsNoTemporaryName) {
  TempRoot root;
  const std::string path = root.path() + "/app-data.json";
  write_file(path, "old and longer");
  const ino_t before = inode_of(path);
  KeepingFolderFileSystem fs(root.path());

  ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());
  ASSERT_TRUE(write_whole_file(root.path() + "/backup.json", "kept aside", {}, fs).ok());

  EXPECT_EQ(inode_of(path), before);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(read_file(root.path() + "/backup.json"), "kept aside");
  EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"app-data.json", "backup.json"}));
}

// A name, or a path, so long that ".<name>.tmp-<pid>-<hex>" beside it is
// over the system's limits (255 bytes a name, 4,096 a path): the board
// still saves, every time.
TEST(WriteRoads, ANameTooLongForATemporaryStillSaves) {
  struct Case {
    const char* name;
    bool long_folder;
    std::string file;
  };
  for (const Case& c : {Case{"long_name", false, std::string(240, 'b') + ".json"},
                        Case{"long_path", true, "app-data.json"}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    std::string folder = root.path();
    if (c.long_folder) {
      while (folder.size() < 4070 - 200) folder += "/" + std::string(199, 'd');
      folder += "/" + std::string(4070 - folder.size() - 1, 'e');
      stdfs::create_directories(folder);
    }
    const std::string path = folder + "/" + c.file;
    ASSERT_LT(path.size(), 4096u);
    for (const char* content : {"first", "second and longer", "third"}) {
      SCOPED_TRACE(content);
      auto written = write_whole_file(path, content, {}, FileSystem::real());
      ASSERT_TRUE(written.ok()) << written.error().message;
      EXPECT_EQ(read_file(path), content);
    }
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{c.file});
  }
}

// A change made to the board while its new content is written, seen at the
// new file's flush.
class ChangingFileSystem final : public ForwardingFileSystem {
 public:
  std::function<void()> during_write;
  int fsync(int fd) override {
    if (during_write) std::exchange(during_write, nullptr)();
    return ForwardingFileSystem::fsync(fd);
  }
};

TEST(WriteRoads, APermissionNarrowedDuringTheWriteStaysNarrowed) {
  TempRoot root;
  const std::string path = root.path() + "/app-data.json";
  write_file(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ChangingFileSystem fs;
  fs.during_write = [&] { ASSERT_EQ(chmod(path.c_str(), 0600), 0); };

  ASSERT_TRUE(write_whole_file(path, "new", {}, fs).ok());

  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(mode_of(path), 0600u);
}

// Each write of a file with a second name goes in place in many small
// steps, giving the others every chance to come between them.
class SlowFileSystem final : public ForwardingFileSystem {
 public:
  ssize_t pwrite(int fd, const char* data, std::size_t size, off_t offset) override {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    return ForwardingFileSystem::pwrite(fd, data, std::min<std::size_t>(size, 512), offset);
  }
};

TEST(WriteRoads, WritesToOneFileInFlightLeaveOneContentWhole) {
  TempRoot root;
  const std::string path = root.path() + "/app-data.json";
  write_file(path, std::string(4096, 'o'));
  stdfs::create_hard_link(path, root.path() + "/second-name");
  std::vector<std::string> contents;
  for (char c = 'a'; c < 'g'; ++c) {
    contents.push_back(std::string(8192 + 1024 * (c - 'a'), c));
  }
  SlowFileSystem fs;
  std::atomic<int> done{0};
  std::vector<std::thread> writers;
  for (const std::string& content : contents) {
    writers.emplace_back([&, &content = content] {
      if (write_whole_file(path, content, {}, fs).ok()) ++done;
    });
  }
  for (std::thread& writer : writers) writer.join();

  EXPECT_EQ(done, 6);
  const std::string result = read_file(path);
  EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end())
      << "mixed content of " << result.size() << " bytes";
  EXPECT_EQ(read_file(root.path() + "/second-name"), result);
}

}  // namespace
}  // namespace tessery
