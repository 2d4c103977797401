#include "core/command.h"

#include <mutex>

namespace tessery {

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

void CommandReply::answer_result(const Result<Json>& result) {
  if (result.ok()) {
    answer_value(result.value());
  } else {
    answer_error_text(result.error().message);
  }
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
