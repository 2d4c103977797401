/*
 * Guesses a MIME type from content's leading bytes and, for pages, from the file's name.
 * sniff_content_type tries the fixed signatures in table order, then the RIFF forms, then HTML,
 * XML and a script's "#!" line, and falls back to "text/plain". page_content_type takes a sniffed
 * type other than "text/plain", except for ".svg" names, and otherwise looks the extension up in a
 * small table, ending at "text/html".
 */
#include "core/page/content_type.h"

#include <array>

#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

// One fixed byte pattern and the type it names; `offset` is where in the content the pattern must
// start.
struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Checked in order; the first that matches names the type.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "II*\x00"sv, "image/tiff"},
    Signature{0, "MM\x00*"sv, "image/tiff"},
    Signature{4, "ftypavif"sv, "image/avif"},
    Signature{4, "ftypheic"sv, "image/heic"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "MThd"sv, "audio/midi"},
    Signature{4, "ftypM4A"sv, "audio/mp4"},
    Signature{4, "ftyp"sv, "video/mp4"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
    Signature{0, "FLV"sv, "video/x-flv"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1f\x8b"sv, "application/gzip"},
    Signature{0, "BZh"sv, "application/x-bzip2"},
    Signature{0,
              "\xfd"
              "7zXZ\x00"sv,
              "application/x-xz"},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv, "application/x-7z-compressed"},
    Signature{0, "Rar!\x1a\x07"sv, "application/vnd.rar"},
    Signature{257, "ustar"sv, "application/x-tar"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "{\\rtf"sv, "application/rtf"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"},
    Signature{0,
              "\x7f"
              "ELF"sv,
              "application/x-executable"},
    Signature{0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
    Signature{0, "\xca\xfe\xba\xbe"sv, "application/java-vm"},
    Signature{0, "SQLite format 3\x00"sv, "application/vnd.sqlite3"},
};

// The size check comes first, so bytes[s.offset] is in range, and every magic in the table is
// non-empty, so magic[0] is too; the tar signature at 257 needs at least 262 bytes.
bool matches_at(std::string_view bytes, const Signature& s) {
  // The first byte alone turns most signatures down.
  return bytes.size() >= s.offset + s.magic.size() && bytes[s.offset] == s.magic[0] &&
         bytes.substr(s.offset, s.magic.size()) == s.magic;
}

// Compares ASCII letters without case, so "<html" and "<HTML" both match "<HTML".
bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Only these five count as white space; a vertical tab does not.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view skip_white(std::string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  return text;
}

// The HTML patterns of the MIME Sniffing standard for a resource of unknown
// type: the tag, then a space or ">" ("tag-terminating byte").
bool looks_like_html(std::string_view bytes) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!DOCTYPE HTML",
                                                             "<HTML",
                                                             "<HEAD",
                                                             "<SCRIPT",
                                                             "<IFRAME",
                                                             "<H1",
                                                             "<DIV",
                                                             "<FONT",
                                                             "<TABLE",
                                                             "<A",
                                                             "<STYLE",
                                                             "<TITLE",
                                                             "<B",
                                                             "<BODY",
                                                             "<BR",
                                                             "<P",
                                                             "<!--"};
  // Leading white space is skipped, so "\n  <p>" is tested as "<p>".
  std::string_view text = skip_white(bytes);
  for (std::string_view tag : kTags) {
    // A tag must be followed by at least one byte, the terminating one, so "<p" alone does not
    // match.
    if (!starts_with_ignore_case(text, tag) || text.size() <= tag.size()) continue;
    char next = text[tag.size()];
    // "<BODY " fails "<B" since 'O' follows, but matches "<BODY" later in the list; "<pre>"
    // matches no tag, since 'r' follows "<P".
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

bool looks_like_xml(std::string_view bytes) {
  std::string_view text = bytes;
  // White space and the listed byte-order marks are stripped in rounds until a round removes
  // nothing, so they may come in any order and number before "<?xml".
  for (;;) {
    std::size_t before = text.size();
    text = skip_white(text);
    for (std::string_view bom : {"\xef\xbb\xbf"sv, "\xfe\xff"sv, "\xff\xfe"sv}) {
      if (text.starts_with(bom)) text.remove_prefix(bom.size());
    }
    if (text.size() == before) break;
  }
  return starts_with_ignore_case(text, "<?xml");
}

}  // namespace

std::string_view sniff_content_type(std::string_view bytes) {
  // The first match wins, so the three specific "ftyp" entries at offset 4 must stay above the
  // bare "ftyp" that names video/mp4, which would otherwise take them all.
  for (const Signature& s : kSignatures) {
    if (matches_at(bytes, s)) return s.type;
  }
  // WAVE and WebP share the RIFF container.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF")) {
    if (bytes.substr(8, 4) == "WAVE") return "audio/wav";
    if (bytes.substr(8, 4) == "WEBP") return "image/webp";
    if (bytes.substr(8, 4) == "AVI ") return "video/x-msvideo";
  }
  if (looks_like_html(bytes)) return "text/html";
  if (looks_like_xml(bytes)) return "text/xml";
  // At least one byte must follow "#!".
  if (bytes.size() >= 3 && bytes.starts_with("#!")) return "text/x-shellscript";
  return "text/plain";
}

std::string page_content_type(std::string_view bytes, std::string_view path) {
  // An SVG file is XML text and would sniff as "text/xml" through a leading "<?xml", so its name
  // decides instead.
  if (!path.ends_with(".svg")) {
    std::string_view sniffed = sniff_content_type(bytes);
    // Only a definite sniffed type wins; a plain text file falls through to its extension, so
    // "style.css" gets "text/css".
    if (sniffed != "text/plain") return std::string(sniffed);
  }
  std::size_t dot = path.rfind('.');
  // The extension is what follows the last dot anywhere in the path: "app.min.js" gives "js", a
  // name without a dot is compared whole, and "v1.2/index" gives "2/index", which matches nothing.
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Mapping {
    std::string_view ext, type;
  };
  static constexpr std::array<Mapping, 16> kTable = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& m : kTable) {
    // Comparison is case-sensitive: "INDEX.JS" finds no row.
    if (m.ext == ext) return std::string(m.type);
  }
  // Whatever the table lacks is served as "text/html".
  return "text/html";
}

}  // namespace tessery
