// What the file operations do on disk once their path is resolved and has
// passed the scope test. Each returns the system's failure as the texts the
// page receives ("failed to open file at path: {} with error: {}" and so on).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/os/file_system.h"
#include "core/result.h"

namespace tessery {

enum class Recursive { No, Yes };

struct WriteFileOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  // The permission bits of a file that the write creates, narrowed by the
  // umask; an existing file keeps its own.
  mode_t mode = 0666;
};

// Whether the path names anything, following links; every failure is false.
bool path_exists(const std::string& path, FileSystem& fs);

// The whole content, unchanged.
Result<std::string> read_whole_file(const std::string& path, FileSystem& fs);

// With `Recursive::Yes` every missing parent is made and an existing folder
// is success; otherwise the one folder, which must not exist yet. Every
// folder made gets `mode`, narrowed by the umask.
Result<void> make_directory(const std::string& path, Recursive recursive, mode_t mode,
                            FileSystem& fs);

// Writes `bytes` to `path` as the options say. A write that replaces a
// regular file (append off) goes to a new file in the same folder (without a
// name where the file system allows), which is flushed to the disk, given the
// old file's owner and permissions and renamed over the target: a crash at
// any moment leaves either the old content or the new one, never a mix.
// A target that the caller may not write is refused as an in-place write
// would be. Appends, targets that are not regular files (a device, a pipe),
// files with further hard links and files whose owner the new file could not
// keep are written in place. Leftovers of replaces that a killed process did
// not finish are removed on the first write of each target.
Result<void> write_whole_file(const std::string& path, std::string_view bytes,
                              const WriteFileOptions& options, FileSystem& fs);

// The entries of a folder, without "." and "..": [{name, isDirectory,
// isFile, isSymlink}], in the order the system lists them.
Result<nlohmann::json> read_directory(const std::string& path, FileSystem& fs);

}  // namespace tessery
