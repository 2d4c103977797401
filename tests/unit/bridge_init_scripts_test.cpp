/*
 * Checks the scripts bridge_init_scripts produces: five of them in a fixed order, with the last
 * combining the pattern, ipc, core and event-delivery pieces in that order. No template
 * placeholder may remain, and the invoke key must appear exactly once. It also checks that the key
 * and the labels are embedded as escaped JavaScript string literals, and that each group script
 * carries its marker.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/bridge/init_scripts.h"

namespace tessery {
namespace {

// The key holds no quote or backslash, so it is written unchanged and count can find it literally.
constexpr const char* kKey = "Hx0!k.Qw^/y=Za$7&+c@";

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  // The search resumes one byte after each match, so overlapping occurrences are counted too.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(InitScripts, BridgeScriptsComeInOrderWithEveryPlaceholderFilled) {
  auto scripts = bridge_init_scripts(kKey, "main", "main");
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_NE(scripts[0].find("messageHandlers.ipc.postMessage"), std::string::npos);
  EXPECT_NE(scripts[1].find("\"isHost\""), std::string::npos);
  EXPECT_NE(scripts[2].find(std::string("const invokeKey = \"") + kKey + "\";"), std::string::npos);
  EXPECT_NE(scripts[3].find(R"(currentWindow: { label: "main" })"), std::string::npos);
  const std::string& combined = scripts[4];
  auto pattern = combined.find("__HOST_PATTERN__");
  auto ipc = combined.find("\"ipc\"");
  auto core = combined.find("transformCallback");
  auto delivery = combined.find("__internal_unstable_listeners_function_id__");
  EXPECT_LT(pattern, ipc);
  EXPECT_LT(ipc, core);
  EXPECT_LT(core, delivery);
  EXPECT_NE(combined.find(R"(const originFormat = "{}://localhost";)"), std::string::npos);

  std::size_t key_uses = 0;
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.substr(0, 60));
    EXPECT_EQ(s.find("__TEMPLATE_"), std::string::npos);
    key_uses += count(s, kKey);
  }
  EXPECT_EQ(key_uses, 1u);  // only inside the transport's own scope
}

TEST(InitScripts, LabelsAndKeyAreWrittenAsStringLiterals) {
  // The key holds a quote and a backslash, the first label a quote and a closing script tag, and
  // the second label a newline. Each must stay inside its string literal.
  auto scripts = bridge_init_scripts(R"(a"b\c)", "w'</script>", "v\n");
  // The quote becomes \" and the backslash is doubled.
  EXPECT_NE(scripts[2].find(R"(const invokeKey = "a\"b\\c";)"), std::string::npos);
  EXPECT_NE(scripts[3].find(R"(label: "w'</script>")"), std::string::npos);
  EXPECT_NE(scripts[3].find(R"(label: "v\n")"), std::string::npos);
}

TEST(InitScripts, GroupScriptsAreThere) {
  EXPECT_NE(opener_init_script().find("plugin:opener|open_url"), std::string::npos);
  EXPECT_NE(path_init_script().find(R"(sep: "/", delimiter: ":")"), std::string::npos);
  EXPECT_NE(event_init_script().find("__HOST_EVENT_INTERNALS__"), std::string::npos);
  EXPECT_NE(window_init_script().find("data-host-drag-region"), std::string::npos);
}

}  // namespace
}  // namespace tessery
