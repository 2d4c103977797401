/*
 * Turns the JSON `options` of the file operations into FsBaseOptions, FsMkdirOptions and
 * FsWriteOptions. Each from_json first requires an object, then reads its keys one at a time
 * through the helpers below. The first failing key gives the error, and absent or null keys keep
 * their defaults. write_options_from_header applies the same parsing to a header text and falls
 * back to all defaults on any problem instead of failing.
 */
#include "core/ops/fs/fs_options.h"

#include <string>

#include "core/argument_reader.h"

namespace tessery {
namespace {

// Lists every code from kFirstBaseDirectory to kLastBaseDirectory, separated by ", ", for the
// invalid-value message.
std::string expected_codes() {
  std::string list;
  for (int code = kFirstBaseDirectory; code <= kLastBaseDirectory; ++code) {
    if (!list.empty()) list += ", ";
    list += std::to_string(code);
  }
  return list;
}

Result<std::optional<BaseDirectory>> read_base_dir(const nlohmann::json& options) {
  auto it = options.find("baseDir");
  if (it == options.end() || it->is_null()) return std::optional<BaseDirectory>{};
  if (!it->is_number_integer() && !it->is_number_unsigned()) {
    return make_error(detail::invalid_type_reason(*it, "a base directory code"));
  }
  std::optional<BaseDirectory> dir;
  // Large unsigned values are refused before the cast to long long, so a value such as 2^64-1
  // cannot wrap into a valid code. Signed values are left to base_directory_from_code to accept or
  // refuse.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(kLastBaseDirectory)) {
      dir = base_directory_from_code(static_cast<long long>(v));
    }
  } else {
    dir = base_directory_from_code(it->get<std::int64_t>());
  }
  if (!dir)
    return make_error("invalid value: " + it->dump() + ", expected one of: " + expected_codes());
  return dir;
}

Result<bool> read_flag(const nlohmann::json& options, const char* key, bool fallback) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return fallback;
  // No coercion: 0, 1 or "true" fail with a type reason.
  if (!it->is_boolean()) return make_error(detail::invalid_type_reason(*it, "a boolean"));
  return it->get<bool>();
}

// `mode`: the permission bits of what the operation creates, as for open(2)
// and mkdir(2); absent or null keeps `fallback`.
Result<mode_t> read_mode(const nlohmann::json& options, mode_t fallback) {
  auto it = options.find("mode");
  if (it == options.end() || it->is_null()) return fallback;
  if (!it->is_number()) return make_error(detail::invalid_type_reason(*it, "a number"));
  // Negative or fractional numbers, and anything above 0xffffffff, fail. The mask keeps only the
  // permission, setuid, setgid and sticky bits: 33188 (0100644) becomes 420 (0644).
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xffffffffu) {
    return make_error("invalid value: " + it->dump() + ", expected a file mode");
  }
  return static_cast<mode_t>(it->get<std::uint64_t>() & 07777);
}

Result<void> check_object(const nlohmann::json& value) {
  if (value.is_object()) return {};
  return make_error(detail::invalid_type_reason(value, "an options object"));
}

}  // namespace

Result<FsBaseOptions> FsBaseOptions::from_json(const nlohmann::json& value) {
  if (auto ok = check_object(value); !ok) return ok.error();
  auto base = read_base_dir(value);
  if (!base) return base.error();
  return FsBaseOptions{base.value()};
}

Result<FsMkdirOptions> FsMkdirOptions::from_json(const nlohmann::json& value) {
  if (auto ok = check_object(value); !ok) return ok.error();
  auto base = read_base_dir(value);
  if (!base) return base.error();
  auto recursive = read_flag(value, "recursive", false);
  if (!recursive) return recursive.error();
  // Directories default to 0777; files below default to 0666. `create` is the only flag that
  // defaults to true.
  auto mode = read_mode(value, 0777);
  if (!mode) return mode.error();
  return FsMkdirOptions{base.value(), recursive.value() ? Recursive::Yes : Recursive::No,
                        mode.value()};
}

Result<FsWriteOptions> FsWriteOptions::from_json(const nlohmann::json& value) {
  if (auto ok = check_object(value); !ok) return ok.error();
  auto base = read_base_dir(value);
  if (!base) return base.error();
  FsWriteOptions options;
  options.base_dir = base.value();
  auto append = read_flag(value, "append", false);
  if (!append) return append.error();
  auto create = read_flag(value, "create", true);
  if (!create) return create.error();
  auto create_new = read_flag(value, "createNew", false);
  if (!create_new) return create_new.error();
  auto mode = read_mode(value, 0666);
  if (!mode) return mode.error();
  options.write = {append.value(), create.value(), create_new.value(), mode.value()};
  return options;
}

// Each way of failing gives the defaults: a byte outside tab and 32 to 126, text that does not
// parse as JSON (parse with exceptions off marks it discarded), null, or a bad key. For example,
// {"append":"yes"} also drops a valid baseDir.
FsWriteOptions write_options_from_header(const std::optional<std::string>& header) {
  if (!header) return {};
  for (char c : *header) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(u == '\t' || (u >= 32 && u <= 126))) return {};
  }
  nlohmann::json value = nlohmann::json::parse(*header, nullptr, false);
  if (value.is_discarded() || value.is_null()) return {};
  auto options = FsWriteOptions::from_json(value);
  return options ? options.value() : FsWriteOptions{};
}

}  // namespace tessery
