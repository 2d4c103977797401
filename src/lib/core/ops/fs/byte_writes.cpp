/*
 * Shared write steps: write_all repeats partial writes until every byte lands, write_and_flush
 * runs fsync only after a whole write, and a folder flush that fails with EACCES or EINVAL counts
 * as done.
 */
#include "core/ops/fs/byte_writes.h"

#include <cerrno>

namespace tessery {

std::string write_all(FileSystem& fs, int fd, std::string_view bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* data = bytes.data() + done;
    const std::size_t size = bytes.size() - done;
    // pwrite goes to the offset plus what is already written: 10 bytes at offset 100 with 4
    // written continue at 104 with 6 left.
    ssize_t n = offset < 0 ? fs.write(fd, data, size)
                           : fs.pwrite(fd, data, size, offset + static_cast<off_t>(done));
    if (n == -EINTR) continue;
    if (n < 0) return os_error_text(static_cast<int>(-n));
    if (n == 0) return "failed to write whole buffer";
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string write_and_flush(FileSystem& fs, int fd, std::string_view bytes) {
  std::string failed = write_all(fs, fd, bytes);
  if (failed.empty()) {
    if (int r = fs.fsync(fd); r < 0) failed = os_error_text(-r);
  }
  return failed;
}

int flush_folder_where_possible(const std::string& folder, FileSystem& fs) {
  int r = fs.sync_folder(folder);
  return r == -EACCES || r == -EINVAL ? 0 : r;
}

}  // namespace tessery
