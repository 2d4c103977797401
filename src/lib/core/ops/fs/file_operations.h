// What the file operations do on disk once their path is resolved and has
// passed the scope test. Each returns the system's failure as the texts the
// page receives ("failed to open file at path: {} with error: {}" and so on).
// Writing a file is in file_writes.h.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/os/file_system.h"
#include "core/result.h"

namespace tessery {

enum class Recursive { No, Yes };

// Whether the path names anything, following links. Only "No such file or
// directory" both through links and of the name itself is false: a link
// whose target is missing answers true (its target may appear, a drive
// mounted later), and every other failure (a folder that cannot be looked
// into, an I/O error) is an error with the system's text, "failed to get
// metadata of path: {} with error: {}".
Result<bool> path_exists(const std::string& path, FileSystem& fs);

// The whole content, unchanged. Opens without blocking and refuses what is
// not a regular file ("failed to read file as text at path: {} with error:
// not a regular file"), so that a FIFO, a device or a socket in the file's
// place never holds the read up.
Result<std::string> read_whole_file(const std::string& path, FileSystem& fs);

// With `Recursive::Yes` every missing parent is made and an existing folder
// is success; otherwise the one folder, which must not exist yet. Every
// folder made gets `mode`, narrowed by the umask.
Result<void> make_directory(const std::string& path, Recursive recursive, mode_t mode,
                            FileSystem& fs);

// The entries of a folder, without "." and "..": [{name, isDirectory,
// isFile, isSymlink}], in the order the system lists them.
Result<nlohmann::json> read_directory(const std::string& path, FileSystem& fs);

}  // namespace tessery
