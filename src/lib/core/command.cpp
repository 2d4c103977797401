#include "core/command.h"

#include <cctype>
#include <mutex>

#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

constexpr std::string_view kPageScheme = "tessery";
constexpr std::string_view kPageHost = "localhost";
constexpr std::string_view kGroupPrefix = "plugin:";

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

}  // namespace

bool is_local_origin(std::string_view origin_url) {
  const auto colon = origin_url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = origin_url.substr(0, colon);
  if (!valid_scheme(scheme)) return false;
  // Schemes compare without case, as URL parsers lower-case them. There is no
  // second (http or https) form of the page origin on this platform, so only
  // the page's own scheme can be local.
  if (!equals_ignore_ascii_case(scheme, kPageScheme)) return false;

  std::string_view rest = origin_url.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  // A bracketed host is an IPv6 address: it has no domain name.
  if (authority.starts_with("[")) return false;

  std::string_view host = authority;
  if (const auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
    host = authority.substr(0, port_colon);
    const std::string_view port = authority.substr(port_colon + 1);
    if (port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
  }
  // The host of a non-special scheme keeps its case, so "LOCALHOST" names
  // another origin than the page's. No further page schemes are registered.
  return host == kPageHost;
}

CommandRoute split_command_name(std::string_view name) {
  CommandRoute route;
  if (name.size() < kGroupPrefix.size() || !name.starts_with(kGroupPrefix)) return route;
  route.is_group = true;
  const std::string_view rest = name.substr(kGroupPrefix.size());
  const auto bar = rest.find('|');
  route.group = rest.substr(0, bar);
  if (bar != std::string_view::npos) {
    const std::string_view after = rest.substr(bar + 1);
    route.operation = after.substr(0, after.find('|'));
  }
  return route;
}

struct CommandReply::State {
  std::mutex mutex;
  std::string view;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  AnswerSink sink;
  bool answered = false;
};

CommandReply::CommandReply(std::string view, std::string command, std::uint32_t callback,
                           std::uint32_t error, AnswerSink sink)
    : state_(std::make_shared<State>()) {
  state_->view = std::move(view);
  state_->command = std::move(command);
  state_->callback = callback;
  state_->error = error;
  state_->sink = std::move(sink);
}

void CommandReply::answer(CommandAnswer answer) {
  if (!state_) return;
  AnswerSink sink;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
    sink = std::move(state_->sink);
    state_->sink = nullptr;
  }
  if (sink) sink(state_->view, state_->command, std::move(answer), state_->callback, state_->error);
}

bool CommandReply::answered() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->answered;
}

const std::string& CommandReply::command() const {
  static const std::string empty;
  return state_ ? state_->command : empty;
}

}  // namespace tessery
