// Writes its standard input to a file through "plugin:fs|write_text_file",
// as the page's save does: the path and options as the request's headers,
// the bytes as its raw body, every path allowed.
//
// usage: fs_write_tool PATH [OPTIONS_JSON] < BYTES
// Exits 0 once written; 1 with the answer's failure text on standard error.
#include <chrono>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "core/ops/fs/fs_group.h"

int main(int argc, char** argv) {
  using namespace tessery;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: fs_write_tool PATH [OPTIONS_JSON] < BYTES\n";
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

  FsGroup::Settings settings;
  settings.folders.identifier = "com.orvik.velmora";
  settings.command_scope = [](const CommandCall&) -> Result<PathScopeLists> {
    return PathScopeLists{{{"**"}}, {}};
  };
  FsGroup group(std::move(settings));

  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto answered = promise->get_future();
  CommandCall call;
  call.message.webview = "main";
  call.message.command = "write_text_file";
  call.message.body = CommandBody::from_bytes(std::move(bytes));
  call.message.headers = {{"path", argv[1]}};
  if (argc == 3) call.message.headers.add("options", argv[2]);
  call.reply = CommandReply(
      "main", "write_text_file", 1, 2,
      [promise](const std::string&, const std::string&, CommandAnswer answer, std::uint32_t,
                std::uint32_t) { promise->set_value(std::move(answer)); });
  group.handle("write_text_file", call);
  if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::cerr << "no answer\n";
    return 1;
  }
  CommandAnswer answer = answered.get();
  if (answer.ok()) return 0;
  Json text = Json::parse(answer.data, nullptr, false);
  std::cerr << (text.is_string() ? text.get<std::string>() : answer.data) << "\n";
  return 1;
}
