/*
 * Exercises CommandBridge through both of its entry points: handle_ipc_request with HTTP-like
 * ProtocolRequest values, and handle_message with JSON text from the message channel.
 * BridgeFixture builds the bridge from a Services bundle of fakes. Its authorize callback records
 * each command and refuses remote origins and ungranted group commands. window_of resolves only
 * "main" and only while view_gone is false, dispatch_group routes to fake_fs and fake_raw, and
 * evaluate captures scripts instead of running them. A parameterized table pins the status,
 * headers, content type and body for each request shape. Single tests cover silent drops, late
 * answers and header forwarding.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/argument_reader.h"
#include "core/bridge/command_bridge.h"
#include "core/bridge/ipc_request.h"
#include "core/dispatch_command.h"

namespace tessery {
namespace {

// The key the bridge is built with. post attaches it, and a request or message carrying any other
// value is dropped with no answer at all.
constexpr const char* kKey = "0123456789abcdefghij";
// is_local_origin accepts origins that start with this text. Any other origin turns even bare
// commands into ACL refusals.
constexpr const char* kPageOrigin = "tessery://localhost";

// A file group that answers `exists` at once, reading `path` like the real one.
bool fake_fs(std::string_view operation, CommandCall& call) {
  // A false return tells the bridge the group has no such operation. The GrantedButNotRegistered
  // row shows this is answered as "Command <operation> not found".
  if (operation != "exists") return false;
  // read_argument fails when "path" is absent or not a string. Its message is answered as error
  // text, which the GroupArgumentOfWrongType row expects as the "invalid args `path` for command
  // `exists`" text.
  auto path = read_argument<std::string>(call, "path");
  if (!path) {
    call.reply.answer_error_text(path.error().message);
  } else {
    // Answers true only for the exact path "there". Any other string answers false.
    call.reply.answer_value(path.value() == "there");
  }
  return true;
}

// A group whose operation answers with raw bytes.
bool fake_raw(std::string_view operation, CommandCall& call) {
  if (operation != "read") return false;
  // The explicit length keeps the leading NUL byte. The HTTP path returns these three bytes as
  // application/octet-stream, and the message channel returns them as the array [0,255,1].
  call.reply.answer_bytes(std::string("\x00\xff\x01", 3));
  return true;
}

// cmd_path is appended to the URL as given, so group commands are written percent-encoded
// (plugin%3Afs%7Cexists) and the bridge decodes them. All five headers are required, and the table
// removes or overrides one at a time with without and with.
ProtocolRequest post(std::string cmd_path, std::string body = "{}") {
  ProtocolRequest r;
  r.method = "POST";
  r.url = "ipc://localhost/" + cmd_path;
  r.headers = {{"Content-Type", "application/json"},
               {"Host-Invoke-Key", kKey},
               {"Origin", kPageOrigin},
               {"Host-Callback", "11"},
               {"Host-Error", "22"}};
  r.body = std::move(body);
  return r;
}

class BridgeFixture : public ::testing::Test {
 protected:
  // bridge is declared after view_gone, authorized and scripts, so the members that the
  // captured-this lambdas touch exist before the bridge is built.
  BridgeFixture() : bridge(make_services()) {}

  CommandBridge::Services make_services() {
    CommandBridge::Services s;
    s.invoke_key = kKey;
    s.is_local_origin = [](std::string_view url) { return url.starts_with("tessery://localhost"); };
    // A local bare command such as "greet" always passes. A group command passes only from window
    // "main", from a local origin, and when it is one of the three listed. For example,
    // "plugin:fs|remove" fails the list, and "greet" from a remote origin fails because local is
    // false.
    s.authorize = [this](std::string_view cmd, std::string_view window, std::string_view,
                         bool local, std::string_view) -> Result<CommandBridge::Grants> {
      // Recording every command that reaches the permission check lets tests prove that a request
      // was dropped before it.
      authorized.emplace_back(cmd);
      bool group = cmd.starts_with("plugin:");
      bool granted =
          window == "main" && local &&
          (cmd == "plugin:fs|exists" || cmd == "plugin:raw|read" || cmd == "plugin:tray|set_icon");
      // The refusal text reads "Command <cmd> not allowed by ACL". The HTTP path returns it with
      // status 200, and the message channel sends it to the error callback.
      if ((group || !local) && !granted) return make_error(command_not_allowed_text(cmd));
      return CommandBridge::Grants{};
    };
    s.window_of = [this](std::string_view view) -> std::optional<std::string> {
      // Setting view_gone makes every lookup fail, which the bridge answers with "failed to
      // acquire webview reference".
      if (view != "main" || view_gone) return std::nullopt;
      return std::string("main");
    };
    // Receives the group and operation taken from "plugin:<group>|<op>". Unknown groups such as
    // tray return false.
    s.dispatch_group = [](std::string_view group, std::string_view op, CommandCall& call) {
      if (group == "fs") return fake_fs(op, call);
      if (group == "raw") return fake_raw(op, call);
      return false;
    };
    // Bare commands go through the real dispatch_command, which supplies greet.
    s.command_handler = [](CommandCall& call) { return dispatch_command(call); };
    // Capturing the scripts lets the message-channel tests compare the exact runCallback or
    // console.error text for each view.
    s.evaluate = [this](const std::string& view, std::string script) {
      scripts.emplace_back(view, std::move(script));
    };
    return s;
  }

  // out stays empty when the bridge drops a request without replying. EXPECT_LE catches a
  // responder that is invoked more than once.
  std::optional<ProtocolResponse> send(ProtocolRequest request, std::string view = "main") {
    std::optional<ProtocolResponse> out;
    int calls = 0;
    bridge.handle_ipc_request(view, std::move(request), Responder([&](ProtocolResponse r) {
                                ++calls;
                                out = std::move(r);
                              }));
    EXPECT_LE(calls, 1);
    return out;
  }

  bool view_gone = false;
  std::vector<std::string> authorized;
  std::vector<std::pair<std::string, std::string>> scripts;
  CommandBridge bridge;
};

// Keeps the order of the headers and drops every entry whose name matches a listed name, ignoring
// ASCII case.
ProtocolRequest without(ProtocolRequest r, std::initializer_list<const char*> names) {
  HeaderList kept;
  for (const auto& [n, v] : r.headers.entries()) {
    bool drop = false;
    for (const char* name : names) drop = drop || equals_ignore_ascii_case(n, name);
    if (!drop) kept.add(n, v);
  }
  r.headers = kept;
  return r;
}

// Replaces the value that post set, or adds the header if it is absent.
ProtocolRequest with(ProtocolRequest r, const char* name, std::string value) {
  r.headers.set(name, std::move(value));
  return r;
}

// One table row. An empty content_type means the Content-Type header must be absent, because the
// test compares against value_or("").
struct HttpCase {
  const char* name;
  ProtocolRequest request;
  int status;
  std::optional<std::string> host_response;  // nullopt: the header must be absent
  std::string content_type;
  std::string body;
};

// gtest prints the row name on failure instead of dumping the request.
void PrintTo(const HttpCase& c, std::ostream* os) { *os << c.name; }

class IpcHandlerTable : public BridgeFixture, public ::testing::WithParamInterface<HttpCase> {};

TEST_P(IpcHandlerTable, Answers) {
  const HttpCase& c = GetParam();
  auto response = send(c.request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, c.status);
  // Every response carries these CORS headers, including transport errors and preflight.
  EXPECT_EQ(response->headers.get("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(response->headers.get("Access-Control-Expose-Headers"), "Host-Response");
  // Host-Response is "ok" or "error" for answered commands and absent for transport-level
  // failures.
  EXPECT_EQ(response->headers.get("Host-Response"), c.host_response);
  EXPECT_EQ(response->headers.get("Content-Type").value_or(""), c.content_type);
  EXPECT_EQ(response->body, c.body);
}

// A non-POST request with an empty body, used for preflight and for the 405 rows.
ProtocolRequest method(const char* m) {
  ProtocolRequest r = post("greet");
  r.method = m;
  r.body.clear();
  return r;
}

const std::string kJson = "application/json";
const std::string kText = "text/plain";
const std::optional<std::string> kNone;

// Command-level failures (bad arguments, unknown or refused commands) still return 200 with
// Host-Response "error" and a JSON string body. Method, header and body-parse problems return 405
// or 500 with plain text and no Host-Response.
INSTANTIATE_TEST_SUITE_P(
    Requests, IpcHandlerTable,
    ::testing::Values(
        HttpCase{"Greet", post("greet", R"({"name":"Ada"})"), 200, "ok", kJson,
                 R"("Hello, Ada! You've been greeted from the host.")"},
        HttpCase{"GreetEmptyName", post("greet", R"({"name":""})"), 200, "ok", kJson,
                 R"("Hello, ! You've been greeted from the host.")"},
        HttpCase{"GreetIgnoresFurtherKeys", post("greet", R"({"name":"x","extra":[1]})"), 200, "ok",
                 kJson, R"("Hello, x! You've been greeted from the host.")"},
        HttpCase{
            "EmptyJsonBodyIsNoArguments", post("greet", ""), 200, "error", kJson,
            R"("invalid args `name` for command `greet`: command greet missing required key name")"},
        HttpCase{
            "GreetNumberName", post("greet", R"({"name":5})"), 200, "error", kJson,
            R"("invalid args `name` for command `greet`: invalid type: integer `5`, expected a string")"},
        HttpCase{
            "NoContentTypeIsBytes", without(post("greet", R"({"name":"x"})"), {"Content-Type"}),
            200, "error", kJson,
            R"("invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload")"},
        HttpCase{"GreetInCapitals", post("Greet", R"({"name":"x"})"), 200, "error", kJson,
                 R"("Command Greet not found")"},
        HttpCase{"GreetWithTrailingSpace", post("greet%20", R"({"name":"x"})"), 200, "error", kJson,
                 R"("Command greet  not found")"},
        HttpCase{"UnknownBareCommand", post("launch"), 200, "error", kJson,
                 R"("Command launch not found")"},
        HttpCase{"GroupCommandPercentEncoded", post("plugin%3Afs%7Cexists", R"({"path":"there"})"),
                 200, "ok", kJson, "true"},
        HttpCase{
            "GroupArgumentOfWrongType", post("plugin%3Afs%7Cexists", R"({"path":3})"), 200, "error",
            kJson,
            R"("invalid args `path` for command `exists`: invalid type: integer `3`, expected a string")"},
        HttpCase{"GrantedButNotRegistered", post("plugin%3Atray%7Cset_icon"), 200, "error", kJson,
                 R"("Command set_icon not found")"},
        HttpCase{"NotGranted", post("plugin%3Afs%7Cremove"), 200, "error", kJson,
                 R"("Command plugin:fs|remove not allowed by ACL")"},
        HttpCase{"SecondBarIsRefusedWhole",
                 post("plugin%3Afs%7Cexists%7Cmore", R"({"path":"there"})"), 200, "error", kJson,
                 R"("Command plugin:fs|exists|more not allowed by ACL")"},
        HttpCase{"BareCommandFromAnotherOrigin",
                 with(post("greet", R"({"name":"x"})"), "Origin", "https://example.com"), 200,
                 "error", kJson, R"("Command greet not allowed by ACL")"},
        HttpCase{"RawResult", post("plugin%3Araw%7Cread"), 200, "ok", "application/octet-stream",
                 std::string("\x00\xff\x01", 3)},
        HttpCase{"Preflight", method("OPTIONS"), 200, kNone, "", ""},
        HttpCase{"Get", method("GET"), 405, kNone, kText, "only POST and OPTIONS are allowed"},
        HttpCase{"Put", method("PUT"), 405, kNone, kText, "only POST and OPTIONS are allowed"},
        HttpCase{"MissingKey", without(post("greet"), {"Host-Invoke-Key"}), 500, kNone, kText,
                 "missing Host-Invoke-Key header"},
        HttpCase{"MissingKeyAndCallbackNamesTheKey",
                 without(post("greet"), {"Host-Invoke-Key", "Host-Callback"}), 500, kNone, kText,
                 "missing Host-Invoke-Key header"},
        HttpCase{"KeyNotText", with(post("greet"), "Host-Invoke-Key", "ab\x01"), 500, kNone, kText,
                 "Host-Invoke-Key header value must be a string"},
        HttpCase{"CharsetParameter",
                 with(post("greet"), "Content-Type", "application/json; charset=utf-8"), 500, kNone,
                 kText, "content type application/json; charset=utf-8 is not implemented"},
        HttpCase{"OtherMediaType", with(post("greet"), "Content-Type", "text/html"), 500, kNone,
                 kText, "content type text/html is not implemented"},
        HttpCase{"MediaTypeInCapitals",
                 with(post("greet", R"({"name":"x"})"), "Content-Type", "Application/JSON"), 200,
                 "ok", kJson, R"("Hello, x! You've been greeted from the host.")"},
        HttpCase{"NotAMediaType", with(post("greet"), "Content-Type", "json"), 500, kNone, kText,
                 "unknown content type"},
        HttpCase{
            "ContentTypeNotTextCountsAsBytes",
            with(post("greet", "{}"), "Content-Type", "application/json\x7f"), 200, "error", kJson,
            R"("invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload")"},
        HttpCase{"MissingOrigin", without(post("greet"), {"Origin"}), 500, kNone, kText,
                 "missing Origin header"},
        HttpCase{"OriginNotText", with(post("greet"), "Origin", "tessery://\xc3\xa9"), 500, kNone,
                 kText, "Origin header value must be a string"},
        HttpCase{"OriginNotAUrl", with(post("greet"), "Origin", "null"), 500, kNone, kText,
                 "Origin header is not a valid URL"},
        HttpCase{"MissingCallback", without(post("greet"), {"Host-Callback"}), 500, kNone, kText,
                 "missing Host-Callback header"},
        HttpCase{"CallbackNotNumeric", with(post("greet"), "Host-Callback", "-1"), 500, kNone,
                 kText, "Host-Callback header value must be a numeric string"},
        HttpCase{"CallbackTooLarge", with(post("greet"), "Host-Callback", "4294967296"), 500, kNone,
                 kText, "Host-Callback header value must be a numeric string"},
        HttpCase{"CallbackWithPlus",
                 with(post("greet", R"({"name":"x"})"), "Host-Callback", "+4294967295"), 200, "ok",
                 kJson, R"("Hello, x! You've been greeted from the host.")"},
        HttpCase{"MissingErrorCallback", without(post("greet"), {"Host-Error"}), 500, kNone, kText,
                 "missing Host-Error header"},
        HttpCase{"ErrorCallbackNotText", with(post("greet"), "Host-Error", "1\n"), 500, kNone,
                 kText, "Host-Error header value must be a string"},
        HttpCase{"ErrorCallbackNotNumeric", with(post("greet"), "Host-Error", "1 "), 500, kNone,
                 kText, "Host-Error header value must be a numeric string"},
        HttpCase{"BodyNotJson", post("greet", "{nope"), 500, kNone, kText,
                 "parse error at line 1, column 3: syntax error while parsing object key - "
                 "invalid literal; last read: '{no'; expected string literal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeFixture, PreflightAllowsAnyHeader) {
  auto response = send(method("OPTIONS"));
  ASSERT_TRUE(response);
  // Preflight must also allow any request header.
  EXPECT_EQ(response->headers.get("Access-Control-Allow-Headers"), "*");
}

TEST_F(BridgeFixture, WrongKeyIsNeverAnswered) {
  // The candidate keys differ from kKey by the case of the last character, by one missing
  // character, by being empty, and by being short. Each one must get no response.
  for (const char* key : {"0123456789abcdefghiJ", "0123456789abcdefghi", "", "x"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(send(with(post("greet", R"({"name":"x"})"), "Host-Invoke-Key", key)));
  }
  // Dropped before the permission lookup: nothing about it reaches the authority.
  EXPECT_TRUE(authorized.empty());
}

TEST_F(BridgeFixture, GoneViewIsRefusedBeforeParsing) {
  view_gone = true;
  // The key header is removed on purpose. The answer being the webview error proves that the
  // window lookup runs before any header is checked.
  auto response = send(without(post("greet"), {"Host-Invoke-Key"}));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 500);
  EXPECT_EQ(response->body, "failed to acquire webview reference");
  EXPECT_EQ(response->headers.get("Access-Control-Allow-Origin"), "*");
}

// A separate bridge lets the handler be replaced. A non-JSON content type must reach the handler
// as a raw body, and extra request headers must arrive untouched.
TEST_F(BridgeFixture, RequestHeadersReachTheOperation) {
  CommandBridge::Services s = make_services();
  HeaderList seen;
  s.command_handler = [&](CommandCall& call) {
    seen = call.message.headers;
    EXPECT_TRUE(call.message.body.is_raw());
    EXPECT_EQ(call.message.body.bytes(), std::string("\x00\x01", 2));
    call.reply.answer_value(nullptr);
    return true;
  };
  CommandBridge b(std::move(s));
  ProtocolRequest r =
      with(post("write", std::string("\x00\x01", 2)), "Content-Type", "application/octet-stream");
  // The percent-encoded value must arrive without being decoded.
  r.headers.add("path", "%2Fa");
  std::optional<ProtocolResponse> out;
  b.handle_ipc_request("main", r, Responder([&](ProtocolResponse p) { out = std::move(p); }));
  ASSERT_TRUE(out);
  // A null value is answered as the JSON text "null".
  EXPECT_EQ(out->body, "null");
  EXPECT_EQ(seen.get("path"), "%2Fa");
}

TEST_F(BridgeFixture, LateAnswerFromAnotherCopyIsTheOnlyOne) {
  CommandBridge::Services s = make_services();
  CommandReply kept;
  s.command_handler = [&](CommandCall& call) {
    // A handler that returns true without answering leaves the request pending until a kept copy
    // of the reply answers.
    kept = call.reply;  // an asynchronous operation keeps the reply and answers later
    return true;
  };
  CommandBridge b(std::move(s));
  int answers = 0;
  std::optional<ProtocolResponse> out;
  b.handle_ipc_request("main", post("later"), Responder([&](ProtocolResponse p) {
                         ++answers;
                         out = std::move(p);
                       }));
  // Nothing has been sent yet, because the handler returned without answering.
  EXPECT_EQ(answers, 0);
  kept.answer_value(Json{{"a", 1}});
  // Only the first answer from any copy reaches the responder, so this second answer is dropped
  // and answers stays at 1.
  kept.answer_error_text("again");
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(out->body, R"({"a":1})");
}

// The message channel.

std::string message(const std::string& cmd, const std::string& payload,
                    const std::string& key = kKey) {
  // The payload is spliced in as raw JSON text, with callback 11 and error 22. The options object
  // and the "ignored" field are extra content the parser must tolerate.
  return R"({"cmd":")" + cmd + R"(","callback":11,"error":22,"payload":)" + payload +
         R"(,"options":{"customProtocolIpcBlocked":true},"__HOST_INVOKE_KEY__":")" + key +
         R"(","ignored":1})";
}

// Successes run callback 11 and refusals or argument errors run the error id. Messages that cannot
// be parsed produce console.error, because no callback id can be trusted from them.
TEST_F(BridgeFixture, MessageChannelAnswersThroughRunCallback) {
  struct Case {
    const char* name;
    std::string text;
    std::string script;
  } cases[] = {
      {"greet", message("greet", R"({"name":"Ada"})"),
       R"(window.__HOST_INTERNALS__.runCallback(11, "Hello, Ada! You've been greeted from the host."))"},
      {"refusal goes to the error callback", message("plugin:fs|remove", "{}"),
       R"(window.__HOST_INTERNALS__.runCallback(22, "Command plugin:fs|remove not allowed by ACL"))"},
      {"raw bytes become numbers", message("plugin:raw|read", "{}"),
       R"(window.__HOST_INTERNALS__.runCallback(11, [0,255,1]))"},
      {"absent payload reads as null",
       R"({"cmd":"greet","callback":1,"error":2,"__HOST_INVOKE_KEY__":")" + std::string(kKey) +
           R"("})",
       R"(window.__HOST_INTERNALS__.runCallback(2, "invalid args `name` for command `greet`: command greet missing required key name"))"},
      {"malformed", R"({"cmd":"greet","callback":"1"})",
       R"(console.error("invalid type: string \"1\", expected an unsigned integer for `callback`"))"},
      {"missing key field", R"({"cmd":"greet","callback":1,"error":2})",
       R"(console.error("missing field `__HOST_INVOKE_KEY__`"))"},
      {"not JSON", "nope",
       R"(console.error("parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripts.clear();
    // Here the origin is the document URL passed in. Each message must yield exactly one script,
    // aimed at view "main".
    bridge.handle_message("main", kPageOrigin, c.text);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].first, "main");
    EXPECT_EQ(scripts[0].second, c.script);
  }
}

// A remote document still gets its refusal through the error callback. A wrong key or an unknown
// view produces no script at all, even when the text is not JSON, which shows the view is checked
// before parsing.
TEST_F(BridgeFixture, MessageChannelUsesTheDocumentUrlAsOriginAndDropsSilently) {
  struct Case {
    const char* name;
    std::string view;
    std::string url;
    std::string text;
    std::optional<std::string> script;
  } cases[] = {
      {"remote document", "main", "https://example.com/", message("greet", R"({"name":"x"})"),
       R"(window.__HOST_INTERNALS__.runCallback(22, "Command greet not allowed by ACL"))"},
      {"wrong key", "main", kPageOrigin, message("greet", R"({"name":"x"})", "wrong"),
       std::nullopt},
      {"unknown view", "other", kPageOrigin, message("greet", R"({"name":"x"})"), std::nullopt},
      {"unknown view, malformed message", "other", kPageOrigin, "nope", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripts.clear();
    bridge.handle_message(c.view, c.url, c.text);
    // nullopt means the message must be dropped without any script.
    if (!c.script) {
      EXPECT_TRUE(scripts.empty());
    } else {
      ASSERT_EQ(scripts.size(), 1u);
      EXPECT_EQ(scripts[0].second, *c.script);
    }
  }
}

// Entries of options.headers become request headers with their values kept as given. A value
// containing a newline rejects the whole message through console.error.
TEST_F(BridgeFixture, MessageHeadersBecomeRequestHeaders) {
  CommandBridge::Services s = make_services();
  HeaderList seen;
  s.command_handler = [&](CommandCall& call) {
    seen = call.message.headers;
    call.reply.answer_value(nullptr);
    return true;
  };
  CommandBridge b(std::move(s));
  b.handle_message("main", kPageOrigin,
                   R"({"cmd":"w","callback":1,"error":2,"payload":[1,2],
                       "options":{"headers":{"path":"a%2Fb","options":"{}"}},
                       "__HOST_INVOKE_KEY__":")" +
                       std::string(kKey) + R"("})");
  EXPECT_EQ(seen.get("path"), "a%2Fb");
  EXPECT_EQ(seen.get("options"), "{}");

  scripts.clear();
  b.handle_message("main", kPageOrigin,
                   R"({"cmd":"w","callback":1,"error":2,"options":{"headers":{"a":"x\ny"}},
                       "__HOST_INVOKE_KEY__":")" +
                       std::string(kKey) + R"("})");
  ASSERT_EQ(scripts.size(), 1u);
  // The newline makes the header value invalid, so no callback runs.
  EXPECT_EQ(scripts[0].second, R"(console.error("invalid HTTP header value"))");
}

}  // namespace
}  // namespace tessery
