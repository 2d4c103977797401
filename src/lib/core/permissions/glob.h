// Glob patterns: "?" one character, "*" any run of characters, "**" any run
// across path components (only as a whole component: "**", "**/x", "x/**",
// "x/**/y"), and bracketed classes such as "[a-z_]" or "[!0-9]". There is no
// escape character; a special character is matched literally by putting it in
// a class ("[*]"). The separator is "/". Text and pattern are UTF-8; "?" and a
// class consume one code point.
//
// A pattern is compiled once and can then be matched from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tessery {

struct GlobOptions {
  // Letters compare with ASCII case distinguished.
  bool case_sensitive = true;
  // "*", "?" and classes do not match "/"; only a literal "/" (or "**") does.
  bool require_literal_separator = false;
  // A "." at the start of the text or right after a "/" is matched only by a
  // literal "." in the pattern, never by a wildcard or a class.
  bool require_literal_leading_dot = false;

  // Window and webview label patterns: case-sensitive, "*" and "?" also match
  // "/", a leading "." needs no literal match.
  static constexpr GlobOptions plain() { return GlobOptions{}; }
  // Path scopes on this platform (the file operations and opening a path):
  // case-sensitive, because paths are; a leading "." needs no literal match,
  // so hidden folders are inside "**"; "*" and "?" do not cross a "/".
  // URL scopes match with `plain()`, so "https://*" admits any path.
  static constexpr GlobOptions path_scope() { return GlobOptions{true, true, false}; }
};

class GlobPattern {
 public:
  // Fails with a message naming the position and the fault for a "**" that is
  // not a whole component, three or more "*" in a row, or a class that is
  // never closed.
  static Result<GlobPattern> compile(std::string_view pattern);

  // Whether the pattern matches the whole of `text`.
  bool matches(std::string_view text, GlobOptions options = GlobOptions::plain()) const;

  // The pattern as it was written.
  const std::string& text() const { return text_; }

 private:
  friend struct GlobMatcher;

  struct ClassRange {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind {
      Char,           // `ch`
      AnyChar,        // "?"
      AnySequence,    // "*"
      AnyComponents,  // "**/": zero or more whole components
      AnyTail,        // a final "**": everything that is left
      Class,          // `ranges`, negated or not
    };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    char32_t ch = 0;
    bool negated = false;
    std::vector<ClassRange> ranges;
  };

  GlobPattern() = default;

  std::string text_;
  std::vector<Token> tokens_;
  bool literal_ = true;        // only Char tokens: compare the text directly
  bool has_sequence_ = false;  // a "*" or "**/" token: matching may backtrack
};

}  // namespace tessery
