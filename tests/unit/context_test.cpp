/*
 * Checks the built-in application context: build_app_context with a one-page file table yields a
 * config with a single "main" window and fixed defaults, package metadata, a default window icon
 * and the page files. It also samples pixels of default_window_icon and tests
 * SemanticVersion::parse and parse_url against accepted and rejected inputs.
 */
#include <gtest/gtest.h>

#include "context/app_context.h"
#include "context/config.h"
#include "context/package_info.h"
#include "context/window_icon.h"

namespace tessery {
namespace {

AppContext built_context() {
  // One compressed page is enough to check that page_files decompresses lookups.
  Result<AppContext> context = build_app_context(PageFileTable::compress({{"/index.html", "<p>"}}));
  EXPECT_TRUE(context.ok());
  return std::move(context).value();
}

TEST(AppContextConfig, HoldsTheOneWindowMain) {
  AppContext context = built_context();
  const Config& config = context.config;
  ASSERT_EQ(config.app.windows.size(), 1u);
  const WindowConfig& w = config.app.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url.kind, WindowUrl::Kind::App);
  EXPECT_EQ(w.url.value, "index.html");
  EXPECT_EQ(w.title, "Tessery");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.decorations && w.visible && w.focus && w.focusable && w.shadow);
  EXPECT_FALSE(w.always_on_top || w.always_on_bottom || w.center || w.fullscreen || w.maximized);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled || w.use_https_scheme || w.incognito);
  EXPECT_FALSE(w.x || w.y || w.min_width || w.max_width || w.data_directory || w.user_agent ||
               w.additional_browser_args || w.devtools || w.parent);
  EXPECT_TRUE(w.general_autofill_enabled && w.allow_link_preview);
}

TEST(AppContextConfig, IdentityAndSections) {
  AppContext context = built_context();
  const Config& config = context.config;
  EXPECT_EQ(config.product_name, "Tessery");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.orvik.velmora");
  // The identifier is used as a folder name, so it must hold no slash.
  EXPECT_EQ(config.identifier.find('/'), std::string::npos) << "used verbatim as a folder name";

  EXPECT_FALSE(config.app.security.csp);
  EXPECT_FALSE(config.app.security.dev_csp);
  EXPECT_TRUE(config.app.security.headers.empty());
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_EQ(config.app.security.pattern, CommandPattern::Direct);
  EXPECT_FALSE(config.app.has_tray_icon);

  ASSERT_TRUE(config.build.dev_url);
  EXPECT_EQ(config.build.dev_url->port, 1420);
  EXPECT_EQ(config.build.dev_url->path, "/");
  EXPECT_EQ(config.build.frontend_dist.kind, FrontendLocation::Kind::Folder);
  EXPECT_EQ(config.build.frontend_dist.value, "../dist");

  EXPECT_EQ(config.bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns",
                                                          "icons/icon.ico"}));
  EXPECT_NE(config.bundle.webview_install_mode, WebviewInstallMode::FixedRuntime);
  // plugins must be an empty JSON object rather than null.
  EXPECT_TRUE(config.plugins.is_object() && config.plugins.empty());
}

TEST(AppContextConfig, PackageInfoIconsAndPageFiles) {
  AppContext context = built_context();
  EXPECT_EQ(context.package_info.name, "Tessery");
  EXPECT_EQ(context.package_info.version, *SemanticVersion::parse("1.0.0"));
  EXPECT_EQ(context.package_info.version.to_string(), "1.0.0");
  EXPECT_EQ(context.package_info.authors, "you");
  // Only the length of the description is pinned.
  EXPECT_EQ(context.package_info.description.size(), 11u);
  EXPECT_EQ(context.package_info.crate_name, "velmora");

  EXPECT_FALSE(context.app_icon);
  EXPECT_FALSE(context.global_page_scripts);
  ASSERT_TRUE(context.default_window_icon);
  // Equal data pointers show the icon refers to the static pixel array instead of holding its own
  // copy.
  EXPECT_EQ(context.default_window_icon->rgba.data(), kDefaultWindowIconPixels.data())
      << "the icon is referred to, not copied";
  ASSERT_TRUE(context.page_files);
  EXPECT_EQ(context.page_files->get("/index.html"), "<p>");
}

TEST(DefaultWindowIcon, IsA32PixelBlueSquareWithCyanStrokes) {
  Icon icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at 4 RGBA bytes each give 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The layout is row-major RGBA, so (25,6) starts at byte (6×32+25)×4 = 868.
  auto pixel = [&](int x, int y) { return &icon.rgba[(y * 32 + x) * 4]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {2, 16}, {16, 29}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(pixel(x, y)[3], 0) << "the margin is transparent";
  }
  const std::uint8_t* top_right = pixel(25, 6);
  const std::uint8_t* bottom_left = pixel(6, 25);
  EXPECT_EQ(top_right[3], 255);
  EXPECT_GT(top_right[2], top_right[0]) << "blue";
  // A smaller red-plus-green sum means a deeper blue at the top right than at the bottom left.
  EXPECT_LT(top_right[0] + top_right[1], bottom_left[0] + bottom_left[1])
      << "deeper at the top right";
  const std::uint8_t* bar = pixel(16, 10);
  EXPECT_GT(bar[1], 200) << "light cyan stroke";
  EXPECT_GT(bar[2], 200);
}

TEST(SemanticVersionParse, AcceptsTheGrammarAndRejectsTheRest) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The rejected texts have too few or too many parts, a leading zero, an empty or zero-led
  // pre-release, empty build metadata, letters, nothing at all, or an empty dotted identifier.
  for (Case c : {Case{"1.0.0", true},
                 {"0.0.0", true},
                 {"10.20.30", true},
                 {"1.0.0-alpha.1", true},
                 {"1.0.0+build.5", true},
                 {"1.0.0-rc.1+sha.abc", true},
                 {"1.0", false},
                 {"1.0.0.0", false},
                 {"01.0.0", false},
                 {"1.0.0-", false},
                 {"1.0.0-01", false},
                 {"1.0.0+", false},
                 {"a.b.c", false},
                 {"", false},
                 {"1.0.0-a..b", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SemanticVersion::parse(c.text).has_value(), c.ok);
  }
  auto v = *SemanticVersion::parse("2.3.4-beta.2+exp");
  EXPECT_EQ(v.major, 2u);
  EXPECT_EQ(v.minor, 3u);
  EXPECT_EQ(v.patch, 4u);
  EXPECT_EQ(v.pre_release, "beta.2");
  EXPECT_EQ(v.build_metadata, "exp");
  EXPECT_EQ(v.to_string(), "2.3.4-beta.2+exp");
  // A pre-release makes the versions unequal.
  EXPECT_FALSE(*SemanticVersion::parse("1.0.0-alpha") == *SemanticVersion::parse("1.0.0"));
}

TEST(ParseUrl, ReadsSchemeHostPortAndPath) {
  auto url = parse_url("http://localhost:1420/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "localhost");
  EXPECT_EQ(url->port, 1420);
  // A missing path defaults to "/".
  EXPECT_EQ(parse_url("https://example.com")->path, "/");
  for (const char* bad :
       {"localhost:1420", "http://", "http://host:99999/", "http://host:x/", "://host/"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_url(bad));
  }
}

}  // namespace
}  // namespace tessery
