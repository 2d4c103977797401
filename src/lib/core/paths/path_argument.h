// The `path` argument of the file operations: read as a URL or a plain path,
// refused when a plain path climbs out with "..", and resolved against a
// base directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/paths/base_directory.h"
#include "core/result.h"

namespace tessery {

struct PathArgument {
  enum class Kind { Url, Plain };
  Kind kind = Kind::Plain;
  std::string text;  // as the page sent it
};

// The reason text of the ".." refusal.
extern const char* const kParentTraversalReason;
// The reason text of the refusal of a path that holds a NUL character.
extern const char* const kNulCharacterReason;

// Reads `text` as a URL when the whole of it parses as an absolute URL with
// a scheme of two or more characters, otherwise as a plain path. A text with
// a NUL fails with kNulCharacterReason, a plain path with a ".." component
// with kParentTraversalReason.
Result<PathArgument> read_path_argument(std::string_view text);

// The local path a URL names: an absolute path from its percent-decoded
// segments, for a URL without host or with the host "localhost". Anything
// else fails with "URL is not a valid path".
Result<std::string> url_to_local_path(std::string_view url);

// The file-system path of the argument: a URL turned into its local path;
// then, with `base`, joined below that folder (an absolute path stays as it
// is). Without `base` a relative path stays relative to the current folder.
Result<std::string> resolve_path_argument(const PathArgument& argument,
                                          std::optional<BaseDirectory> base,
                                          const FolderContext& context);

// Lossy display form: every invalid UTF-8 sequence becomes U+FFFD.
std::string display_path(std::string_view path);

}  // namespace tessery
