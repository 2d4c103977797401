/*
 * Tests GlobPattern: compile yields either a pattern that keeps its source text or an error
 * message naming the offending position. matches then tests the whole text under a GlobOptions
 * value. A parameterised table runs every case under two presets: plain, where wildcards and
 * classes also match '/', and path_scope, where '/' matches only literally or through "**".
 * Further tests set single options on top of these presets, for case-insensitive matching and for
 * keeping a dot that starts a component from matching a wildcard.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/permissions/glob.h"

namespace tessery {
namespace {

struct MatchCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool plain;       // with GlobOptions::plain()
  bool path_scope;  // with GlobOptions::path_scope()
};

// gtest finds this overload by argument-dependent lookup and uses it when printing a case in
// failure output, so rows show their name instead of raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class GlobMatchTest : public testing::TestWithParam<MatchCase> {};

// Each pattern compiles once and is matched twice. ASSERT_TRUE ends the test on a compile error,
// so the dereferences below only run on a valid pattern.
TEST_P(GlobMatchTest, MatchesWholeText) {
  const MatchCase& c = GetParam();
  Result<GlobPattern> pattern = GlobPattern::compile(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  // Under plain, '?', '*' and classes also match '/', e.g. "a*" accepts "a/b".
  EXPECT_EQ(pattern->matches(c.text, GlobOptions::plain()), c.plain) << "plain";
  EXPECT_EQ(pattern->matches(c.text, GlobOptions::path_scope()), c.path_scope) << "path scope";
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, GlobMatchTest,
    testing::Values(MatchCase{"LiteralExact", "main", "main", true, true},
                    MatchCase{"LiteralCaseDiffers", "main", "Main", false, false},
                    MatchCase{"LiteralIsWhole", "main", "mainx", false, false},
                    MatchCase{"LiteralPrefixOnly", "main", "mai", false, false},
                    MatchCase{"EmptyPatternEmptyText", "", "", true, true},
                    MatchCase{"EmptyPatternText", "", "a", false, false},
                    MatchCase{"QuestionOneChar", "ma?n", "main", true, true},
                    MatchCase{"QuestionNotZero", "ma?n", "man", false, false},
                    MatchCase{"QuestionOneCodePoint", "?", "\xc3\xa9", true, true},
                    MatchCase{"QuestionSlashPlainOnly", "a?b", "a/b", true, false},
                    MatchCase{"StarEmptyRun", "a*", "a", true, true},
                    MatchCase{"StarRun", "a*z", "abcz", true, true},
                    MatchCase{"StarBacktracks", "*ab", "aab", true, true},
                    MatchCase{"StarManyBacktracks", "*a*a*a*b",
                              "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
                    MatchCase{"StarCrossesSlashPlainOnly", "a*", "a/b", true, false},
                    MatchCase{"UrlGlob", "https://*", "https://example.com/a/b?c", true, false},
                    MatchCase{"UrlGlobOtherScheme", "https://*", "http://example.com", false,
                              false},
                    MatchCase{"UrlGlobCase", "mailto:*", "MAILTO:x@y", false, false},
                    MatchCase{"RecursiveAll", "**", "/home/user/.local/share/x.json", true, true},
                    MatchCase{"RecursiveEmpty", "**", "", true, true},
                    MatchCase{"RecursivePrefixNoComponent", "**/b", "b", true, true},
                    MatchCase{"RecursivePrefixDeep", "**/b", "x/y/b", true, true},
                    MatchCase{"RecursivePrefixPartial", "**/b", "xb", false, false},
                    MatchCase{"RecursiveMiddleZero", "a/**/b", "a/b", true, true},
                    MatchCase{"RecursiveMiddleDeep", "a/**/b", "a/x/y/b", true, true},
                    MatchCase{"RecursiveMiddleWrongEnd", "a/**/b", "a/x/c", false, false},
                    MatchCase{"RecursiveTailBelow", "$APPDATA/**", "$APPDATA/x/y", true, true},
                    MatchCase{"RecursiveTailNotItself", "$APPDATA/**", "$APPDATA", false, false},
                    MatchCase{"RecursiveTailHidden", "/home/**", "/home/u/.config/x", true, true},
                    MatchCase{"StarHiddenLeadingDot", "/home/u/*", "/home/u/.bashrc", true, true},
                    MatchCase{"ClassMember", "[abc]x", "bx", true, true},
                    MatchCase{"ClassNotMember", "[abc]x", "dx", false, false},
                    MatchCase{"ClassRange", "v[0-9]", "v7", true, true},
                    MatchCase{"ClassRangeOutside", "v[0-9]", "va", false, false},
                    MatchCase{"ClassNegated", "[!0-9]", "a", true, true},
                    MatchCase{"ClassNegatedMember", "[!0-9]", "5", false, false},
                    MatchCase{"ClassCloseBracketFirst", "[]]", "]", true, true},
                    MatchCase{"ClassNegatedCloseBracket", "[!]]", "]", false, false},
                    MatchCase{"ClassHyphenLast", "[a-]", "-", true, true},
                    MatchCase{"ClassSpecialLiteral", "[*?]", "*", true, true},
                    MatchCase{"ClassSpecialLiteralNotAny", "[*]", "x", false, false},
                    MatchCase{"ClassSlashPlainOnly", "a[/]b", "a/b", true, false},
                    MatchCase{"ClassOneCodePoint", "[\xc3\xa9]", "\xc3\xa9", true, true},
                    MatchCase{"StrayByteIsNotACharacter", "\xc3", "\xc3\x83", false, false},
                    MatchCase{"StrayBytesMatchThemselves", "a\xff*", "a\xff\xfe", true, true},
                    MatchCase{"OverlongSlashIsNotASlash", "a/b",
                              "a\xe0\x80\xaf"
                              "b",
                              false, false}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Case folding reaches literals and class ranges in both directions, so "[A-C]" accepts "b" and
// the negated "[!a-c]" rejects "B". Matching still covers the whole text, as the last row shows.
TEST(GlobOptionsTest, CaseInsensitiveFoldsLettersInLiteralsAndClasses) {
  GlobOptions blind = GlobOptions::plain();
  blind.case_sensitive = false;
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  } rows[] = {
      {"main", "MAIN", true},   {"ma?n", "MAxN", true}, {"[a-c]", "B", true},
      {"[A-C]", "b", true},     {"[!a-c]", "B", false}, {"*.TXT", "notes.txt", true},
      {"main", "mainx", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " vs " + row.text);
    Result<GlobPattern> p = GlobPattern::compile(row.pattern);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->matches(row.text, blind), row.matches);
  }
}

// With require_literal_leading_dot, a '.' that starts a path component matches only a literal '.'.
// It is not matched by '*', '?', a class such as "[.]", or "**" passing through a component like
// ".git". A dot elsewhere, as in "a*" against "a.x", is unaffected.
TEST(GlobOptionsTest, LiteralLeadingDotKeepsHiddenComponentsOut) {
  GlobOptions strict = GlobOptions::path_scope();
  strict.require_literal_leading_dot = true;
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  } rows[] = {
      {"*", ".hidden", false},       {".*", ".hidden", true},
      {"?hidden", ".hidden", false}, {"[.]hidden", ".hidden", false},
      {"a/*", "a/.x", false},        {"a/.x", "a/.x", true},
      {"a*", "a.x", true},  // not at a component start
      {"**/x", ".git/x", false},     {"**/x", "a/b/x", true},
      {"**/.git/x", ".git/x", true}, {"a/**", "a/b/.c", false},
      {"a/**", "a/b/c", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " vs " + row.text);
    Result<GlobPattern> p = GlobPattern::compile(row.pattern);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->matches(row.text, strict), row.matches);
    // Without the option every one of these texts is reachable by a wildcard.
    if (!row.matches) {
      EXPECT_TRUE(p->matches(row.text, GlobOptions::path_scope()));
    }
  }
}

TEST(GlobCompileTest, RejectsInvalidPatternsWithPosition) {
  struct Row {
    const char* pattern;
    const char* message;
  } rows[] = {
      {"a**", "\"**\" must be a whole path component at position 1"},
      {"**a", "\"**\" must be a whole path component at position 0"},
      {"a/**b", "\"**\" must be a whole path component at position 2"},
      {"***", "more than two \"*\" in a row at position 0"},
      {"a/***/b", "more than two \"*\" in a row at position 2"},
      {"[abc", "unclosed character class at position 0"},
      {"x[!", "unclosed character class at position 1"},
      {"[]", "unclosed character class at position 0"},
      {"[!]", "unclosed character class at position 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    Result<GlobPattern> p = GlobPattern::compile(row.pattern);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().message, row.message);
  }
}

// text() returns the source exactly as it was given to compile.
TEST(GlobCompileTest, KeepsTheWrittenText) {
  Result<GlobPattern> p = GlobPattern::compile("$APPDATA/**");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->text(), "$APPDATA/**");
}

}  // namespace
}  // namespace tessery
