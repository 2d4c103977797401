#include "core/encoding/text_encoding.h"

#include <cstdint>
#include <cstring>

namespace tessery {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the valid multi-byte sequence that starts at s[i] (whose lead
// is not ASCII), or 0 with `bad` set to the length of the maximal invalid
// subpart there.
std::size_t utf8_sequence(const unsigned char* s, std::size_t i, std::size_t n, std::size_t& bad) {
  unsigned char c = s[i];
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  // The second byte has a narrower range for some leads; the rest are plain
  // continuation bytes. Stop at the first byte that does not fit: what was
  // read so far is one invalid subpart.
  std::size_t j = 1;
  for (; j <= need; ++j) {
    if (i + j >= n) break;
    unsigned char b = s[i + j];
    unsigned char min = j == 1 ? lo : 0x80;
    unsigned char max = j == 1 ? hi : 0xBF;
    if (b < min || b > max) break;
  }
  if (j > need) return need + 1;
  bad = j;
  return 0;
}

// The end of the run of ASCII bytes from s[i].
std::size_t ascii_run_end(const unsigned char* s, std::size_t i, std::size_t n) {
  // Eight bytes at a time while none has its high bit set.
  for (std::uint64_t word; i + 8 <= n; i += 8) {
    std::memcpy(&word, s + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII go over whole.
    std::size_t end = ascii_run_end(s, i, n);
    out.append(bytes.substr(i, end - i));
    i = end;
    if (i == n) break;
    std::size_t bad = 0;
    if (std::size_t length = utf8_sequence(s, i, n, bad)) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  return out;
}

bool is_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while ((i = ascii_run_end(s, i, n)) < n) {
    std::size_t bad = 0;
    std::size_t length = utf8_sequence(s, i, n, bad);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::optional<char32_t> next_utf8(std::string_view bytes, std::size_t& pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  if (s[pos] < 0x80) return s[pos++];
  std::size_t bad = 0;
  const std::size_t length = utf8_sequence(s, pos, bytes.size(), bad);
  if (length == 0) return std::nullopt;
  // The lead keeps 6 - length bits (5 of a two-byte lead, 3 of a four-byte).
  char32_t cp = s[pos] & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (s[pos + k] & 0x3F);
  pos += length;
  return cp;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_visible_ascii(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

}  // namespace tessery
