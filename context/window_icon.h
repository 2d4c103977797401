// The default window icon: a blue rounded square, shaded from a deeper blue
// at the top right to a lighter blue at the bottom left, with three
// light-cyan strokes. The same drawing, at other sizes, gives the packaging
// icons.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tessery {

struct Icon {
  std::span<const std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel, not premultiplied
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

namespace icon_art {

// The artwork on a 32-unit grid: the square spans [3, 29) with rounded corners.
struct Rect {
  int x0, y0, x1, y1;
};
inline constexpr Rect kStrokes[] = {
    {8, 9, 24, 12},    // long bar across the upper third
    {8, 20, 14, 23},   // short bar, lower left
    {16, 15, 24, 18},  // from the centre to the right...
    {21, 15, 24, 25},  // ...bending down towards the lower right
};
inline constexpr int kSquare0 = 3, kSquare1 = 29, kCorner = 6;

constexpr bool in_square(double x, double y) {
  if (x < kSquare0 || x >= kSquare1 || y < kSquare0 || y >= kSquare1) return false;
  double cx = x < kSquare0 + kCorner   ? kSquare0 + kCorner
              : x > kSquare1 - kCorner ? kSquare1 - kCorner
                                       : x;
  double cy = y < kSquare0 + kCorner   ? kSquare0 + kCorner
              : y > kSquare1 - kCorner ? kSquare1 - kCorner
                                       : y;
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCorner * kCorner;
}

constexpr bool in_stroke(double x, double y) {
  for (const Rect& r : kStrokes) {
    if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
  }
  return false;
}

constexpr std::uint8_t mix(int a, int b, double t) {
  return static_cast<std::uint8_t>(a + (b - a) * t + 0.5);
}

// Draws the icon at `size` pixels square into `out` (size * size * 4 bytes),
// 4 x 4 samples a pixel for smooth edges.
constexpr void render(std::uint32_t size, std::uint8_t* out) {
  constexpr int kSamples = 4;
  const double unit = 32.0 / size;
  for (std::uint32_t py = 0; py < size; ++py) {
    for (std::uint32_t px = 0; px < size; ++px) {
      int square = 0, stroke = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = (px + (sx + 0.5) / kSamples) * unit;
          double y = (py + (sy + 0.5) / kSamples) * unit;
          if (in_square(x, y)) {
            ++square;
            if (in_stroke(x, y)) ++stroke;
          }
        }
      }
      double cx = (px + 0.5) * unit, cy = (py + 0.5) * unit;
      // 0 at the top right, 1 at the bottom left.
      double t = ((kSquare1 - cx) + (cy - kSquare0)) / (2.0 * (kSquare1 - kSquare0));
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      double s = stroke / static_cast<double>(square ? square : 1);
      std::uint8_t r = mix(mix(0x1d, 0x60, t), 0xa5, s);
      std::uint8_t g = mix(mix(0x4e, 0xa5, t), 0xf3, s);
      std::uint8_t b = mix(mix(0xd8, 0xfa, t), 0xfc, s);
      std::uint8_t* p = out + (static_cast<std::size_t>(py) * size + px) * 4;
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = static_cast<std::uint8_t>(255 * square / (kSamples * kSamples));
    }
  }
}

}  // namespace icon_art

inline constexpr std::uint32_t kDefaultWindowIconSize = 32;

// The pixels, drawn while the program is compiled.
inline constexpr std::array<std::uint8_t, 32 * 32 * 4> kDefaultWindowIconPixels = [] {
  std::array<std::uint8_t, 32 * 32 * 4> pixels{};
  icon_art::render(kDefaultWindowIconSize, pixels.data());
  return pixels;
}();

inline constexpr Icon default_window_icon() {
  return Icon{kDefaultWindowIconPixels, kDefaultWindowIconSize, kDefaultWindowIconSize};
}

}  // namespace tessery
