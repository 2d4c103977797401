// Runs one operation of a group the way the bridge does and waits, with a
// time-out, for its answer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/command.h"

namespace tessery::testing {

// Passes one call to group.handle, with a reply whose callback fulfills a shared promise, then
// waits up to 20 seconds. The promise is held by shared_ptr, so the callback stays valid if it
// fires after a time-out has returned. A declined name becomes the failure "Command <name> not
// found". A time-out records a test failure and returns "no answer".
inline CommandAnswer run_operation(OperationGroup& group, const std::string& operation,
                                   CommandBody body, HeaderList headers = {}) {
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  CommandCall call;
  call.message.webview = "main";
  call.message.command = operation;
  call.message.body = std::move(body);
  call.message.headers = std::move(headers);
  call.reply = CommandReply(
      "main", operation, 1, 2,
      [promise](const std::string&, const std::string&, CommandAnswer answer, std::uint32_t,
                std::uint32_t) { promise->set_value(std::move(answer)); });
  // When handle returns false the reply is never used, so nothing is awaited.
  if (!group.handle(operation, call)) {
    return CommandAnswer::failure(Json("Command " + operation + " not found"));
  }
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << operation << " gave no answer";
    return CommandAnswer::failure(Json("no answer"));
  }
  return future.get();
}

inline CommandAnswer run_json(OperationGroup& group, const std::string& operation, Json args) {
  return run_operation(group, operation, CommandBody::from_json(std::move(args)));
}

// The failure's text, or "" for a success.
inline std::string failure_text(const CommandAnswer& answer) {
  if (answer.ok()) return "";
  // Parsed without throwing. A failure whose data is a JSON string comes back unquoted; any other
  // payload comes back as its raw text.
  Json value = Json::parse(answer.data, nullptr, false);
  return value.is_string() ? value.get<std::string>() : answer.data;
}

// A private folder for one test, removed at the end.
class TempRoot {
 public:
  TempRoot() {
    // canonical resolves any symlink in the temp path, so paths that tests compare match the
    // resolved paths.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessery-ops-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    // Throwing from the constructor fails the test that creates the folder.
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(made).string();
  }
  ~TempRoot() {
    // The error_code overload keeps the destructor from throwing, and a failed cleanup is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& content) {
  // Missing parent folders are made first. The stream is a temporary, so the file is flushed and
  // closed at the end of the statement.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::string& path) {
  // Binary mode returns the bytes unchanged, and a missing file yields "".
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tessery::testing
