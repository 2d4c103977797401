/*
 * Encodes bytes as Z85 text, turning each four-byte group into five alphabet characters.
 */
#include "core/encoding/z85.h"

#include <cstdint>

namespace tessery {

Result<std::string> z85_encode(std::string_view bytes) {
  if (bytes.size() % 4 != 0) return make_error("z85 input length must be a multiple of 4");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = 0;
    // Reads the four bytes big-endian, so the first byte weighs most.
    for (std::size_t j = 0; j < 4; ++j)
      value = value * 256 + static_cast<unsigned char>(bytes[i + j]);
    char block[5];
    // Fills the base-85 digits from the last position back; for example, value 85 gives "00010".
    for (int k = 4; k >= 0; --k) {
      block[k] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(block, 5);
  }
  return out;
}

}  // namespace tessery
