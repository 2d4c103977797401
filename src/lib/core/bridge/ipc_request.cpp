/*
 * Turns a POST to the command origin into a CommandRequest and builds the HTTP answers that go
 * back. parse_ipc_request reads its parts in a fixed order with the local helpers, and the first
 * failure ends the read with its message. with_cors_headers is applied to a response that is
 * already built.
 */
#include "core/bridge/ipc_request.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "core/encoding/json_text.h"
#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";

std::string command_name_of(std::string_view url) {
  // The rewritten URL is "<protocol>://<host>/<path>"; the path ends at a
  // query or a fragment.
  std::size_t start = 0;
  if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    start = scheme_end + 3;
  }
  std::size_t path = url.find_first_of("/?#", start);
  // If no slash comes before a query, a fragment or the end, there is no path, and the command
  // name is empty.
  if (path == std::string_view::npos || url[path] != '/') return {};
  std::size_t end = url.find_first_of("?#", path);
  std::string_view encoded =
      url.substr(path + 1, end == std::string_view::npos ? end : end - path - 1);
  return utf8_lossy(percent_decode(encoded));
}

// The token characters of HTTP: digits, letters (c | 0x20 folds upper case onto lower case) and
// the listed symbols.
bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct MediaType {
  std::string_view essence;  // "type/subtype" as written
  bool has_parameters = false;
};

// type "/" subtype *( ";" name "=" ( token / quoted-string ) ), with optional
// whitespace around the separators.
std::optional<MediaType> parse_media_type(std::string_view value) {
  // One cursor i is shared by the lambdas. token advances past token characters and returns how
  // many it took, so zero means no token was there.
  value = trim(value);
  std::size_t i = 0;
  auto token = [&]() {
    std::size_t begin = i;
    while (i < value.size() && is_token_char(static_cast<unsigned char>(value[i]))) ++i;
    return i - begin;
  };
  auto skip_space = [&]() {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  };
  if (token() == 0 || i >= value.size() || value[i] != '/') return std::nullopt;
  ++i;
  if (token() == 0) return std::nullopt;
  // Here i sits just past the subtype, so the essence of "text/plain; a=b" is "text/plain".
  MediaType type{value.substr(0, i), false};
  skip_space();
  while (i < value.size()) {
    if (value[i] != ';') return std::nullopt;
    ++i;
    skip_space();
    if (i == value.size()) break;  // a trailing ";" names no parameter
    if (token() == 0 || i >= value.size() || value[i] != '=') return std::nullopt;
    ++i;
    // A quoted value runs to the first unescaped double quote, and a backslash skips the character
    // after it. A value left open fails the parse.
    if (i < value.size() && value[i] == '"') {
      ++i;
      bool closed = false;
      while (i < value.size()) {
        char c = value[i++];
        if (c == '\\' && i < value.size()) {
          ++i;
        } else if (c == '"') {
          closed = true;
          break;
        }
      }
      if (!closed) return std::nullopt;
    } else if (token() == 0) {
      return std::nullopt;
    }
    // Only records that a parameter exists; its name and value are not kept, and parse_ipc_request
    // refuses any type that has parameters.
    type.has_parameters = true;
    skip_space();
  }
  return type;
}

// A header value that must be readable as text: absent, or present but not
// visible ASCII, each with its own failure.
Result<std::string> text_header(const ProtocolRequest& request, std::string_view name,
                                std::string_view not_text) {
  auto value = request.headers.get(name);
  if (!value) return make_error("missing " + std::string(name) + " header");
  if (!is_visible_ascii(*value)) return make_error(std::string(not_text));
  return *value;
}

// Decimal digits with an optional leading "+", fitting 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // from_chars takes no sign, so one leading plus is dropped first. The digit loop refuses signs,
  // spaces and any other character, and from_chars refuses values above 4294967295, such as
  // "4294967296".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both failures carry the header's name, so an absent Host-Error reads "missing Host-Error
// header".
Result<std::uint32_t> callback_header(const ProtocolRequest& request, std::string_view name) {
  auto text = text_header(request, name, std::string(name) + " header value must be a string");
  if (!text) return text.error();
  auto number = parse_u32(text.value());
  if (!number) {
    return make_error(std::string(name) + " header value must be a numeric string");
  }
  return *number;
}

// A scheme is a letter followed by letters, digits, plus signs, minus signs or dots, in either
// case.
bool is_scheme(std::string_view s) {
  if (s.empty() || !((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z')) return false;
  for (char c : s) {
    bool ok = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Enough of URL parsing to refuse what no browser sends as an origin: a
// value without a scheme (such as "null"), and a web scheme without a host.
bool is_url(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !is_scheme(text.substr(0, colon))) return false;
  std::string scheme(text.substr(0, colon));
  for (auto& c : scheme) c = static_cast<char>(c | 0x20);
  std::string_view rest = text.substr(colon + 1);
  bool special =
      scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
  if (!special) return true;
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::size_t host_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, host_end);
  // Slashes and backslashes after the colon are skipped, then user information up to the last @ is
  // dropped. A port is cut off unless the host is bracketed.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
  return !host.empty() && host.find_first_of(" <>^|%") == std::string_view::npos;
}

}  // namespace

Result<CommandRequest> parse_ipc_request(const ProtocolRequest& request) {
  CommandRequest out;
  out.cmd = command_name_of(request.url);

  // A Content-Type that is absent or not visible ASCII counts as octet-stream. A visible value
  // that does not parse fails the request.
  std::string content_type(kOctetStream);
  if (auto value = request.headers.get("Content-Type"); value && is_visible_ascii(*value)) {
    if (!parse_media_type(*value)) return make_error("unknown content type");
    content_type = *value;
  }

  auto key = text_header(request, kInvokeKeyHeader,
                         std::string(kInvokeKeyHeader) + " header value must be a string");
  if (!key) return key.error();
  out.invoke_key = std::move(key).value();

  auto origin = request.headers.get("Origin");
  if (!origin) return make_error("missing Origin header");
  if (!is_visible_ascii(*origin)) return make_error("Origin header value must be a string");
  if (!is_url(trim(*origin))) return make_error("Origin header is not a valid URL");
  out.origin = std::string(trim(*origin));

  auto callback = callback_header(request, kCallbackHeader);
  if (!callback) return callback.error();
  out.callback = callback.value();
  auto error = callback_header(request, kErrorHeader);
  if (!error) return error.error();
  out.error = error.value();

  auto media = parse_media_type(content_type);
  std::string_view essence = media ? media->essence : std::string_view(content_type);
  // Any parameter makes the type unsupported, so "application/json; charset=utf-8" falls to the
  // not-implemented failure. Essences compare without regard to case.
  bool plain = media && !media->has_parameters;
  if (plain && equals_ignore_ascii_case(essence, kOctetStream)) {
    out.body = CommandBody::from_bytes(request.body);
  } else if (plain && equals_ignore_ascii_case(essence, kJson)) {
    // An empty JSON body stands for an empty object, so a command without arguments may send no
    // body.
    if (request.body.empty()) {
      out.body = CommandBody::from_json(Json::object());
    } else {
      Json value;
      std::string message;
      if (!parse_json(request.body, value, message)) return make_error(message);
      out.body = CommandBody::from_json(std::move(value));
    }
  } else {
    return make_error("content type " + std::string(trim(content_type)) + " is not implemented");
  }

  // All request headers travel on, the invoke key and callback headers included, so commands with
  // raw bodies can read their further values.
  out.headers = request.headers;
  return out;
}

// The status is 200 for failures too. The outcome is in Host-Response, and a failure's JSON value
// is sent as application/json.
ProtocolResponse ipc_answer_response(const CommandAnswer& answer) {
  ProtocolResponse response;
  response.status = 200;
  response.headers.set(std::string(kResponseHeader), answer.ok() ? "ok" : "error");
  response.headers.set(
      "Content-Type",
      std::string(answer.kind == CommandAnswer::Kind::Bytes ? kOctetStream : kJson));
  response.body = answer.data;
  return response;
}

ProtocolResponse ipc_preflight_response() {
  ProtocolResponse response;
  response.status = 200;
  response.headers.set("Access-Control-Allow-Headers", "*");
  return response;
}

ProtocolResponse ipc_text_response(int status, std::string text) {
  ProtocolResponse response;
  response.status = status;
  response.headers.set("Content-Type", "text/plain");
  response.body = std::move(text);
  return response;
}

ProtocolResponse with_cors_headers(ProtocolResponse response) {
  response.headers.set("Access-Control-Allow-Origin", "*");
  response.headers.set("Access-Control-Expose-Headers", std::string(kResponseHeader));
  return response;
}

}  // namespace tessery
