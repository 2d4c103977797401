// Draws the packaging icons from the same artwork as the default window
// icon: PNGs of 32, 128 and 256 pixels, an ICNS and an ICO of PNG images.
//
// usage: tessery_icon_drawer <icons folder>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "context/window_icon.h"

namespace {

std::string png_of_size(std::uint32_t size) {
  // Four bytes of RGBA per pixel, so size 32 needs 32*32*4 = 4096 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  tessery::icon_art::render(size, pixels.data());
  // gdk_pixbuf_new_from_data wraps `pixels` without copying, and no destroy function is passed.
  // That is why the vector must outlive the pixbuf, which is unreferenced before return. The row
  // stride is size*4.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(size), static_cast<int>(size),
                                               static_cast<int>(size * 4), nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr)) {
    std::cerr << "cannot encode a PNG: " << error->message << "\n";
    std::exit(1);
  }
  // The encoded bytes are copied into the string before GLib's buffer is freed.
  std::string png(buffer, length);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// Most significant byte first: 0x0102 becomes 00 00 01 02.
void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Least significant byte first, keeping only the low `bytes` bytes; e.g. (0x1234, 2) gives 34 12.
void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Apple icon image: "icns", total length, then typed PNG entries.
std::string icns() {
  std::string body;
  for (auto [type, size] : {std::pair{"ic07", 128u}, {"ic08", 256u}}) {
    std::string png = png_of_size(size);
    body += type;
    // Each entry's length counts its own 8-byte header (type plus length) as well as the PNG.
    put_be32(body, static_cast<std::uint32_t>(png.size() + 8));
    body += png;
  }
  std::string out = "icns";
  // The file length likewise includes the 8-byte "icns" header.
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  return out + body;
}

// Windows icon: a directory of PNG-compressed 32-bit images.
std::string ico() {
  const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
  std::vector<std::string> images;
  for (std::uint32_t s : sizes) images.push_back(png_of_size(s));
  std::string out;
  // 6-byte header: reserved 0, type 1 for an icon, then the image count.
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(images.size()), 2);
  // The first image follows the header and all 16-byte directory entries: 6 + 16*6 = 102.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Width and height each fit in one byte, so 256 is written as 0.
    put_le(out, sizes[i] == 256 ? 0 : sizes[i], 1);
    put_le(out, sizes[i] == 256 ? 0 : sizes[i], 1);
    put_le(out, 0, 1);   // no palette
    put_le(out, 0, 1);   // reserved
    put_le(out, 1, 2);   // colour planes
    put_le(out, 32, 2);  // bits per pixel
    put_le(out, static_cast<std::uint32_t>(images[i].size()), 4);
    put_le(out, offset, 4);
    // Offsets advance in the same order the images are appended below.
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out += image;
  return out;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Checked after writing, so a failure to open and a failure to write both end the run with
  // status 1.
  if (!file) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Status 2 for wrong usage, unlike the 1 used when encoding or writing fails.
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <icons folder>\n";
    return 2;
  }
  std::string dir = argv[1];
  write(dir + "/32x32.png", png_of_size(32));
  write(dir + "/128x128.png", png_of_size(128));
  // The @2x file is the 256-pixel image.
  write(dir + "/128x128@2x.png", png_of_size(256));
  write(dir + "/icon.icns", icns());
  write(dir + "/icon.ico", ico());
  return 0;
}
