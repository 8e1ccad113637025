#include "utf8_lossy.hpp"

namespace weft {

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char lead = at(i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (which rules out overlong
    // forms, surrogates and code points above U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;

    std::size_t k = i + 1;
    if (length > 0 && k < n && at(k) >= low && at(k) <= high) {
      ++k;
      while (k < i + length && k < n && at(k) >= 0x80 && at(k) <= 0xBF) ++k;
    }
    if (length > 0 && k == i + length) {
      out.append(bytes.substr(i, length));
    } else {
      out += replacement;  // for the maximal subpart i..k; the byte at k starts afresh
    }
    i = k;
  }
  return out;
}

}  // namespace weft
