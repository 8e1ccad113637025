#pragma once
#include <string>
#include <string_view>

namespace zelvo {

// Turns a byte stream cut at arbitrary points into pieces that are each valid UTF-8:
// an incomplete sequence at the end of one piece is held back and completed by the next,
// and bytes that can never form a character become U+FFFD.
class Utf8Carry {
 public:
  std::string feed(std::string_view bytes);
  // Whatever is still held back, replaced (the stream ended inside a character).
  std::string flush();

 private:
  std::string pending_;
};

// Length of the valid sequence at the start of `s`, 0 when the first byte starts an invalid one,
// or -1 when `s` is a valid but unfinished beginning of a sequence.
int utf8_sequence_length(std::string_view s);

bool is_valid_utf8(std::string_view s);

// The longest start of `s` of at most `max_bytes` that does not end inside a character.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);

// `s` with every byte that is not part of a valid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

}  // namespace zelvo
