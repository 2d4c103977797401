// Writes through "plugin:fs|write_text_file", as the page's save does: the
// path and options as the request's headers, the bytes as its raw body,
// every path allowed.
//
// usage: fs_write_tool PATH [OPTIONS_JSON] < BYTES
//        fs_write_tool --together PATH FILE...
// The first writes its standard input to PATH. The second sends one write
// of each FILE's bytes to PATH at once, all in flight together, and waits
// for every answer. Exits 0 once all are written; 1 with the failure texts
// on standard error.
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ops/fs/fs_group.h"

namespace {

using namespace tessery;

std::future<CommandAnswer> send_write(FsGroup& group, const std::string& path, std::string bytes,
                                      const char* options) {
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto answered = promise->get_future();
  CommandCall call;
  call.message.webview = "main";
  call.message.command = "write_text_file";
  call.message.body = CommandBody::from_bytes(std::move(bytes));
  call.message.headers = {{"path", path}};
  if (options) call.message.headers.add("options", options);
  call.reply = CommandReply(
      "main", "write_text_file", 1, 2,
      [promise](const std::string&, const std::string&, CommandAnswer answer, std::uint32_t,
                std::uint32_t) { promise->set_value(std::move(answer)); });
  group.handle("write_text_file", call);
  return answered;
}

// True if written; else the failure text goes to standard error.
bool answered_done(std::future<CommandAnswer>& answered) {
  if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::cerr << "no answer\n";
    return false;
  }
  CommandAnswer answer = answered.get();
  if (answer.ok()) return true;
  Json text = Json::parse(answer.data, nullptr, false);
  std::cerr << (text.is_string() ? text.get<std::string>() : answer.data) << "\n";
  return false;
}

std::string read_all(std::istream& in) {
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const bool together = argc >= 4 && std::string(argv[1]) == "--together";
  if (!together && (argc < 2 || argc > 3)) {
    std::cerr << "usage: fs_write_tool PATH [OPTIONS_JSON] < BYTES\n"
                 "       fs_write_tool --together PATH FILE...\n";
    return 2;
  }
  FsGroup::Settings settings;
  settings.folders.identifier = "com.orvik.velmora";
  settings.command_scope = [](const CommandCall&) -> Result<PathScopeLists> {
    return PathScopeLists{{{"**"}}, {}};
  };
  FsGroup group(std::move(settings));

  std::vector<std::future<CommandAnswer>> answers;
  if (together) {
    for (int i = 3; i < argc; ++i) {
      std::ifstream file(argv[i], std::ios::binary);
      answers.push_back(send_write(group, argv[2], read_all(file), nullptr));
    }
  } else {
    answers.push_back(
        send_write(group, argv[1], read_all(std::cin), argc == 3 ? argv[2] : nullptr));
  }
  bool all_done = true;
  for (auto& answered : answers) all_done = answered_done(answered) && all_done;
  return all_done ? 0 : 1;
}
