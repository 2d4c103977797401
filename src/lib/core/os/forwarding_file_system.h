// A file system that passes every call on to another one, the real one
// unless told otherwise. A fake derives from it and overrides only the calls
// it changes (a fault at one step, a log of the steps), so that a call added
// to the interface reaches the real file system without touching the fakes.
// Holds the other file system by reference: it must outlive this one.
#pragma once

#include "core/os/file_system.h"

namespace tessery {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner = FileSystem::real()) : inner_(inner) {}

  int open(const std::string& path, int flags, mode_t mode) override {
    return inner_.open(path, flags, mode);
  }
  ssize_t write(int fd, const char* data, std::size_t size) override {
    return inner_.write(fd, data, size);
  }
  ssize_t read(int fd, char* data, std::size_t size) override {
    return inner_.read(fd, data, size);
  }
  int fsync(int fd) override { return inner_.fsync(fd); }
  int fstat(int fd, struct stat* info) override { return inner_.fstat(fd, info); }
  int fchmod(int fd, mode_t mode) override { return inner_.fchmod(fd, mode); }
  int fchown(int fd, uid_t uid, gid_t gid) override { return inner_.fchown(fd, uid, gid); }
  int close(int fd) override { return inner_.close(fd); }
  int stat(const std::string& path, struct stat* info) override { return inner_.stat(path, info); }
  int lstat(const std::string& path, struct stat* info) override {
    return inner_.lstat(path, info);
  }
  int check_writable(const std::string& path) override { return inner_.check_writable(path); }
  int rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  int unlink(const std::string& path) override { return inner_.unlink(path); }
  int mkdir(const std::string& path, mode_t mode) override { return inner_.mkdir(path, mode); }
  int open_unnamed(const std::string& folder, mode_t mode) override {
    return inner_.open_unnamed(folder, mode);
  }
  int link_open_file(int fd, const std::string& path) override {
    return inner_.link_open_file(fd, path);
  }
  int list_folder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    return inner_.list_folder(folder, entries);
  }
  int readlink(const std::string& path, std::string* target) override {
    return inner_.readlink(path, target);
  }
  int realpath(const std::string& path, std::string* canonical) override {
    return inner_.realpath(path, canonical);
  }

 private:
  FileSystem& inner_;
};

}  // namespace tessery
