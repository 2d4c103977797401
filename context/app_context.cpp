/*
 * Builds the compiled-in configuration and then the application context around it: package
 * information from the configuration's name and version text, the command authority, and the
 * default window icon. Each step returns early with its error, so a context is produced only when
 * every compiled-in value parses and the authority builds.
 */
#include "context/app_context.h"

#include "core/permissions/permission_authority.h"

namespace tessery {
namespace {

// The permission manifests, then the resolved capability, then the command
// authority made from both.
Result<std::shared_ptr<CommandAuthority>> build_command_authority(const Config& /*config*/) {
  // The configuration is not consulted; the authority is made entirely from compiled-in permission
  // data.
  return make_command_authority();
}

}  // namespace

Result<Config> build_config() {
  Config config;
  config.product_name = "Tessery";
  config.version = "1.0.0";
  config.identifier = "com.orvik.velmora";

  WindowConfig main_window;
  main_window.label = "main";
  main_window.url = WindowUrl{WindowUrl::Kind::App, "index.html"};
  // Dereferences the optional set a few lines above, so the product name must be assigned before
  // the window is built.
  main_window.title = *config.product_name;
  config.app.windows.push_back(std::move(main_window));

  // Traced through parse_url this gives scheme "http", host "localhost", port 1420 and path "/".
  std::optional<ParsedUrl> dev_url = parse_url("http://localhost:1420/");
  if (!dev_url) return make_error("the development server address does not parse");
  config.build.dev_url = std::move(dev_url);
  config.build.frontend_dist = FrontendLocation{FrontendLocation::Kind::Folder, "../dist"};

  config.bundle.active = true;
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};
  config.bundle.webview_install_mode = WebviewInstallMode::DownloadBootstrapper;
  config.plugins = nlohmann::json::object();
  return config;
}

Result<AppContext> build_app_context(PageFileTable page_files) {
  Result<Config> config = build_config();
  if (!config) return config.error();

  AppContext context;
  context.page_files = std::make_shared<const PageFileTable>(std::move(page_files));

  // Reads the version text while the configuration is still intact; the configuration itself is
  // moved into the context only at the end.
  std::optional<SemanticVersion> version = SemanticVersion::parse(*config->version);
  if (!version) return make_error("the version text does not parse");
  context.package_info =
      PackageInfo{*config->product_name, std::move(*version), "you", "A board app", "velmora"};

  Result<std::shared_ptr<CommandAuthority>> authority = build_command_authority(*config);
  if (!authority) return authority.error();
  context.authority = std::move(*authority);

  // Moved last because the package information and the authority step read from it first.
  context.config = std::move(*config);
  context.default_window_icon = default_window_icon();
  return context;
}

Result<AppContext> run_context_builder(PageFileTable page_files) {
  return build_app_context(std::move(page_files));
}

}  // namespace tessery
