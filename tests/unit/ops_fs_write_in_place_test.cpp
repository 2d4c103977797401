// Writes on a disk without room, the write in place, and the extended
// attributes a replace carries over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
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

// The real file system on a disk with `room` bytes left: bytes beyond a
// file's end take room, bytes over its content take none.
class NoRoomFileSystem final : public ForwardingFileSystem {
 public:
  // `Interrupted`: the first reservation is cut short by a signal, as a
  // file system that stops allocating when one arrives answers.
  enum class Reserve { Supported, Unsupported, Interrupted };
  // `Pending::Refused`: neither a file without a name nor a temporary one
  // can be made beside the target.
  enum class Pending { Allowed, Refused };
  // `CopiesOnWrite`: writing over a file's content takes new room too, as
  // on btrfs; a clone (FICLONE) takes none.
  enum class Overwrite { InPlace, CopiesOnWrite };
  NoRoomFileSystem(off_t room, Reserve reserve, Pending pending = Pending::Allowed,
                   Overwrite overwrite = Overwrite::InPlace)
      : room_(room), reserve_(reserve), pending_(pending), overwrite_(overwrite) {}

  int overwrite_needs_space(int) override { return overwrite_ == Overwrite::CopiesOnWrite; }
  int free_space(int, off_t* bytes) override {
    *bytes = room_;
    return 0;
  }
  int clone_file(int from, int to) override {
    if (overwrite_ == Overwrite::InPlace) return -EOPNOTSUPP;
    const off_t size = size_of(from);
    std::string content(static_cast<std::size_t>(size), '\0');
    if (::pread(from, content.data(), content.size(), 0) != size) return -EIO;
    if (ForwardingFileSystem::pwrite(to, content.data(), content.size(), 0) != size) return -EIO;
    return 0;
  }

  int open(const std::string& path, int flags, mode_t mode) override {
    if (pending_ == Pending::Refused &&
        stdfs::path(path).filename().string().find(".tmp-") != std::string::npos) {
      return -EACCES;
    }
    return ForwardingFileSystem::open(path, flags, mode);
  }
  int open_unnamed(const std::string& folder, mode_t mode) override {
    if (pending_ == Pending::Refused) return -EACCES;
    return ForwardingFileSystem::open_unnamed(folder, mode);
  }
  int reserve(int fd, off_t length) override {
    if (reserve_ == Reserve::Unsupported) return -EOPNOTSUPP;
    if (reserve_ == Reserve::Interrupted) {
      reserve_ = Reserve::Supported;
      return -EINTR;
    }
    const off_t growth = std::max<off_t>(0, length - std::max(size_of(fd), reserved_));
    if (growth > room_) return -ENOSPC;
    room_ -= growth;
    reserved_ = std::max(reserved_, length);
    return 0;
  }
  ssize_t write(int fd, const char* data, std::size_t size) override {
    return pwrite(fd, data, size, size_of(fd));
  }
  ssize_t pwrite(int fd, const char* data, std::size_t size, off_t offset) override {
    const off_t covered =
        overwrite_ == Overwrite::CopiesOnWrite ? offset : std::max(size_of(fd), reserved_);
    const off_t free_part = std::max<off_t>(0, covered - offset);
    const off_t fits = free_part + room_;
    if (fits == 0) return -ENOSPC;
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(fits));
    room_ -= std::max<off_t>(0, static_cast<off_t>(n) - free_part);
    return ForwardingFileSystem::pwrite(fd, data, n, offset);
  }

 private:
  off_t size_of(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_size : 0;
  }

  off_t room_;
  Reserve reserve_;
  Pending pending_;
  Overwrite overwrite_;
  off_t reserved_ = 0;
};

std::string no_space(const std::string& path) {
  return "failed to write bytes to file at path: " + path +
         " with error: No space left on device (os error 28)";
}

// A file with a second name is written in place; on a full disk the
// content that does not fit is refused with the file as it was, whether or
// not the file system can reserve the space first.
TEST(WriteInPlace, NeverCutsTheFileShort) {
  const std::string old_board(4096, 'o');
  using Overwrite = NoRoomFileSystem::Overwrite;
  struct Case {
    const char* name;
    NoRoomFileSystem::Reserve reserve;
    off_t room;
    std::size_t new_size;
    bool fits;
    Overwrite overwrite = Overwrite::InPlace;
  };
  for (Case c : {
           Case{"longer_reserved", NoRoomFileSystem::Reserve::Supported, 100, 8192, false},
           Case{"longer_unreserved", NoRoomFileSystem::Reserve::Unsupported, 100, 8192, false},
           Case{"longer_with_room", NoRoomFileSystem::Reserve::Unsupported, 4096, 8192, true},
           Case{"longer_reserved_with_room", NoRoomFileSystem::Reserve::Supported, 4096, 8192,
                true},
           Case{"longer_reserved_after_a_signal", NoRoomFileSystem::Reserve::Interrupted, 4096,
                8192, true},
           Case{"shorter_on_a_full_disk", NoRoomFileSystem::Reserve::Unsupported, 0, 100, true},
           Case{"same_length_on_a_full_disk", NoRoomFileSystem::Reserve::Supported, 0, 4096, true},
           Case{"copy_on_write_longer", NoRoomFileSystem::Reserve::Supported, 6000, 8192, false,
                Overwrite::CopiesOnWrite},
           Case{"copy_on_write_same_length", NoRoomFileSystem::Reserve::Supported, 2048, 4096,
                false, Overwrite::CopiesOnWrite},
           Case{"copy_on_write_shorter", NoRoomFileSystem::Reserve::Supported, 2048, 3000, false,
                Overwrite::CopiesOnWrite},
           Case{"copy_on_write_longer_with_room", NoRoomFileSystem::Reserve::Supported, 8192, 8192,
                true, Overwrite::CopiesOnWrite},
           Case{"copy_on_write_shorter_with_room", NoRoomFileSystem::Reserve::Supported, 3000, 100,
                true, Overwrite::CopiesOnWrite},
       }) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string path = root.path() + "/app-data.json";
    write_file(path, old_board);
    stdfs::create_hard_link(path, root.path() + "/other-name");
    NoRoomFileSystem fs(c.room, c.reserve, NoRoomFileSystem::Pending::Allowed, c.overwrite);
    const std::string new_board(c.new_size, 'n');

    auto written = write_whole_file(path, new_board, {}, fs);

    if (c.fits) {
      ASSERT_TRUE(written.ok()) << written.error().message;
      EXPECT_EQ(read_file(path), new_board);
    } else {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().message, no_space(path));
      EXPECT_EQ(read_file(path), old_board);
    }
    EXPECT_EQ(read_file(root.path() + "/other-name"), read_file(path));
    EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{"app-data.json", "other-name"}));
  }
}

// A new file takes its name only once it is whole: a failed backup leaves
// nothing beside the board.
TEST(WriteNewFile, ThatDoesNotFitLeavesNothing) {
  struct Case {
    const char* name;
    bool create_new;
    NoRoomFileSystem::Pending pending;
  };
  for (Case c : {Case{"created", false, NoRoomFileSystem::Pending::Allowed},
                 Case{"created_new", true, NoRoomFileSystem::Pending::Allowed},
                 Case{"created_in_place", false, NoRoomFileSystem::Pending::Refused},
                 Case{"created_new_in_place", true, NoRoomFileSystem::Pending::Refused}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string path = root.path() + "/app-data.corrupt-20261216T025156.123Z.json";
    NoRoomFileSystem fs(1000, NoRoomFileSystem::Reserve::Supported, c.pending);
    WriteFileOptions options;
    options.create_new = c.create_new;

    auto written = write_whole_file(path, std::string(5000, 'b'), options, fs);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, no_space(path));
    EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{});
  }
}

TEST(WriteNewFile, CreateNewRefusesAnExistingFileAndKeepsIt) {
  TempRoot root;
  const std::string path = root.path() + "/backup.json";
  write_file(path, "first");
  WriteFileOptions options;
  options.create_new = true;

  auto written = write_whole_file(path, "second", options, FileSystem::real());

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message,
            "failed to open file at path: " + path + " with error: File exists (os error 17)");
  EXPECT_EQ(read_file(path), "first");
  EXPECT_EQ(folder_names(root.path()), std::vector<std::string>{"backup.json"});
}

// POSIX ACLs as the system keeps them in "system.posix_acl_access" and
// "system.posix_acl_default": a version, then (tag, permissions, id)
// entries sorted by tag and id.
std::string acl_value(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string value;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return value;
}
constexpr std::uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffff;

// The attributes of a file by name, in name order.
std::vector<std::pair<std::string, std::string>> attributes_of(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  char names[4096];
  ssize_t n = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    ssize_t size = getxattr(path.c_str(), names + at, value, sizeof value);
    out.emplace_back(names + at, std::string(value, size < 0 ? 0 : size));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool set_attribute(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

class ExtendedAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = root_.path() + "/app-data.json";
    write_file(path_, "old");
    if (!set_attribute(path_, "user.tessery-test", "kept")) {
      GTEST_SKIP() << "the temporary folder keeps no user attributes: " << os_error_text(errno);
    }
    // Another user may read; the owning group may not. The mode's group
    // bits hold the mask (r), not the group's own rights (none).
    const std::string acl = acl_value({{kUserObj, 6, kNoId},
                                       {kUser, 4, 65534},
                                       {kGroupObj, 0, kNoId},
                                       {kMask, 4, kNoId},
                                       {kOther, 0, kNoId}});
    if (!set_attribute(path_, "system.posix_acl_access", acl)) {
      GTEST_SKIP() << "the temporary folder keeps no ACLs: " << os_error_text(errno);
    }
  }

  ino_t inode() {
    struct stat info {};
    EXPECT_EQ(stat(path_.c_str(), &info), 0);
    return info.st_ino;
  }
  mode_t mode() {
    struct stat info {};
    EXPECT_EQ(stat(path_.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  TempRoot root_;
  std::string path_;
};

TEST_F(ExtendedAttributes, AReplaceKeepsTheAclAndTheAttributes) {
  const auto before = attributes_of(path_);
  const mode_t mode_before = mode();
  ASSERT_EQ(mode_before, 0640u);
  const ino_t inode_before = inode();

  ASSERT_TRUE(write_whole_file(path_, "new", {}, FileSystem::real()).ok());

  EXPECT_NE(inode(), inode_before) << "the file was not replaced";
  EXPECT_EQ(read_file(path_), "new");
  EXPECT_EQ(attributes_of(path_), before);
  EXPECT_EQ(mode(), mode_before);
}

// An attribute that the new file cannot take (a label that needs a
// privilege, say) sends the write in place, where every attribute stays.
TEST_F(ExtendedAttributes, AnAttributeThatCannotBeCopiedSendsTheWriteInPlace) {
  class Refusing final : public ForwardingFileSystem {
   public:
    int set_open_attribute(int, const std::string& name, const std::string&) override {
      return name.rfind("user.", 0) == 0 ? -EPERM : 0;
    }
  } fs;
  const auto before = attributes_of(path_);
  const ino_t inode_before = inode();

  ASSERT_TRUE(write_whole_file(path_, "new and longer", {}, fs).ok());

  EXPECT_EQ(inode(), inode_before);
  EXPECT_EQ(read_file(path_), "new and longer");
  EXPECT_EQ(attributes_of(path_), before);
  EXPECT_EQ(folder_names(root_.path()), std::vector<std::string>{"app-data.json"});
}

// A folder's default ACL is inherited by each file made in it; a board from
// which its owner took the ACL away must not get it back with a save.
TEST_F(ExtendedAttributes, AnAclInheritedFromTheFolderIsNotAdded) {
  const std::string inherited = acl_value({{kUserObj, 7, kNoId},
                                           {kUser, 7, 65534},
                                           {kGroupObj, 0, kNoId},
                                           {kMask, 7, kNoId},
                                           {kOther, 0, kNoId}});
  ASSERT_TRUE(set_attribute(root_.path(), "system.posix_acl_default", inherited));
  ASSERT_EQ(removexattr(path_.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  const auto before = attributes_of(path_);

  ASSERT_TRUE(write_whole_file(path_, "new", {}, FileSystem::real()).ok());

  EXPECT_EQ(attributes_of(path_), before);
  EXPECT_EQ(mode(), 0640u);
}

}  // namespace
}  // namespace tessery
