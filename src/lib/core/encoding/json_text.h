// JSON at the bridge's edges: writing values that may hold text from
// anywhere, and the reader's messages without the library's decoration.
#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tessery {

// Compact JSON text. Invalid UTF-8 inside strings is written as U+FFFD
// instead of failing, so a stray byte in an error text cannot stop an answer.
std::string dump_json(const nlohmann::json& value);

// The JSON reader's message, without the library's "[json.exception...] "
// prefix.
std::string json_reader_message(const std::exception& error);

// Parses one JSON value, or fails with the reader's message.
bool parse_json(std::string_view text, nlohmann::json& out, std::string& message);

}  // namespace tessery
