#include "context/config.h"

#include <cctype>

namespace tessery {

std::optional<ParsedUrl> parse_url(const std::string& text) {
  std::size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  ParsedUrl url;
  url.scheme = text.substr(0, colon);
  for (char c : url.scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  std::string rest = text.substr(colon + 3);
  std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  // Without a slash after the authority the path defaults to "/".
  url.path = slash == std::string::npos ? "/" : rest.substr(slash);
  // For "localhost:1420" the last colon gives digits "1420", port 1420 and host "localhost". At
  // most five digits keeps the value within 99999 before the 65535 check.
  if (std::size_t p = authority.rfind(':'); p != std::string::npos) {
    std::string digits = authority.substr(p + 1);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned long port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    url.port = static_cast<std::uint16_t>(port);
    authority.resize(p);
  }
  if (authority.empty()) return std::nullopt;
  url.host = authority;
  return url;
}

}  // namespace tessery
