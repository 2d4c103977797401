// Writing bytes to an open file, the steps that every kind of file write
// shares.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/os/file_system.h"

namespace tessery {

// Writes every byte at `offset` on (or at the file's position when `offset`
// is negative), retrying interrupted writes. Empty on success, else the
// reason: the system's error text, or "failed to write whole buffer" where
// the file takes nothing more.
std::string write_all(FileSystem& fs, int fd, std::string_view bytes, off_t offset = -1);

// write_all at the file's position, then a flush to the disk.
std::string write_and_flush(FileSystem& fs, int fd, std::string_view bytes);

// Flushes `folder` after a name changed in it. A folder this process may
// not open, or one on a file system that cannot flush folders, counts as
// flushed: the name is then as safe as the system makes it.
int flush_folder_where_possible(const std::string& folder, FileSystem& fs);

}  // namespace tessery
