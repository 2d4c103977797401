// Media types of served page files: a content sniffer of our own and the
// extension table that stands behind it.
#pragma once

#include <string>
#include <string_view>

namespace tessery {

// Names the media type of `bytes` by signature: common binary formats first
// (images, audio, video, archives, documents, fonts, executables), then HTML,
// XML and shell scripts. Anything else is "text/plain".
std::string_view sniff_content_type(std::string_view bytes);

// The type a page file is served with: sniffed from the bytes unless `path`
// ends in ".svg" or the sniffer says only "text/plain"; then by the text after
// the path's last "." (exact, lower case), "text/html" for anything unknown.
std::string page_content_type(std::string_view bytes, std::string_view path);

}  // namespace tessery
