// The texts of the page's start-up scripts, compiled in from
// src/lib/scripts/. Placeholders of the form __TEMPLATE_name__ are filled by
// init_scripts.h.
#pragma once

#include <string_view>

namespace tessery::script_sources {

std::string_view ipc_channel();
std::string_view bridge_object();
std::string_view transport();
std::string_view metadata();
std::string_view pattern();
std::string_view ipc_pattern();
std::string_view core();
std::string_view event_delivery();
std::string_view opener_links();
std::string_view path();
std::string_view event_internals();
std::string_view drag_region();

}  // namespace tessery::script_sources
