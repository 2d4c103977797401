#include "core/page/page_serving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "core/page/content_type.h"
#include "core/page/page_file_table.h"
#include "core/page/page_path.h"

namespace tessery {
namespace {

// File contents shared by the table and by the expectations, so a body can be compared byte for
// byte with what was stored.
const std::string kHtml =
    "<!doctype html>\n<html lang=\"en\"><head><title>Tessery</title></head><body></body></html>\n";
const std::string kScript = "console.log(\"board\");\n";
const std::string kStyle = ".board{color:red}\n";
const std::string kFavicon = "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"4\"/></svg>\n";
const std::string kLogo = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\"/></svg>\n";

// The shape of the real page: a document, one script and one style sheet
// under /assets/, the page icon and one unreferenced image.
const PageFileTable& page_table() {
  // Built once, on the first call, and shared by every test that uses it.
  static const PageFileTable table = PageFileTable::compress({
      {"/assets/index-MMXrYI6-.css", kStyle},
      {"/assets/index-6DWpsi7w.js", kScript},
      {"/logo.svg", kLogo},
      {"/index.html", kHtml},
      {"/favicon.svg", kFavicon},
  });
  return table;
}

// One served request: name labels the test, method and url form the request, and body and
// content_type are the expected answer.
struct ServeCase {
  const char* name;
  std::string method;
  std::string url;
  std::string body;
  std::string content_type;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const ServeCase& c, std::ostream* os) { *os << c.name; }

class PageServing : public testing::TestWithParam<ServeCase> {};

TEST_P(PageServing, AnswersFromTheTable) {
  const ServeCase& c = GetParam();
  // Empty headers and a fixed request body: no expected answer depends on either.
  ProtocolResponse response =
      answer_page_request(page_table(), ProtocolRequest{c.method, c.url, {}, "ignored body"});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, c.body);
  EXPECT_EQ(response.headers.get("Content-Type"), c.content_type);
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "tessery://localhost");
  EXPECT_FALSE(response.headers.contains("Content-Security-Policy"));
  // Exactly Content-Type and Access-Control-Allow-Origin, with no Content-Security-Policy.
  EXPECT_EQ(response.headers.entries().size(), 2u) << "no other header is sent";
}

const std::string kJs = "/assets/index-6DWpsi7w.js";
const std::string kCss = "/assets/index-MMXrYI6-.css";

// Worked examples: "#a?b" gives the script, so the fragment is cut before the query. %2F and %5C
// become separators, so the encoded paths find the style sheet. "/assets/../favicon.svg" keeps its
// ".." step and misses, and "/Favicon.svg" misses on case. A miss answers with the document but
// keeps the .svg type, while missing.js is sniffed as HTML. POST and HEAD get the same body as
// GET. A URL outside the page origin, as in OtherHost, gets the document as text/html even though
// it names the favicon.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageServing,
    testing::Values(
        ServeCase{"Root", "GET", "tessery://localhost/", kHtml, "text/html"},
        ServeCase{"BareOrigin", "GET", "tessery://localhost", kHtml, "text/html"},
        ServeCase{"IndexHtml", "GET", "tessery://localhost/index.html", kHtml, "text/html"},
        ServeCase{"IndexHtmlTrailingSlash", "GET", "tessery://localhost/index.html/", kHtml,
                  "text/html"},
        ServeCase{"IndexWithoutExtension", "GET", "tessery://localhost/index", kHtml, "text/html"},
        ServeCase{"Script", "GET", "tessery://localhost" + kJs, kScript, "text/javascript"},
        ServeCase{"ScriptQueryAndFragment", "GET", "tessery://localhost" + kJs + "?v=1#top",
                  kScript, "text/javascript"},
        ServeCase{"FragmentBeforeQuestionMark", "GET", "tessery://localhost" + kJs + "#a?b",
                  kScript, "text/javascript"},
        ServeCase{"Style", "GET", "tessery://localhost" + kCss, kStyle, "text/css"},
        ServeCase{"EncodedSlash", "GET", "tessery://localhost/assets%2Findex-MMXrYI6-.css", kStyle,
                  "text/css"},
        ServeCase{"EncodedBackslash", "GET", "tessery://localhost/assets%5Cindex-MMXrYI6-.css",
                  kStyle, "text/css"},
        ServeCase{"DoubledSeparatorsAndDot", "GET",
                  "tessery://localhost//assets/./index-MMXrYI6-.css", kStyle, "text/css"},
        ServeCase{"Favicon", "GET", "tessery://localhost/favicon.svg", kFavicon, "image/svg+xml"},
        ServeCase{"UnreferencedLogo", "GET", "tessery://localhost/logo.svg", kLogo,
                  "image/svg+xml"},
        ServeCase{"MadeUpPage", "GET", "tessery://localhost/settings/board", kHtml, "text/html"},
        ServeCase{"MadeUpSvgTakesTypeFromPath", "GET", "tessery://localhost/nothing.svg", kHtml,
                  "image/svg+xml"},
        ServeCase{"MadeUpScriptIsSniffedAsHtml", "GET", "tessery://localhost/missing.js", kHtml,
                  "text/html"},
        ServeCase{"AssetsFolder", "GET", "tessery://localhost/assets/", kHtml, "text/html"},
        ServeCase{"DotDotIsKeptAndMisses", "GET", "tessery://localhost/assets/../favicon.svg",
                  kHtml, "image/svg+xml"},
        ServeCase{"CaseMatters", "GET", "tessery://localhost/Favicon.svg", kHtml, "image/svg+xml"},
        ServeCase{"Post", "POST", "tessery://localhost" + kJs, kScript, "text/javascript"},
        ServeCase{"Head", "HEAD", "tessery://localhost" + kCss, kStyle, "text/css"},
        ServeCase{"HostOnlyBeginsWithOrigin", "GET", "tessery://localhost.evil/", kHtml,
                  "text/html"},
        ServeCase{"OtherHost", "GET", "tessery://elsewhere/favicon.svg", kHtml, "text/html"}),
    [](const testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

// Only a favicon is in the table, so both the path and the index.html fallback miss.
TEST(PageServingFailure, MissingDocumentAnswers500WithThePath) {
  PageFileTable table = PageFileTable::compress({{"/favicon.svg", kFavicon}});
  ProtocolResponse response =
      answer_page_request(table, ProtocolRequest{"GET", "tessery://localhost/a/b/", {}, {}});
  EXPECT_EQ(response.status, 500);
  // The body names the key without its slashes: "/a/b/" becomes "a/b". The root request below
  // shows that the fallback looked for "index.html". The origin header is sent even on a 500.
  EXPECT_EQ(response.body, "asset not found: a/b");
  EXPECT_EQ(response.headers.get("Content-Type"), "text/plain");
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "tessery://localhost");

  EXPECT_EQ(answer_page_request(table, ProtocolRequest{"GET", "tessery://localhost/", {}, {}}).body,
            "asset not found: index.html");
}

TEST(PageServingFailure, CorruptEntryCountsAsMissing) {
  // cut keeps only the first 5 bytes of a stream, and trailing adds one stray byte after a whole
  // stream.
  static const std::string good = brotli_compress(kHtml);
  static const std::string cut = brotli_compress(kScript).substr(0, 5);
  static const std::string trailing = brotli_compress(kStyle) + "x";
  static const std::string script = brotli_compress(kScript);
  // The last two are whole streams whose recorded size is one byte off.
  static const PageFileEntry entries[] = {{"/index.html", good, kHtml.size()},
                                          {"/a.js", cut, kScript.size()},
                                          {"/b.css", trailing, kStyle.size()},
                                          {"/short.js", script, kScript.size() - 1},
                                          {"/long.js", script, kScript.size() + 1}};
  // Each slot holds a path's position plus one in the list passed here, so entries must be listed
  // in the same order as these paths.
  PageFileLayout layout =
      plan_page_file_layout({"/index.html", "/a.js", "/b.css", "/short.js", "/long.js"});
  PageFileTable table(entries, layout.slots, layout.seed);

  EXPECT_EQ(table.get("/index.html"), kHtml);
  for (const char* path : {"/a.js", "/b.css", "/short.js", "/long.js"}) {
    EXPECT_FALSE(table.get(path)) << path;
  }
  // /a.js fails to unpack, so it counts as missing and the request falls back to the document with
  // status 200.
  ProtocolResponse response =
      answer_page_request(table, ProtocolRequest{"GET", "tessery://localhost/a.js", {}, {}});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, kHtml);
}

TEST(PageServingFailure, InvalidUtf8InHtmlBecomesReplacementCharacters) {
  PageFileTable table = PageFileTable::compress({{"/index.html", "<html>\xff\xfe</html>"}});
  // Each invalid byte, 0xff and then 0xfe, becomes one U+FFFD, encoded in three bytes, when the
  // HTML is resolved.
  EXPECT_EQ(resolve_page_file(table, "/")->bytes, "<html>\xef\xbf\xbd\xef\xbf\xbd</html>");
}

TEST(PageFileTableLookup, ReturnsFreshCopiesAndExactMatchesOnly) {
  PageFileTable table = page_table();  // a copy shares the data
  auto a = table.get("/index.html");
  auto b = table.get("/index.html");
  ASSERT_TRUE(a && b);
  // Two lookups of the same key give separate strings, so a caller may change its copy without
  // touching the table.
  EXPECT_NE(a->data(), b->data());
  // get needs the exact stored key: no slash is added and no trailing slash is dropped.
  EXPECT_FALSE(table.get("index.html"));
  EXPECT_FALSE(table.get("/index.html/"));
  EXPECT_FALSE(table.get(""));
  EXPECT_EQ(table.entries().size(), 5u);
}

TEST(PageFileTableLookup, LargeFilesCrossManyBlocks) {
  std::string big;
  // The numbers follow a fixed formula, so the input is the same on every run while growing past
  // 300000 bytes.
  for (int i = 0; big.size() < 300'000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  PageFileTable table = PageFileTable::compress({{"/big.js", big}}, 5);
  EXPECT_EQ(table.get("/big.js"), big);
}

// Page builds name their script and style sheet after a hash of the content,
// so the layout must be found for any names. The second set clashed under
// every seed of a hash whose low bits saw only the seed's low bits, and the
// build waited for a seed for ever.
TEST(PageFileLayoutPlan, GivesEveryPathASlotOfItsOwn) {
  const std::vector<std::vector<std::string_view>> sets = {
      {"/index.html"},
      {"/index.html", "/favicon.svg", "/logo.svg", "/assets/index-BSYvVw57.js",
       "/assets/style-YzJVoiPZ.css"},
      {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/j", "/k", "/l", "/m"},
  };
  for (const auto& paths : sets) {
    SCOPED_TRACE(paths.back());
    PageFileLayout layout = plan_page_file_layout(paths);
    // The plan keeps at least two slots for each path.
    ASSERT_GE(layout.slots.size(), paths.size() * 2);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // A path's seeded hash, taken modulo the slot count, must land on the slot holding its own
      // index plus one. No probing is involved, so every path needs a slot of its own.
      EXPECT_EQ(layout.slots[page_path_hash(paths[i], layout.seed) % layout.slots.size()], i + 1)
          << paths[i];
    }
  }
}

TEST(PageFileLayoutPlan, RefusesAPathListedTwice) {
  // A duplicate path could never own a slot of its own, so the plan throws.
  EXPECT_THROW(plan_page_file_layout({"/index.html", "/a.js", "/index.html"}),
               std::invalid_argument);
}

TEST(ServePageRequest, AnswersFromAWorkerThread) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<ProtocolResponse> got;
  std::thread::id answered_on;
  // serve_page_request returns before the answer exists. The responder hands the response over
  // through m and cv.
  serve_page_request(page_table(), ProtocolRequest{"GET", "tessery://localhost/", {}, {}},
                     Responder([&](ProtocolResponse r) {
                       std::lock_guard lock(m);
                       got = std::move(r);
                       answered_on = std::this_thread::get_id();
                       cv.notify_all();
                     }));
  std::unique_lock lock(m);
  // The 20 second limit turns a lost answer into a failure rather than a hang.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return got.has_value(); }));
  EXPECT_EQ(got->body, kHtml);
  EXPECT_NE(answered_on, std::this_thread::get_id());
}

struct KeyCase {
  const char* path;
  const char* key;
};

TEST(PageLookupKey, SplitsAtBothSeparatorsAndDropsEmptyAndDotSegments) {
  // "" gives "/"; "\" splits like "/"; empty and "." pieces go, ".." stays. A drive-like first
  // piece such as "C:" gets no leading slash, while "index.html" gets one.
  for (const KeyCase& c : std::initializer_list<KeyCase>{{"", "/"},
                                                         {"index.html", "/index.html"},
                                                         {"a//b", "/a/b"},
                                                         {"a\\b", "/a/b"},
                                                         {"./a/./b/.", "/a/b"},
                                                         {"a/../b", "/a/../b"},
                                                         {"C:\\x\\y", "C:/x/y"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(page_lookup_key(c.path), c.key);
  }
}

struct SniffCase {
  const char* name;
  std::string bytes;
  const char* type;
};

TEST(SniffContentType, RecognisesBinaryFormatsThenHtmlXmlAndShell) {
  using namespace std::string_literals;
  // The names label the binary signatures. Among the text cases, "<pre>" is plain because "<p" is
  // followed by 'r' rather than a terminator, "<html" ends with nothing after it, and a bare "#!"
  // is too short for a shell script.
  const std::vector<SniffCase> cases = {
      {"png", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"jpeg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"gif", "GIF89a..", "image/gif"},
      {"webp", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"wav", "RIFF\x10\0\0\0WAVEfmt "s, "audio/wav"},
      {"pdf", "%PDF-1.7", "application/pdf"},
      {"zip", "PK\x03\x04rest", "application/zip"},
      {"gzip", "\x1f\x8b\x08", "application/gzip"},
      {"woff2", "wOF2....", "font/woff2"},
      {"mp4",
       std::string("\0\0\0\x18"
                   "ftypisom",
                   12),
       "video/mp4"},
      {"elf",
       "\x7f"
       "ELF\x02",
       "application/x-executable"},
      {"wasm", std::string("\0asm\x01\0\0\0", 8), "application/wasm"},
      {"doctype", "  <!DOCTYPE html>\n<html>", "text/html"},
      {"lower case tag", "\n<body>", "text/html"},
      {"comment", "<!-- x -->", "text/html"},
      {"tag then space", "<p class=x>", "text/html"},
      {"tag needs terminator", "<pre>", "text/plain"},
      {"tag at the very end", "<html", "text/plain"},
      {"xml", "\xef\xbb\xbf <?XML version=\"1.0\"?>", "text/xml"},
      {"svg as xml", "<?xml version=\"1.0\"?><svg/>", "text/xml"},
      {"shell", "#!/bin/sh", "text/x-shellscript"},
      {"shell too short", "#!", "text/plain"},
      {"plain", "body { color: red }", "text/plain"},
      {"empty", "", "text/plain"},
  };
  for (const SniffCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniff_content_type(c.bytes), c.type);
  }
}

TEST(PageContentType, SniffsFirstThenFallsBackToTheExtension) {
  struct Case {
    std::string bytes, path, type;
  };
  // Sniffing wins except for .svg, which keeps image/svg+xml even over PNG bytes. "x" sniffs as
  // text/plain and so gives way to the extension. Extensions match case-sensitively: .CSS, like
  // the unknown .woff or no extension at all, falls back to text/html, while a dotless "css" is
  // read as the css extension.
  for (const Case& c : std::vector<Case>{
           {"<html>", "x.js", "text/html"},
           {"<?xml version=\"1.0\"?><svg/>", "a.svg", "image/svg+xml"},
           {"\x89PNG\r\n\x1a\n", "a.svg", "image/svg+xml"},
           {"\x89PNG\r\n\x1a\n", "a.bin", "image/png"},
           {"x", "a.css", "text/css"},
           {"x", "a.less", "text/css"},
           {"x", "a.mjs", "text/javascript"},
           {"x", "a.json", "application/json"},
           {"x", "a.jsonld", "application/ld+json"},
           {"x", "a.ico", "image/vnd.microsoft.icon"},
           {"x", "a.csv", "text/csv"},
           {"x", "a.txt", "text/plain"},
           {"x", "a.rtf", "application/rtf"},
           {"x", "a.mp4", "video/mp4"},
           {"x", "a.bin", "application/octet-stream"},
           {"x", "a.CSS", "text/html"},
           {"x", "a.woff", "text/html"},
           {"x", "noextension", "text/html"},
           {"x", "css", "text/css"},
       }) {
    SCOPED_TRACE(c.path + " <- " + c.bytes);
    EXPECT_EQ(page_content_type(c.bytes, c.path), c.type);
  }
}

}  // namespace
}  // namespace tessery
