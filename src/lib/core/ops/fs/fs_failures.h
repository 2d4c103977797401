// The failure texts of the file operations that embed a system error: each
// names what failed and the path, and ends with the system's message.
#pragma once

#include <string>

#include "core/os/file_system.h"
#include "core/paths/path_argument.h"
#include "core/result.h"

namespace tessery {

inline Error open_failure(const std::string& path, int error_number) {
  return make_error("failed to open file at path: " + display_path(path) +
                    " with error: " + os_error_text(error_number));
}

// `reason`: the system's error text, or a fixed one such as "failed to
// write whole buffer".
inline Error write_failure(const std::string& path, const std::string& reason) {
  return make_error("failed to write bytes to file at path: " + display_path(path) +
                    " with error: " + reason);
}

inline Error write_failure(const std::string& path, int error_number) {
  return write_failure(path, os_error_text(error_number));
}

// `reason`: the system's error text, or a fixed one such as "not a regular
// file".
inline Error read_failure(const std::string& path, const std::string& reason) {
  return make_error("failed to read file as text at path: " + display_path(path) +
                    " with error: " + reason);
}

inline Error read_failure(const std::string& path, int error_number) {
  return read_failure(path, os_error_text(error_number));
}

inline Error metadata_failure(const std::string& path, int error_number) {
  return make_error("failed to get metadata of path: " + display_path(path) +
                    " with error: " + os_error_text(error_number));
}

// A line reader knows its file only by its descriptor: the text names no path.
inline Error read_line_failure(int error_number) {
  return make_error("failed to read file as text with error: " + os_error_text(error_number));
}

inline Error create_directory_failure(const std::string& path, int error_number) {
  return make_error("failed to create directory at path: " + display_path(path) +
                    " with error: " + os_error_text(error_number));
}

inline Error read_directory_failure(const std::string& path, int error_number) {
  return make_error("failed to read directory at path: " + display_path(path) +
                    " with error: " + os_error_text(error_number));
}

}  // namespace tessery
