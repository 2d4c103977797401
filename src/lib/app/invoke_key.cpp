/*
 * Draws 16 random bytes from getrandom and returns them as Z85 text, or an error naming the failed
 * call.
 */
#include "app/invoke_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "core/encoding/z85.h"

namespace tessery {

Result<std::string> draw_invoke_key() {
  char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(std::string("cannot draw the invoke key: ") + std::strerror(errno));
    }
    // A short read moves the fill point forward, and EINTR retries without moving it.
    filled += static_cast<std::size_t>(n);
  }
  return z85_encode(std::string_view(bytes, sizeof bytes));
}

}  // namespace tessery
