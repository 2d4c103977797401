#include "core/ops/opener/launcher.h"

#include <cctype>
#include <cstdio>

namespace tessery {

std::string file_uri(const std::string& absolute_path) {
  std::string uri = "file://";
  for (char c : absolute_path) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace tessery
