/*
 * Tests that read_argument and read_optional_argument take one named value out of a command call's
 * body, convert it to the requested type, and turn every failure into a message beginning "invalid
 * args `key` for command `name`: ". call_with and json_call build calls that fill only the
 * webview, command and body of the message. The cases cover an object body, a non-object JSON
 * body, a bytes body, an empty key, wrong types, the integer range, absent versus null for
 * optional reads, and a record type that reads itself from a nested object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/argument_reader.h"
#include "core/ops/event/event_target.h"

namespace tessery {
namespace {

// The reply is left default-constructed, because these tests only read arguments and never answer
// the call.
CommandCall call_with(std::string command, CommandBody body) {
  CommandCall call;
  call.message.webview = "main";
  call.message.command = std::move(command);
  call.message.body = std::move(body);
  return call;
}

// Shorthand for a JSON body given as text; every use below passes a string literal.
CommandCall json_call(std::string command, const char* json) {
  return call_with(std::move(command), CommandBody::from_json(Json::parse(json)));
}

TEST(ArgumentReader, ReadsValueOfDeclaredType) {
  // The body also holds keys that a read does not ask for, and one call is read three times as
  // three types, so each read picks out only its own key.
  auto call = json_call("exists", R"({"path": "a/b", "options": {"baseDir": 15}, "flag": true})");
  auto path = read_argument<std::string>(call, "path");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "a/b");
  auto flag = read_argument<bool>(call, "flag");
  ASSERT_TRUE(flag.ok());
  EXPECT_TRUE(flag.value());
  // Reading as Json hands back the nested object whole, so its members can still be reached by
  // index.
  auto options = read_argument<Json>(call, "options");
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options.value()["baseDir"], 15);
}

// One row of the failure table: name labels the row, body is what the call carries, key is the
// argument asked for, and expected is the whole error message.
struct FailureCase {
  const char* name;
  CommandBody body;
  const char* key;
  std::string expected;
};

// Lets gtest print a row by its name instead of dumping the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ArgumentReaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ArgumentReaderFailure, GivesWrappedReason) {
  const auto& c = GetParam();
  auto call = call_with("greet", c.body);
  // Every row reads a string, so the type-mismatch rows end with "expected a string".
  auto value = read_argument<std::string>(call, c.key);
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error().message, c.expected);
}

// The prefix is the same in every row and only the reason after it changes. A JSON array counts as
// having no keys, so it gives the same text as an empty object. Lookup is case-sensitive, so
// "Name" does not satisfy "name". The last argument turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Texts, ArgumentReaderFailure,
    ::testing::Values(
        FailureCase{"MissingKey", CommandBody::from_json(Json::object()), "name",
                    "invalid args `name` for command `greet`: command greet missing required "
                    "key name"},
        FailureCase{"NotAnObject", CommandBody::from_json(Json::array({1, 2})), "name",
                    "invalid args `name` for command `greet`: command greet missing required "
                    "key name"},
        FailureCase{"BytesPayload", CommandBody::from_bytes("abc"), "name",
                    "invalid args `name` for command `greet`: command greet expected a value for "
                    "key name but the IPC call used a bytes payload"},
        FailureCase{"UnnamedKey", CommandBody::from_json(Json::object()), "",
                    "invalid args `` for command `greet`: command greet has an argument with no "
                    "name with a non-optional value"},
        FailureCase{"Number", CommandBody::from_json(Json{{"name", 5}}), "name",
                    "invalid args `name` for command `greet`: invalid type: integer `5`, "
                    "expected a string"},
        FailureCase{"Null", CommandBody::from_json(Json{{"name", nullptr}}), "name",
                    "invalid args `name` for command `greet`: invalid type: null, expected a "
                    "string"},
        FailureCase{"KeyDiffersInCase", CommandBody::from_json(Json{{"Name", "x"}}), "name",
                    "invalid args `name` for command `greet`: command greet missing required "
                    "key name"}),
    [](const auto& info) { return std::string(info.param.name); });

// A uint32 read accepts 0 through 4294967295 (2^32 − 1). One above that, a negative number, a
// fraction and a numeric string all fail.
TEST(ArgumentReader, IntegersAreRangeChecked) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"n": 0})", true},   {R"({"n": 4294967295})", true}, {R"({"n": 4294967296})", false},
      {R"({"n": -1})", false}, {R"({"n": 1.5})", false},       {R"({"n": "7"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto call = json_call("listen", c.json);
    auto value = read_argument<std::uint32_t>(call, "n");
    EXPECT_EQ(value.ok(), c.ok);
    if (!value.ok()) {
      // rfind at position 0 only checks a prefix: the wrapped key and command followed by "invalid
      // ". The rest of the reason is not checked.
      EXPECT_EQ(value.error().message.rfind("invalid args `n` for command `listen`: invalid ", 0),
                0u)
          << value.error().message;
    }
  }
}

TEST(ArgumentReader, OptionalArgumentTreatsAbsentAndNullAsNone) {
  // An empty object, an explicit null and a non-object body all succeed with an empty optional.
  for (const char* json : {R"({})", R"({"label": null})", R"([])"}) {
    SCOPED_TRACE(json);
    auto call = json_call("destroy", json);
    auto label = read_optional_argument<std::string>(call, "label");
    ASSERT_TRUE(label.ok());
    EXPECT_FALSE(label.value().has_value());
  }
  auto present =
      read_optional_argument<std::string>(json_call("destroy", R"({"label": "w"})"), "label");
  ASSERT_TRUE(present.ok());
  EXPECT_EQ(present.value(), std::optional<std::string>("w"));

  // A present value of the wrong type is still an error, not an absent value.
  auto wrong =
      read_optional_argument<std::string>(json_call("destroy", R"({"label": 3})"), "label");
  EXPECT_FALSE(wrong.ok());
  // A bytes body fails even when it is empty; an optional read does not treat a bytes payload as a
  // missing argument.
  auto bytes = read_optional_argument<std::string>(
      call_with("destroy", CommandBody::from_bytes("")), "label");
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().message.find("bytes payload"), std::string::npos);
}

TEST(ArgumentReader, RecordsReadThemselves) {
  auto call = json_call("listen", R"({"target": {"kind": "Window", "label": "main"},
                                      "bad": {"kind": "Window"}})");
  // EventTarget reads itself from a nested object holding kind and label.
  auto target = read_argument<EventTarget>(call, "target");
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(target.value(), EventTarget::window("main"));
  auto bad = read_argument<EventTarget>(call, "bad");
  ASSERT_FALSE(bad.ok());
  // The record's own reason, the missing label field, appears after the usual prefix.
  EXPECT_EQ(bad.error().message, "invalid args `bad` for command `listen`: missing field `label`");
}

}  // namespace
}  // namespace tessery
