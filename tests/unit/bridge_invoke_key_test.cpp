/*
 * Draws twenty invoke keys, requiring each one to be twenty Z85 characters and all twenty to be
 * distinct.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/bridge/invoke_key.h"
#include "core/encoding/z85.h"

namespace tessery {
namespace {

TEST(InvokeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    Result<std::string> key = draw_invoke_key();
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key->size(), 20u);
    for (char c : *key) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
}  // namespace tessery
