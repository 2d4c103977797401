// A file system that passes every call on to another one, the real one
// unless told otherwise. A fake derives from it and overrides only the calls
// it changes (a fault at one step, a log of the steps), so that a call added
// to the interface reaches the real file system without touching the fakes.
// Holds the other file system by reference: it must outlive this one.
#pragma once

#include "core/os/file_system.h"

namespace tessery {

// Every override passes its arguments unchanged to inner_ and returns inner_'s result untouched,
// so a subclass that overrides nothing behaves exactly like the wrapped file system. Because each
// call is virtual, an override replaces only that one step, and the others keep reaching inner_.
class ForwardingFileSystem : public FileSystem {
 public:
  // The default argument is evaluated on each construction that omits it. The reference is bound
  // once and refers to the same file system for the object's whole life.
  explicit ForwardingFileSystem(FileSystem& inner = FileSystem::real()) : inner_(inner) {}

  int open(const std::string& path, int flags, mode_t mode) override {
    return inner_.open(path, flags, mode);
  }
  ssize_t write(int fd, const char* data, std::size_t size) override {
    return inner_.write(fd, data, size);
  }
  ssize_t pwrite(int fd, const char* data, std::size_t size, off_t offset) override {
    return inner_.pwrite(fd, data, size, offset);
  }
  ssize_t read(int fd, char* data, std::size_t size) override {
    return inner_.read(fd, data, size);
  }
  int fsync(int fd) override { return inner_.fsync(fd); }
  int reserve(int fd, off_t length) override { return inner_.reserve(fd, length); }
  int ftruncate(int fd, off_t length) override { return inner_.ftruncate(fd, length); }
  // For the stat family, the caller's info pointer is handed on as is; this layer neither checks
  // it nor fills it.
  int fstat(int fd, struct stat* info) override { return inner_.fstat(fd, info); }
  int fchmod(int fd, mode_t mode) override { return inner_.fchmod(fd, mode); }
  int fchown(int fd, uid_t uid, gid_t gid) override { return inner_.fchown(fd, uid, gid); }
  int close(int fd) override { return inner_.close(fd); }
  int stat(const std::string& path, struct stat* info) override { return inner_.stat(path, info); }
  int lstat(const std::string& path, struct stat* info) override {
    return inner_.lstat(path, info);
  }
  int check_writable(const std::string& path) override { return inner_.check_writable(path); }
  // rename and rename_noreplace forward separately, so a fake can intercept one while the other
  // still reaches inner_.
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int rename_noreplace(const std::string& from, const std::string& to) override {
    return inner_.rename_noreplace(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    return inner_.link(from, to);
  }
  int unlink(const std::string& path) override { return inner_.unlink(path); }
  int mkdir(const std::string& path, mode_t mode) override { return inner_.mkdir(path, mode); }
  // open_unnamed and link_open_file are separate calls, so a fake can fail the linking step while
  // the open still goes through, or the reverse.
  int open_unnamed(const std::string& folder, mode_t mode) override {
    return inner_.open_unnamed(folder, mode);
  }
  int link_open_file(int fd, const std::string& path) override {
    return inner_.link_open_file(fd, path);
  }
  // Calls that report through a pointer (entries, names, value, flags, bytes, target, canonical)
  // pass it straight on. A fake that overrides one of them takes over filling that pointer.
  int list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    return inner_.list_folder(folder, entries);
  }
  int sync_folder(const std::string& folder) override { return inner_.sync_folder(folder); }
  int list_attributes(const std::string& path, std::vector<std::string>* names) override {
    return inner_.list_attributes(path, names);
  }
  int get_attribute(const std::string& path, const std::string& name, std::string* value) override {
    return inner_.get_attribute(path, name, value);
  }
  int list_open_attributes(int fd, std::vector<std::string>* names) override {
    return inner_.list_open_attributes(fd, names);
  }
  int get_open_attribute(int fd, const std::string& name, std::string* value) override {
    return inner_.get_open_attribute(fd, name, value);
  }
  int set_open_attribute(int fd, const std::string& name, const std::string& value) override {
    return inner_.set_open_attribute(fd, name, value);
  }
  int remove_open_attribute(int fd, const std::string& name) override {
    return inner_.remove_open_attribute(fd, name);
  }
  int get_flags(const std::string& path, unsigned* flags) override {
    return inner_.get_flags(path, flags);
  }
  int get_open_flags(int fd, unsigned* flags) override { return inner_.get_open_flags(fd, flags); }
  int set_open_flags(int fd, unsigned flags) override { return inner_.set_open_flags(fd, flags); }
  int unshare(int fd, off_t length) override { return inner_.unshare(fd, length); }
  int overwrite_needs_space(int fd) override { return inner_.overwrite_needs_space(fd); }
  int clone_file(int from, int to) override { return inner_.clone_file(from, to); }
  int free_space(int fd, off_t* bytes) override { return inner_.free_space(fd, bytes); }
  int readlink(const std::string& path, std::string* target) override {
    return inner_.readlink(path, target);
  }
  int realpath(const std::string& path, std::string* canonical) override {
    return inner_.realpath(path, canonical);
  }

 private:
  // A reference member makes the class impossible to copy-assign. Copy construction still works
  // and gives a second forwarder to the same inner file system.
  FileSystem& inner_;
};

}  // namespace tessery
