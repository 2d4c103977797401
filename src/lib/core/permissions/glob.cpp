#include "core/permissions/glob.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

// Decodes one code point at `pos` and advances past it. A byte that does not
// start a valid UTF-8 sequence becomes a value above the Unicode range, so any
// byte string can be matched and a stray byte never equals a real character.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  constexpr char32_t kStrayByte = 0x110000;
  if (std::optional<char32_t> cp = next_utf8(s, pos)) return *cp;
  return kStrayByte + static_cast<unsigned char>(s[pos++]);
}

char32_t ascii_upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

std::string position_error(std::size_t index, const char* what) {
  return std::string(what) + " at position " + std::to_string(index);
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  GlobPattern out;
  out.text_ = std::string(pattern);

  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < pattern.size();) chars.push_back(next_code_point(pattern, pos));

  const std::size_t n = chars.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = chars[i];
    if (c == '?') {
      out.tokens_.push_back(Token(Token::Kind::AnyChar));
      ++i;
    } else if (c == '*') {
      const std::size_t start = i;
      while (i < n && chars[i] == '*') ++i;
      const std::size_t count = i - start;
      if (count > 2) return make_error(position_error(start, "more than two \"*\" in a row"));
      if (count == 1) {
        out.tokens_.push_back(Token(Token::Kind::AnySequence));
        continue;
      }
      // "**" must be a whole component: preceded by the start or a "/", and
      // followed by the end or a "/".
      if (start != 0 && chars[start - 1] != '/')
        return make_error(position_error(start, "\"**\" must be a whole path component"));
      if (i == n) {
        out.tokens_.push_back(Token(Token::Kind::AnyTail));
      } else if (chars[i] == '/') {
        ++i;  // the separator belongs to the token: "**/x" matches "x"
        if (out.tokens_.empty() || out.tokens_.back().kind != Token::Kind::AnyComponents)
          out.tokens_.push_back(Token(Token::Kind::AnyComponents));
      } else {
        return make_error(position_error(start, "\"**\" must be a whole path component"));
      }
    } else if (c == '[') {
      const std::size_t start = i;
      std::size_t j = i + 1;
      Token token(Token::Kind::Class);
      if (j < n && chars[j] == '!') {
        token.negated = true;
        ++j;
      }
      // A "]" right after the opening (and the "!") is a member, not the end.
      bool first = true;
      bool closed = false;
      while (j < n) {
        if (chars[j] == ']' && !first) {
          closed = true;
          break;
        }
        first = false;
        if (j + 2 < n && chars[j + 1] == '-' && chars[j + 2] != ']') {
          token.ranges.push_back({chars[j], chars[j + 2]});
          j += 3;
        } else {
          token.ranges.push_back({chars[j], chars[j]});
          ++j;
        }
      }
      if (!closed) return make_error(position_error(start, "unclosed character class"));
      out.tokens_.push_back(std::move(token));
      i = j + 1;
    } else {
      Token token(Token::Kind::Char);
      token.ch = c;
      out.tokens_.push_back(std::move(token));
      ++i;
    }
  }

  for (const Token& t : out.tokens_) {
    if (t.kind != Token::Kind::Char) out.literal_ = false;
    // A final "**" takes the rest at once; only these two try many ends.
    if (t.kind == Token::Kind::AnySequence || t.kind == Token::Kind::AnyComponents)
      out.has_sequence_ = true;
  }
  return out;
}

struct GlobMatcher {
  const std::vector<GlobPattern::Token>* tokens;
  std::string_view text;
  GlobOptions options;
  // Failed (token, byte position) states; only needed when the pattern can
  // backtrack, where it keeps the work polynomial.
  std::vector<bool> failed;
  std::size_t stride = 0;

  bool at_component_start(std::size_t pos) const { return pos == 0 || text[pos - 1] == '/'; }

  // Whether a wildcard or class may consume the code point `c` found at `pos`.
  bool wildcard_may_take(char32_t c, std::size_t pos) const {
    if (c == '/' && options.require_literal_separator) return false;
    if (c == '.' && options.require_literal_leading_dot && at_component_start(pos)) return false;
    return true;
  }

  bool class_matches(const GlobPattern::Token& t, char32_t c) const {
    bool hit = false;
    for (const auto& r : t.ranges) {
      if (c >= r.first && c <= r.last) hit = true;
      if (!options.case_sensitive) {
        const char32_t lower = ascii_lower(c);
        const char32_t upper = ascii_upper(c);
        if ((lower >= r.first && lower <= r.last) || (upper >= r.first && upper <= r.last))
          hit = true;
      }
      if (hit) break;
    }
    return hit != t.negated;
  }

  bool chars_equal(char32_t a, char32_t b) const {
    return options.case_sensitive ? a == b : ascii_lower(a) == ascii_lower(b);
  }

  bool match(std::size_t ti, std::size_t pos) {
    using Kind = GlobPattern::Token::Kind;
    const auto& toks = *tokens;
    while (ti < toks.size()) {
      const auto& t = toks[ti];
      switch (t.kind) {
        case Kind::Char: {
          if (pos >= text.size()) return false;
          const char32_t c = next_code_point(text, pos);
          if (!chars_equal(t.ch, c)) return false;
          ++ti;
          break;
        }
        case Kind::AnyChar:
        case Kind::Class: {
          if (pos >= text.size()) return false;
          const std::size_t at = pos;
          const char32_t c = next_code_point(text, pos);
          if (!wildcard_may_take(c, at)) return false;
          if (t.kind == Kind::Class && !class_matches(t, c)) return false;
          ++ti;
          break;
        }
        case Kind::AnySequence:
          return match_sequence(ti, pos);
        case Kind::AnyComponents:
          return match_components(ti, pos);
        case Kind::AnyTail:
          return match_tail(pos);
      }
    }
    return pos == text.size();
  }

  bool remember_failure(std::size_t ti, std::size_t pos) {
    failed[ti * stride + pos] = true;
    return false;
  }

  bool known_failure(std::size_t ti, std::size_t pos) const { return failed[ti * stride + pos]; }

  // "*": the rest of the pattern from every position this run can reach.
  bool match_sequence(std::size_t ti, std::size_t pos) {
    if (known_failure(ti, pos)) return false;
    std::size_t p = pos;
    while (true) {
      if (match(ti + 1, p)) return true;
      if (p >= text.size()) break;
      const std::size_t at = p;
      const char32_t c = next_code_point(text, p);
      if (!wildcard_may_take(c, at)) break;
    }
    return remember_failure(ti, pos);
  }

  // "**/": zero or more whole components, so the rest starts at `pos` or
  // right after any later "/".
  bool match_components(std::size_t ti, std::size_t pos) {
    if (known_failure(ti, pos)) return false;
    std::size_t p = pos;
    while (true) {
      if (match(ti + 1, p)) return true;
      // Skip one component and its "/"; a hidden one stops the run when a
      // leading dot must be literal.
      if (p >= text.size()) break;
      if (options.require_literal_leading_dot && text[p] == '.') break;
      const std::size_t slash = text.find('/', p);
      if (slash == std::string_view::npos) break;
      p = slash + 1;
    }
    return remember_failure(ti, pos);
  }

  // A final "**": whatever is left, unless a hidden component must be named.
  bool match_tail(std::size_t pos) const {
    if (!options.require_literal_leading_dot) return true;
    for (std::size_t p = pos; p < text.size(); ++p)
      if (text[p] == '.' && at_component_start(p)) return false;
    return true;
  }
};

bool GlobPattern::matches(std::string_view text, GlobOptions options) const {
  if (literal_) {
    return options.case_sensitive ? text == text_ : equals_ignore_ascii_case(text, text_);
  }
  GlobMatcher m{&tokens_, text, options, {}, 0};
  if (has_sequence_) {
    m.stride = text.size() + 1;
    m.failed.assign((tokens_.size() + 1) * m.stride, false);
  }
  return m.match(0, 0);
}

}  // namespace tessery
