/*
 * Pins the message-channel helpers and the text-encoding utilities they rely on. callback_argument
 * switches large object and array text to a JSON.parse form, and run_callback_script writes value,
 * failure and byte answers. parse_channel_message fills defaults and rejects malformed fields.
 * percent_decode, utf8_lossy, is_utf8 and next_utf8 are checked on invalid input case by case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/bridge/message_channel.h"
#include "core/encoding/text_encoding.h"

namespace tessery {
namespace {

// A JSON array text of exactly `size` bytes: [1,1,...,1] padded with a string.
std::string array_of_size(std::size_t size) {
  // The brackets and quotes take 4 bytes, so a size of 10240 gives a single string of 10236
  // letters.
  std::string text = "[\"";
  text.append(size - 4, 'a');
  text.append("\"]");
  EXPECT_EQ(text.size(), size);
  return text;
}

TEST(CallbackArgument, JsonParseFormOnlyAboveTheThresholdForObjectsAndArrays) {
  // 10240 bytes pass through unchanged while 10241 are wrapped, so only text longer than 10240
  // bytes takes the JSON.parse form.
  EXPECT_EQ(callback_argument(array_of_size(10240)), array_of_size(10240));
  EXPECT_EQ(callback_argument(array_of_size(10241)), "JSON.parse('" + array_of_size(10241) + "')");

  // A string is never wrapped, whatever its length.
  std::string long_string = "\"" + std::string(20000, 'x') + "\"";
  EXPECT_EQ(callback_argument(long_string), long_string);

  std::string object = R"({"a":"it's \"q\" \\ done",)" + std::string(10300, ' ') + "\n}";
  // Inside the single-quoted argument, the apostrophe becomes \', every backslash is doubled, and
  // the newline becomes \n.
  EXPECT_EQ(callback_argument(object),
            R"(JSON.parse('{"a":"it\'s \\"q\\" \\\\ done",)" + std::string(10300, ' ') + "\\n}')");
}

TEST(RunCallbackScript, WritesEachKindOfAnswer) {
  EXPECT_EQ(run_callback_script(7, CommandAnswer::value(Json{{"k", 1}})),
            R"(window.__HOST_INTERNALS__.runCallback(7, {"k":1}))");
  // The largest 32-bit callback id is printed in full.
  EXPECT_EQ(run_callback_script(4294967295u, CommandAnswer::failure(Json("no"))),
            R"(window.__HOST_INTERNALS__.runCallback(4294967295, "no"))");
  // Empty bytes become the empty array.
  EXPECT_EQ(run_callback_script(1, CommandAnswer::bytes("")),
            R"(window.__HOST_INTERNALS__.runCallback(1, []))");
  // Each byte becomes "7," (two characters), so 6000 bytes give about 12000 characters, above the
  // 10240 threshold, and the array is wrapped.
  std::string big(6000, '\x07');
  std::string script = run_callback_script(1, CommandAnswer::bytes(big));
  EXPECT_TRUE(script.starts_with("window.__HOST_INTERNALS__.runCallback(1, JSON.parse('[7,7,"));
}

TEST(ChannelMessage, ReadsOptionsWithDefaults) {
  auto m = parse_channel_message(
      R"({"cmd":"c","callback":1,"error":2,"payload":{"a":1},"__HOST_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value().request.cmd, "c");
  EXPECT_EQ(m.value().request.callback, 1u);
  EXPECT_EQ(m.value().request.error, 2u);
  EXPECT_EQ(m.value().request.body.json(), Json({{"a", 1}}));
  EXPECT_EQ(m.value().request.invoke_key, "k");
  // With options absent, the blocked flag defaults to false and there are no headers.
  EXPECT_FALSE(m.value().custom_protocol_ipc_blocked);
  EXPECT_TRUE(m.value().request.headers.empty());
}

TEST(ChannelMessage, RefusesMalformedMessages) {
  // Each text breaks one rule: not an object, cmd missing, cmd not a string, negative callback,
  // fractional error id, non-string key, options not an object, header name with a space,
  // non-string header value, and a non-boolean flag.
  for (
      const char* text : {
          "[]",
          R"({"callback":1,"error":2,"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":3,"callback":1,"error":2,"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":-1,"error":2,"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2.5,"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"__HOST_INVOKE_KEY__":5})",
          R"({"cmd":"c","callback":1,"error":2,"options":[],"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{"a b":"x"}},"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{"a":1}},"__HOST_INVOKE_KEY__":"k"})",
          R"({"cmd":"c","callback":1,"error":2,"options":{"customProtocolIpcBlocked":1},"__HOST_INVOKE_KEY__":"k"})",
      }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_channel_message(text).ok());
  }
}

TEST(TextEncoding, PercentDecodingAndLossyUtf8) {
  EXPECT_EQ(percent_decode("plugin%3Afs%7Cexists"), "plugin:fs|exists");
  // Malformed escapes stay literal (a trailing %, the short %4, the non-hex %zz) while a later
  // valid escape still decodes.
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(utf8_lossy("caf\xc3\xa9"), "caf\xc3\xa9");
  // A single invalid byte becomes one U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_lossy("\xe2\x82"), "\xEF\xBF\xBD");  // truncated: one replacement
  EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(utf8_lossy("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
}

// The check that lets valid text skip the lossy copy must agree with it.
TEST(TextEncoding, Utf8CheckAgreesWithTheLossyCopy) {
  for (std::string text :
       {"", "plain", "caf\xc3\xa9", "\xf0\x9f\x98\x80 end", "a\xff", "ab\xe2\x82", "\xed\xa0\x80",
        "\xc0\x80", "\xf4\x90\x80\x80", "\xe2\x82\xac\x80"}) {
    SCOPED_TRACE(text);
    // is_utf8 must be true exactly when utf8_lossy leaves the text unchanged.
    EXPECT_EQ(is_utf8(text), utf8_lossy(text) == text);
  }
  EXPECT_TRUE(is_utf8("caf\xc3\xa9"));
  EXPECT_FALSE(is_utf8("ab\xe2\x82"));
}

TEST(TextEncoding, DecodesOneStrictSequence) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> code_point;  // nothing: not a valid sequence
  } cases[] = {
      {"a", U'a'},
      {"\xc3\xa9", U'\u00e9'},
      {"\xe2\x82\xac", U'\u20ac'},
      {"\xf0\x9f\x98\x80", U'\U0001f600'},
      {"\xf4\x8f\xbf\xbf", U'\U0010ffff'},
      {"\xe0\x80\xaf", std::nullopt},      // overlong "/"
      {"\xc0\xaf", std::nullopt},          // overlong "/"
      {"\xed\xa0\x80", std::nullopt},      // surrogate
      {"\xf4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"\xe2\x82", std::nullopt},          // cut short
      {"\x80", std::nullopt},              // continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The trailing "z" shows that next_utf8 reads one sequence only.
    std::string text = c.bytes + "z";
    std::size_t pos = 0;
    EXPECT_EQ(next_utf8(text, pos), c.code_point);
    // pos advances by the sequence length on success and stays at 0 on failure.
    EXPECT_EQ(pos, c.code_point ? c.bytes.size() : 0);
  }
}

}  // namespace
}  // namespace tessery
