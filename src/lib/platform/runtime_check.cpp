/*
 * Finds the engine's helper folder beside the loaded WebKit library, and checks that both helper
 * programs there are executable.
 */
#include "platform/runtime_check.h"

#include <dlfcn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace tessery::platform {

std::string engine_helper_folder() {
  Dl_info info{};
  // dladdr on a WebKit function names the library file it was loaded from. On failure the folder
  // is empty, which engine_runtime_present reads as absent.
  if (!dladdr(reinterpret_cast<void*>(&webkit_web_view_new), &info) || !info.dli_fname) return {};
  std::string library = info.dli_fname;
  std::size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  return library.substr(0, slash) + "/webkit2gtk-4.1";
}

bool engine_runtime_present() {
  std::string folder = engine_helper_folder();
  if (folder.empty()) return false;
  for (const char* helper : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
    if (access((folder + "/" + helper).c_str(), X_OK) != 0) return false;
  }
  return true;
}

}  // namespace tessery::platform
