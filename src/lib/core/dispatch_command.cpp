/*
 * Handles the bare command `greet`: reads its `name` argument, then replies with either the
 * reader's error text or a greeting made by greeting_for.
 */
#include "core/dispatch_command.h"

#include "core/argument_reader.h"

namespace tessery {

std::string greeting_for(std::string_view name) {
  std::string text = "Hello, ";
  text.append(name).append("! You've been greeted from the host.");
  return text;
}

bool dispatch_command(CommandCall& call) {
  if (call.message.command != "greet") return false;
  auto name = read_argument<std::string>(call, "name");
  if (!name) {
    call.reply.answer_error_text(name.error().message);
  } else {
    call.reply.answer_value(Json(greeting_for(name.value())));
  }
  // True whether the reply was a value or an error.
  return true;
}

}  // namespace tessery
