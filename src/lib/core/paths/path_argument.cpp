/*
 * Reads path arguments from the page and turns them into local paths. read_path_argument rejects
 * NUL characters and tags the text either as a URL, when parse_url accepts it with a scheme of two
 * or more characters, or as a plain path without ".." steps. parse_url keeps only the scheme, host
 * and dot-normalised path that url_to_local_path needs to accept file-style URLs.
 * resolve_path_argument then joins the result to a base directory, rewriting root and parent steps
 * below the Resource folder.
 */
#include "core/paths/path_argument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "core/encoding/text_encoding.h"
#include "core/paths/path_components.h"

namespace tessery {

// Returned for a plain path with a ".." step.
const char* const kParentTraversalReason =
    "path is not safe: cannot traverse directory, rewrite the path without the use of `../`";

// Returned when the argument contains a NUL character.
const char* const kNulCharacterReason = "path must not contain a NUL character";

namespace {

// The schemes for which "\" counts as "/" and an authority is read.
bool is_special_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> kSpecial = {"http", "https", "ws",
                                                               "wss",  "ftp",   "file"};
  return std::find(kSpecial.begin(), kSpecial.end(), scheme) != kSpecial.end();
}

// The pieces of an absolute URL that the file operations need.
struct ParsedUrl {
  std::string scheme;  // lower case
  bool has_host = false;
  std::string host;
  bool opaque = false;  // no hierarchical path ("mailto:x")
  std::string path;     // still percent-encoded, dot segments removed
};

// Checks one host character: controls, DEL and this set make the text not a URL; the caller lets
// "[" and "]" through for bracketed hosts.
bool forbidden_host_char(char c) {
  static constexpr std::string_view kForbidden = " #/<>?@[\\]^|%";
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
         kForbidden.find(c) != std::string_view::npos;
}

// Dot segments may be percent-encoded in either case, so "%2E" and ".%2e" count as dots.
bool is_single_dot(std::string_view s) { return s == "." || ascii_lower(s) == "%2e"; }
bool is_double_dot(std::string_view s) {
  std::string l = ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Folds dot segments: "/a/./b/../c" gives "/a/c", and "/a/.." gives "/". A final dot segment
// leaves a trailing "/", and "/a/b/" keeps its trailing "/" through the empty last segment.
std::string normalise_path(std::string_view raw, bool special) {
  std::vector<std::string> out;
  std::string segment;
  bool trailing = false;
  auto flush = [&](bool last) {
    if (is_double_dot(segment)) {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else if (is_single_dot(segment)) {
      trailing = true;
    } else {
      out.push_back(segment);
      trailing = false;
    }
    (void)last;
    segment.clear();
  };
  std::size_t i = 0;
  // Only one leading separator is skipped; any further one makes an empty segment, which is kept.
  if (!raw.empty() && (raw[0] == '/' || (special && raw[0] == '\\'))) i = 1;
  for (; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '/' || (special && c == '\\')) {
      flush(false);
    } else {
      segment += c;
    }
  }
  flush(true);
  std::string path;
  for (const auto& s : out) path += "/" + s;
  // An empty result becomes "/", so a path is never empty.
  if (trailing || path.empty()) path += "/";
  return path;
}

std::optional<ParsedUrl> parse_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces are not part of a URL, and
  // tabs and newlines inside it are dropped.
  std::size_t first = 0;
  std::size_t last = input.size();
  while (first < last && static_cast<unsigned char>(input[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(input[last - 1]) <= 0x20) --last;
  std::string text;
  for (char c : input.substr(first, last - first)) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  // A scheme must start with a letter, so "/tmp/x" and "./x" are not URLs.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::size_t colon = 1;
  while (colon < text.size() && (std::isalnum(static_cast<unsigned char>(text[colon])) ||
                                 text[colon] == '+' || text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  // Text without a colon after the scheme characters, such as "dir/file", is not a URL; "C:\dir"
  // is read with the one-letter scheme "c".
  if (colon >= text.size() || text[colon] != ':') return std::nullopt;
  ParsedUrl url;
  url.scheme = ascii_lower(std::string_view(text).substr(0, colon));
  std::string_view rest = std::string_view(text).substr(colon + 1);
  // The query and fragment play no part in the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  bool special = is_special_scheme(url.scheme);
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  bool authority = rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1]);
  // For example, "http:example.com/x" is read with the host "example.com".
  if (special && url.scheme != "file" && !authority) {
    // Special schemes read an authority even without the two slashes.
    while (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
    authority = true;
  } else if (authority) {
    rest.remove_prefix(2);
    if (special && url.scheme != "file") {
      while (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
    }
  }
  if (authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view auth = rest.substr(0, end);
    rest.remove_prefix(end);
    // Credentials up to the last "@" are dropped.
    std::size_t at = auth.rfind('@');
    if (at != std::string_view::npos) auth.remove_prefix(at + 1);
    std::size_t port = auth.rfind(':');
    if (port != std::string_view::npos && auth.find(']') == std::string_view::npos) {
      std::string_view digits = auth.substr(port + 1);
      if (!std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
      }
      auth = auth.substr(0, port);
    }
    if (special && url.scheme != "file" && auth.empty()) return std::nullopt;
    for (char c : auth) {
      if (forbidden_host_char(c) && !(c == '[' || c == ']')) return std::nullopt;
    }
    url.host = special ? ascii_lower(auth) : std::string(auth);
    url.has_host = !url.host.empty();
    url.path = normalise_path(rest, special);
    return url;
  }
  // A non-special scheme without a leading "/" is opaque, as "mailto:x" is, and has no path.
  if (!special && (rest.empty() || rest[0] != '/')) {
    url.opaque = true;
    return url;
  }
  url.path = normalise_path(rest, special);
  return url;
}

}  // namespace

Result<PathArgument> read_path_argument(std::string_view text) {
  // The system would end the path at the NUL and act on a shorter one than
  // the scope test saw.
  if (text.find('\0') != std::string_view::npos) return make_error(kNulCharacterReason);
  // A one-letter scheme is a drive letter, so "C:\dir" falls through to the plain-path checks.
  if (auto url = parse_url(text); url && url->scheme.size() >= 2) {
    return PathArgument{PathArgument::Kind::Url, std::string(text)};
  }
  // Only plain paths are checked for ".."; in URLs parse_url has already folded dot segments.
  for (std::string_view part : split_path(text)) {
    if (part == "..") return make_error(kParentTraversalReason);
  }
  return PathArgument{PathArgument::Kind::Plain, std::string(text)};
}

Result<std::string> url_to_local_path(std::string_view text) {
  auto url = parse_url(text);
  const Error invalid = make_error("URL is not a valid path");
  if (!url || url->opaque) return invalid;
  // Only an empty host or "localhost" names this machine.
  if (url->has_host && url->host != "localhost") return invalid;
  std::string path = percent_decode(url->path);
  // This catches a NUL that only appears on decoding, such as "%00".
  if (path.find('\0') != std::string::npos) return invalid;
  // "/a/" names the folder "/a"; keep the root itself.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> resolve_path_argument(const PathArgument& argument,
                                          std::optional<BaseDirectory> base,
                                          const FolderContext& context) {
  std::string path = argument.text;
  if (argument.kind == PathArgument::Kind::Url) {
    auto local = url_to_local_path(argument.text);
    if (!local) return local;
    path = std::move(local.value());
  }
  // Without a base the path is returned as given, relative or not.
  if (!base) return path;
  auto folder = resolve_base_directory(*base, context);
  if (!folder) return folder;
  // For "/../x", if split_path gives the parts "", ".." and "x", this yields "_root_/_up_/x" below
  // the program's folder.
  if (*base == BaseDirectory::Resource) {
    // Below the program's own folder a path never leaves it: the root and
    // parent steps become ordinary folder names.
    std::string rebuilt;
    bool first = true;
    for (std::string_view part : split_path(path)) {
      std::string piece;
      if (first && part.empty() && !path.empty() && path[0] == '/') {
        piece = "_root_";
      } else if (part.empty() || part == ".") {
        first = false;
        continue;
      } else if (part == "..") {
        piece = "_up_";
      } else {
        piece = std::string(part);
      }
      first = false;
      if (!rebuilt.empty()) rebuilt += "/";
      rebuilt += piece;
    }
    path = rebuilt;
  } else if (!path.empty() && path[0] == '/') {
    return path;
  }
  std::string joined = folder.value();
  // Base folders come without a trailing slash, so one is added before the relative part.
  if (joined.empty() || joined.back() != '/') joined += "/";
  return joined + path;
}

// Invalid UTF-8 is replaced so that the path can be shown as text.
std::string display_path(std::string_view path) { return utf8_lossy(path); }

}  // namespace tessery
