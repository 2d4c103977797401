/*
 * Draws the per-process invoke key from the kernel's random source and compares a presented key
 * against it without stopping at the first differing byte.
 */
#include "core/bridge/invoke_key.h"

#include <sys/random.h>

#include <cerrno>

#include "core/encoding/z85.h"
#include "core/os/file_system.h"

namespace tessery {

Result<std::string> draw_invoke_key() {
  char bytes[16];
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
  // again for the rest and retries on EINTR.
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error("cannot draw the invoke key: " + os_error_text(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return z85_encode(std::string_view(bytes, sizeof bytes));
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  unsigned char diff = expected.size() == given.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(static_cast<unsigned char>(expected[i]) ^ g);
  }
  // An empty expected key matches nothing, not even an empty given key.
  return diff == 0 && !expected.empty();
}

}  // namespace tessery
