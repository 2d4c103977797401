// The `options` argument of the file operations. Keys are camelCase; keys an
// operation does not know are ignored; absent and null mean no options.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "core/ops/fs/file_operations.h"
#include "core/ops/fs/file_writes.h"
#include "core/paths/base_directory.h"
#include "core/result.h"

namespace tessery {

// exists, read_text_file and the other reading operations.
struct FsBaseOptions {
  std::optional<BaseDirectory> base_dir;
  // A `baseDir` outside 1 to 23 fails with "invalid value: {}, expected one
  // of: 1, 2, ..., 23"; one that is not a whole number with a type reason.
  static Result<FsBaseOptions> from_json(const nlohmann::json& value);
};

struct FsMkdirOptions {
  std::optional<BaseDirectory> base_dir;
  Recursive recursive = Recursive::No;
  mode_t mode = 0777;
  static Result<FsMkdirOptions> from_json(const nlohmann::json& value);
};

struct FsWriteOptions {
  std::optional<BaseDirectory> base_dir;
  WriteFileOptions write;
  static Result<FsWriteOptions> from_json(const nlohmann::json& value);
};

// The `options` header of write_text_file: used only when it is made of tab
// and visible ASCII and reads as FsWriteOptions; otherwise every default
// applies (no base directory either).
FsWriteOptions write_options_from_header(const std::optional<std::string>& header);

}  // namespace tessery
