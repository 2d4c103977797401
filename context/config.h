// The compiled-in configuration of the application. The program reads no
// configuration file: everything here is fixed at build time.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessery {

struct PreventOverflowMargin {
  double width = 0;
  double height = 0;
};

struct Position {
  double x = 0;
  double y = 0;
};

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowEffectsConfig {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

// The page a window shows: an application page path, resolved against the
// private page origin, or an external address.
struct WindowUrl {
  enum class Kind { App, External };
  Kind kind = Kind::App;
  std::string value = "index.html";
};

// One window entry, keys in their declared order. The defaults of the members
// are the defaults of an entry that leaves a key out (the title's default is
// replaced by the product name when the configuration is built).
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<std::variant<bool, PreventOverflowMargin>> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<WindowTheme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<Position> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffectsConfig> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

enum class CommandPattern { Direct, Isolated };

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool dangerous_disable_asset_csp_modification = false;
  std::vector<std::pair<std::string, std::string>> headers;
  bool freeze_prototype = false;
  std::vector<std::string> capabilities;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  CommandPattern pattern = CommandPattern::Direct;
};

struct AppSection {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool has_tray_icon = false;
  bool mac_os_private_api = false;
  bool with_global_api = false;
  bool enable_gtk_app_id = false;
};

// A parsed URL of the form scheme://host:port/path (all that the development
// server address needs).
struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;
};

// Where the page comes from: a folder path or a URL.
struct FrontendLocation {
  enum class Kind { Folder, Url };
  Kind kind = Kind::Folder;
  std::string value;
};

struct BuildSection {
  std::optional<ParsedUrl> dev_url;
  FrontendLocation frontend_dist;
};

// How the browser-view runtime is found; only FixedRuntime names a folder
// shipped with the program.
enum class WebviewInstallMode {
  DownloadBootstrapper,
  EmbedBootstrapper,
  OfflineInstaller,
  FixedRuntime,
  Skip
};

struct BundleSection {
  bool active = true;
  std::vector<std::string> icon;
  WebviewInstallMode webview_install_mode = WebviewInstallMode::DownloadBootstrapper;
};

struct Config {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  AppSection app;
  BuildSection build;
  BundleSection bundle;
  nlohmann::json plugins = nlohmann::json::object();  // group name -> settings
};

// Parses "scheme://host[:port]/path".
std::optional<ParsedUrl> parse_url(const std::string& text);

}  // namespace tessery
