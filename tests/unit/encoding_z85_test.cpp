/*
 * Checks z85_encode against fixed vectors, including all-zero and all-0xff four-byte blocks and
 * empty input. Also checks that a three-byte input, a partial block, fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/encoding/z85.h"

namespace tessery {
namespace {

TEST(Z85, EncodesTheReferenceVectorAndRejectsPartialBlocks) {
  EXPECT_EQ(z85_encode("\x86\x4f\xd2\x6f\xb5\x59\xf7\x5b").value(), "HelloWorld");
  EXPECT_EQ(z85_encode(std::string(4, '\0')).value(), "00000");
  EXPECT_EQ(z85_encode(std::string(4, '\xff')).value(), "%nSc0");
  EXPECT_EQ(z85_encode("").value(), "");
  EXPECT_FALSE(z85_encode("abc").ok());
  EXPECT_EQ(kZ85Alphabet.size(), 85u);
}

}  // namespace
}  // namespace tessery
