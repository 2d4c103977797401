/*
 * Tests dispatch_command on the greet command. It returns true when it takes a call and answers
 * before it returns. It returns false without answering for any other name. It reports an argument
 * error as a failed answer while still counting the call as taken. greet_call wires the reply's
 * callback to store the answer in an Answered that the caller owns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/dispatch_command.h"

namespace tessery {
namespace {

struct Answered {
  std::optional<CommandAnswer> answer;
};

// The callback captures out by reference, so out must outlive the call and any answer sent through
// it.
CommandCall greet_call(std::string name, Json args, Answered& out) {
  CommandCall call;
  call.message.webview = "main";
  call.message.command = std::move(name);
  call.message.body = CommandBody::from_json(std::move(args));
  call.reply = CommandReply("main", call.message.command, 1, 2,
                            [&out](const std::string&, const std::string&, CommandAnswer a,
                                   std::uint32_t, std::uint32_t) { out.answer = std::move(a); });
  return call;
}

TEST(DispatchCommand, GreetsAndAnswersBeforeReturning) {
  Answered out;
  auto call = greet_call("greet", Json{{"name", "Zoë"}}, out);
  EXPECT_TRUE(dispatch_command(call));
  ASSERT_TRUE(out.answer);
  EXPECT_TRUE(out.answer->ok());
  // Only the prefix "Hello, Zoë! " is checked, so the rest of the greeting can vary. The non-ASCII
  // name passes through unchanged.
  EXPECT_EQ(Json::parse(out.answer->data).get<std::string>().rfind("Hello, Zoë! ", 0), 0u);
}

TEST(DispatchCommand, DeclinesOtherNamesWithoutAnswering) {
  // Matching is exact: a change of case, surrounding spaces, a shorter name and the empty name are
  // all declined.
  for (const char* name : {"Greet", "greet ", " greet", "GREET", "gree", ""}) {
    SCOPED_TRACE(name);
    Answered out;
    EXPECT_FALSE(dispatch_command(greet_call(name, Json{{"name", "x"}}, out)));
    EXPECT_FALSE(out.answer);
  }
}

TEST(DispatchCommand, ArgumentErrorIsAFailureAndTheCommandIsTaken) {
  Answered out;
  // An array body has no name key, yet the call is still taken and answered with the wrapped
  // argument error.
  EXPECT_TRUE(dispatch_command(greet_call("greet", Json::array(), out)));
  ASSERT_TRUE(out.answer);
  EXPECT_FALSE(out.answer->ok());
  EXPECT_EQ(
      out.answer->data,
      R"("invalid args `name` for command `greet`: command greet missing required key name")");
}

}  // namespace
}  // namespace tessery
