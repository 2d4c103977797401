/*
 * Wraps nlohmann::json at the edges. dump_json writes compact text that tolerates bad UTF-8, and
 * parse_json turns reader exceptions into plain messages through json_reader_message.
 */
#include "core/encoding/json_text.h"

namespace tessery {

std::string dump_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_reader_message(const std::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    // A message like "[json.exception.x] rest" becomes "rest"; text without the closing "] " is
    // kept whole.
    if (auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

bool parse_json(std::string_view text, nlohmann::json& out, std::string& message) {
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::exception& e) {
    message = json_reader_message(e);
    return false;
  }
}

}  // namespace tessery
