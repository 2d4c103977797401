/*
 * Parses and prints semantic version strings. `parse` first removes the build metadata after the
 * first '+'. It then removes the pre-release after the first '-' of what remains, and splits the
 * rest at its first two dots into three decimal numbers. `to_string` puts the parts back together,
 * and equality compares every part except the build metadata.
 */
#include "context/package_info.h"

#include <cctype>
#include <charconv>

namespace tessery {
namespace {

// Rejects empty text and any leading zero ("07" fails, "0" passes). `from_chars` must use up the
// whole text and fit in 64 bits, so "1x" and "18446744073709551616" both fail.
bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last identifier is checked at i == size, as if
  // a dot followed it. This is why "a..b" and "a." fail on the empty piece.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.') {
      char c = text[i];
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
      continue;
    }
    std::string_view id = text.substr(start, i - start);
    if (id.empty()) return false;
    bool numeric = id.find_first_not_of("0123456789") == std::string_view::npos;
    // With the flag set, numeric identifiers such as "01" are refused, while "0" and "0a" pass.
    // Build metadata is checked without the flag.
    if (numeric_without_leading_zero && numeric && id.size() > 1 && id[0] == '0') return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion v;
  // The metadata is split off first because it may itself hold '-': "1.0.0+build-5" keeps
  // "build-5" whole. A bare "1.0.0+" fails because the metadata is empty.
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    v.build_metadata = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build_metadata, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The core numbers cannot contain '-', so the first dash starts the pre-release. For
  // "1.0.0-rc-1" the pre-release is "rc-1".
  if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, d1), v.major) ||
      !parse_number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(text.substr(d2 + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

std::string SemanticVersion::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) s += "-" + pre_release;
  if (!build_metadata.empty()) s += "+" + build_metadata;
  return s;
}

// Because build metadata is left out, "1.0.0+a" equals "1.0.0+b", but "1.0.0-a" does not equal
// "1.0.0".
bool SemanticVersion::operator==(const SemanticVersion& o) const {
  return major == o.major && minor == o.minor && patch == o.patch && pre_release == o.pre_release;
}

}  // namespace tessery
