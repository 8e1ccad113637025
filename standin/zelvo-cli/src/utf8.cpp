/*
 * One classifier of the sequence at the start of a view drives the stream repair, the validity
 * check and the whole-string repair. Its result decides the step: a positive length is taken
 * whole, 0 costs a single byte, and -1 means that more bytes are needed, which the stream waits
 * for and the validity check refuses.
 */
#include "utf8.hpp"

namespace zelvo {
namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}

int utf8_sequence_length(std::string_view s) {
  if (s.empty()) return -1;
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    // E0 80 80 would spell a short character in three bytes, so after E0 the second byte starts at
    // A0.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    // These two bounds keep four-byte characters between U+10000 and U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < need; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -1;
    auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return need;
}

std::string Utf8Carry::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string out;
  out.reserve(pending_.size());
  std::size_t i = 0;
  while (i < pending_.size()) {
    int n = utf8_sequence_length(std::string_view(pending_).substr(i));
    if (n < 0) break;  // unfinished: keep for the next piece
    if (n == 0) {
      out.append(kReplacement);
      // Only one byte is given up: in E1 41 the 41 is examined anew and kept as "A".
      ++i;
      continue;
    }
    out.append(pending_, i, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(n);
  }
  pending_.erase(0, i);
  return out;
}

std::string Utf8Carry::flush() {
  std::string out = pending_.empty() ? std::string() : std::string(kReplacement);
  pending_.clear();
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    int n = utf8_sequence_length(s.substr(i));
    if (n <= 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  Utf8Carry carry;
  return carry.feed(s) + carry.flush();
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  // The text is longer than max_bytes here, so s[end] exists.
  auto end = max_bytes;
  // The byte after the cut continues a character: the cut moves back to that character's start.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace zelvo
