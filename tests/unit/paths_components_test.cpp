// The one path splitter, and what the callers make of its pieces at the
// edges: empty paths, doubled, leading and trailing slashes, "." and "..".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/paths/absolute_path.h"
#include "core/paths/path_argument.h"
#include "core/paths/path_components.h"

namespace tessery {
namespace {

struct SplitCase {
  const char* name;
  const char* path;
  std::vector<std::string> pieces;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitPath : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, KeepsEveryPieceBetweenSlashes) {
  std::vector<std::string> pieces;
  // split_path yields string_views into the path, copied here into strings.
  for (std::string_view piece : split_path(GetParam().path)) pieces.emplace_back(piece);
  EXPECT_EQ(pieces, GetParam().pieces);
}

// Every separator yields a boundary even with nothing around it: "" gives one empty piece and "/"
// gives two. A backslash stays inside a piece, unlike in page_lookup_key.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPath,
                         testing::Values(SplitCase{"Empty", "", {""}},
                                         SplitCase{"Root", "/", {"", ""}},
                                         SplitCase{"OneName", "a", {"a"}},
                                         SplitCase{"Absolute", "/a/b", {"", "a", "b"}},
                                         SplitCase{"TrailingSlash", "a/b/", {"a", "b", ""}},
                                         SplitCase{"DoubledSlash", "a//b", {"a", "", "b"}},
                                         SplitCase{"DotsStayPieces", "./../a", {".", "..", "a"}},
                                         SplitCase{"BackslashIsNoSeparator", "a\\b", {"a\\b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AbsoluteCase {
  const char* name;
  const char* path;
  const char* absolute;
};

void PrintTo(const AbsoluteCase& c, std::ostream* os) { *os << c.name; }

class AbsolutePath : public testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePath, FoldsStepsWithoutTheDisk) {
  // Folding works on the text alone, so the paths need not exist.
  EXPECT_EQ(absolute_path(GetParam().path), GetParam().absolute);
}

// ".." above the root stays at the root, and names that merely contain dots, such as "..." or
// "b..", stay as names.
INSTANTIATE_TEST_SUITE_P(
    Paths, AbsolutePath,
    testing::Values(AbsoluteCase{"Root", "/", "/"},
                    AbsoluteCase{"DoubledAndTrailingSlashes", "//a//b/", "/a/b"},
                    AbsoluteCase{"DotSteps", "/./a/./b/.", "/a/b"},
                    AbsoluteCase{"ParentFoldsIntoItsFolder", "/a/b/../c", "/a/c"},
                    AbsoluteCase{"ParentOfRootIsRoot", "/../../a", "/a"},
                    AbsoluteCase{"EverythingFoldedAway", "/a/..", "/"},
                    AbsoluteCase{"DotsInNamesStay", "/a/.../b..", "/a/.../b.."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AbsolutePathRelative, CountsFromTheCurrentFolder) {
  const std::string here = absolute_path(".");
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.front(), '/');
  // A relative path is joined onto the current folder. When that folder is "/", the prefix is
  // dropped so the result is "/x/y" rather than "//x/y".
  EXPECT_EQ(absolute_path("x/./y/"), (here == "/" ? "" : here) + "/x/y");
  EXPECT_EQ(absolute_path(""), here);
}

TEST(PathArgumentSteps, RefusesAParentStepAnywhereButNotANameWithDots) {
  // A ".." piece is refused wherever it sits, including after a doubled slash as in "a//../".
  for (const char* refused : {"..", "../a", "a/..", "a/../b", "/..", "a//../"}) {
    EXPECT_FALSE(read_path_argument(refused).ok()) << refused;
  }
  // Empty and root paths pass, and so do pieces that only contain dots, such as "a.." or "...".
  for (const char* kept : {"", "/", "a..", "...", "a/.../b", "./a", "a//b/"}) {
    EXPECT_TRUE(read_path_argument(kept).ok()) << kept;
  }
}

}  // namespace
}  // namespace tessery
