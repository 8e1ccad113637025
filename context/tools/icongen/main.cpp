// korth-icongen: draws Korth's 48 x 48 window icon (a white "K" on a rounded teal square) and writes
// it as a C++ source of RGBA bytes, row by row from the top-left, and optionally as a PNG file for the
// desktop's icon folders.
//
//   korth-icongen <output .cpp> [<output .png>]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr int size = 48;
constexpr int samples = 4;  // per axis, for anti-aliased edges

struct Colour {
  double r, g, b;
};
constexpr Colour brand{15, 118, 110};
constexpr Colour white{255, 255, 255};

double rounded_square_distance(double x, double y) {
  constexpr double centre = size / 2.0, half = 22.0, radius = 10.0;
  double qx = std::abs(x - centre) - (half - radius);
  double qy = std::abs(y - centre) - (half - radius);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
  double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - t * dx, py - t * dy);
}

bool in_letter(double x, double y) {
  constexpr double stroke = 2.9;  // half width
  bool stem = x >= 14.5 && x <= 14.5 + 2 * stroke && y >= 12 && y <= 36;
  bool upper = segment_distance(x, y, 19.5, 26.0, 32.0, 14.9) <= stroke;
  bool lower = segment_distance(x, y, 23.5, 22.5, 33.0, 33.1) <= stroke;
  return stem || upper || lower;
}

std::array<std::uint8_t, size * size * 4> draw() {
  std::array<std::uint8_t, size * size * 4> rgba{};
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double square = 0, letter = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          double x = px + (sx + 0.5) / samples, y = py + (sy + 0.5) / samples;
          if (rounded_square_distance(x, y) <= 0) {
            square += 1;
            if (in_letter(x, y)) letter += 1;
          }
        }
      }
      constexpr double n = samples * samples;
      double alpha = square / n;
      double mix = square > 0 ? letter / square : 0;
      std::uint8_t* p = &rgba[static_cast<std::size_t>(py * size + px) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(brand.r + (white.r - brand.r) * mix));
      p[1] = static_cast<std::uint8_t>(std::lround(brand.g + (white.g - brand.g) * mix));
      p[2] = static_cast<std::uint8_t>(std::lround(brand.b + (white.b - brand.b) * mix));
      p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
  }
  return rgba;
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put_u32(png, crc32(body));
}

// A PNG needs no compression to be valid: the image data is a zlib stream of stored blocks, which
// keeps this tool free of libraries for a 9 KiB file.
std::string encode_png(const std::array<std::uint8_t, size * size * 4>& rgba) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y * size * 4)]), size * 4);
  }
  std::string zlib = "\x78\x01";
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    zlib += static_cast<char>(at + n == raw.size() ? 1 : 0);
    zlib += static_cast<char>(n & 0xFF);
    zlib += static_cast<char>(n >> 8);
    zlib += static_cast<char>(~n & 0xFF);
    zlib += static_cast<char>(~n >> 8 & 0xFF);
    zlib.append(raw, at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_u32(zlib, b << 16 | a);

  std::string header;
  put_u32(header, size);
  put_u32(header, size);
  header += "\x08\x06";  // 8 bits per channel, RGBA
  header += std::string(3, '\0');
  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib);
  put_chunk(png, "IEND", "");
  return png;
}

bool write_file(const char* path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (file) return true;
  std::cerr << "korth-icongen: cannot write " << path << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: korth-icongen <output .cpp> [<output .png>]\n";
    return 2;
  }
  auto rgba = draw();
  std::ostringstream out;
  out << "// Generated by korth-icongen; do not edit.\n#include \"window_icon.hpp\"\n\n"
      << "const std::uint8_t korth::window_icon_rgba[window_icon_size * window_icon_size * 4] = {";
  for (std::size_t i = 0; i < rgba.size(); ++i) out << (i % 16 ? " " : "\n   ") << int(rgba[i]) << ",";
  out << "\n};\n";
  if (!write_file(argv[1], out.str())) return 1;
  if (argc == 3 && !write_file(argv[2], encode_png(rgba))) return 1;
  return 0;
}
