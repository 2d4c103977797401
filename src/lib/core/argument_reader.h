// Reading the named arguments of a command.
//
// Operations declare their keys in camelCase and read them one by one, in
// the order in which they document them; the first key that cannot be read
// answers the command with the error text (`ArgumentError::message`).
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/command.h"
#include "core/result.h"

namespace tessery {

enum class ArgumentPresence { Required, Optional };

// "invalid args `{key}` for command `{command}`: {reason}"
std::string argument_error_text(std::string_view key, std::string_view command,
                                std::string_view reason);

// The reason texts of a failed read, without the wrapper above.
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string bytes_payload_reason(std::string_view command, std::string_view key);
std::string unnamed_argument_reason(std::string_view command);

namespace detail {

// The JSON reader's message for a value of the wrong type, as in
// "invalid type: number, expected a string".
std::string invalid_type_reason(const Json& value, std::string_view expected);
std::string out_of_range_reason(const Json& value, std::string_view expected);

// Converts one JSON value to T, or gives the reader's reason for refusing it.
template <typename T>
Result<T> convert_argument(const Json& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return make_error(invalid_type_reason(value, "a string"));
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return make_error(invalid_type_reason(value, "a boolean"));
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    constexpr std::string_view expected =
        std::is_signed_v<T> ? "an integer" : "an unsigned integer";
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return make_error(out_of_range_reason(value, expected));
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return make_error(out_of_range_reason(value, expected));
      return static_cast<T>(v);
    }
    return make_error(invalid_type_reason(value, expected));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return make_error(invalid_type_reason(value, "a number"));
    return value.get<T>();
  } else if constexpr (requires {
                         { T::from_json(value) } -> std::same_as<Result<T>>;
                       }) {
    // Records that read themselves and say why they refuse a value.
    return T::from_json(value);
  } else {
    // Records with their own nlohmann conversion.
    try {
      return value.get<T>();
    } catch (const Json::exception& e) {
      return make_error(std::string(e.what()));
    }
  }
}

// The value under `key`, null when the body is not an object or lacks it.
// Fails with the reason only for a bytes payload or an unnamed key.
Result<const Json*> find_argument(const CommandCall& call, std::string_view key);

}  // namespace detail

// Reads a required argument. The error's message is the whole text the page
// receives.
template <typename T>
Result<T> read_argument(const CommandCall& call, std::string_view key) {
  const std::string& command = call.message.command;
  auto found = detail::find_argument(call, key);
  if (!found) return make_error(argument_error_text(key, command, found.error().message));
  if (found.value() == nullptr)
    return make_error(argument_error_text(key, command, missing_key_reason(command, key)));
  auto converted = detail::convert_argument<T>(*found.value());
  if (!converted) return make_error(argument_error_text(key, command, converted.error().message));
  return std::move(converted).value();
}

// Reads an optional argument: an absent key or a null value gives nullopt.
template <typename T>
Result<std::optional<T>> read_optional_argument(const CommandCall& call, std::string_view key) {
  const std::string& command = call.message.command;
  auto found = detail::find_argument(call, key);
  if (!found) return make_error(argument_error_text(key, command, found.error().message));
  const Json* value = found.value();
  if (value == nullptr || value->is_null()) return std::optional<T>{};
  auto converted = detail::convert_argument<T>(*value);
  if (!converted) return make_error(argument_error_text(key, command, converted.error().message));
  return std::optional<T>(std::move(converted).value());
}

}  // namespace tessery
