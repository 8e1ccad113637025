/*
 * Folds text to plain lower-case letters and builds full-text search queries from it. Text is
 * decoded one code point at a time, looked up in a table of marked letters and encoded again;
 * words then cuts the folded text into runs, and joined quotes each run and puts the separator
 * between them. Both query functions differ only in that separator.
 */
#include "text_fold.hpp"

#include <algorithm>
#include <map>

#include "utf8.hpp"

namespace zelvo::text {
namespace {

// Moves i past what it read. A malformed sequence moves it by one byte and gives U+FFFD, so the
// loops that call this always reach the end. For "đ", bytes C4 91, the result is (0x04 << 6) |
// 0x11 = 0x111.
char32_t decode(std::string_view s, std::size_t& i) {
  int n = utf8_sequence_length(s.substr(i));
  if (n <= 0) {
    ++i;
    return 0xFFFD;
  }
  auto b = [&](int k) { return static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]); };
  char32_t c = 0;
  if (n == 1) c = b(0);
  if (n == 2) c = ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  if (n == 3) c = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  if (n == 4) c = ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
  i += static_cast<std::size_t>(n);
  return c;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Every Vietnamese letter with a mark, lower and upper case, by the plain letter it folds to.
const std::map<char32_t, char>& letters() {
  // Built on the first call and shared afterwards. Capitals map straight to the small plain
  // letter, so the lookup also does the lower-casing. The literals must stay precomposed: a letter
  // written as base plus mark would be entered as two separate code points.
  static const std::map<char32_t, char> table = [] {
    const std::pair<char, const char*> groups[] = {
        {'a', "àáảãạăằắẳẵặâầấẩẫậÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬ"},
        {'e', "èéẻẽẹêềếểễệÈÉẺẼẸÊỀẾỂỄỆ"},
        {'i', "ìíỉĩịÌÍỈĨỊ"},
        {'o', "òóỏõọôồốổỗộơờớởỡợÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢ"},
        {'u', "ùúủũụưừứửữựÙÚỦŨỤƯỪỨỬỮỰ"},
        {'y', "ỳýỷỹỵỲÝỶỸỴ"},
        {'d', "đĐ"},
    };
    std::map<char32_t, char> out;
    for (const auto& [plain, marked] : groups) {
      std::string_view s(marked);
      for (std::size_t i = 0; i < s.size();) out[decode(s, i)] = plain;
    }
    return out;
  }();
  return table;
}

bool is_combining_mark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

std::string fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto& table = letters();
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = decode(text, i);
    if (is_combining_mark(c)) continue;  // typed in decomposed form
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      continue;
    }
    auto it = table.find(c);
    if (it != table.end()) {
      out += it->second;
    } else {
      // Characters outside the table keep their mark and case, so "Ñ" stays "Ñ". A malformed byte
      // comes out as an encoded U+FFFD.
      encode(c, out);
    }
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  auto folded = fold(text);
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < folded.size();) {
    std::size_t start = i;
    char32_t c = decode(folded, i);
    // No test for capitals is needed, as fold has already lowered A to Z. "Quận 7, P.12" gives
    // "quan", "7", "p" and "12".
    bool word_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0xC0;
    // U+FFFD lies above 0xC0, so without this line a malformed byte would join a word instead of
    // ending it.
    if (c == 0xFFFD) word_char = false;
    if (word_char) {
      current.append(folded, start, i - start);
    } else if (!current.empty()) {
      out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

namespace {

bool all_digits(const std::string& word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A word holds only letters and digits, so it never contains the quote that would end it. The last
// word may still be half typed, so it is always a prefix.
std::string quoted(const std::string& word, bool last) {
  return '"' + word + (all_digits(word) && !last ? "\"" : "\"*");
}

// "Quận 7 tân" with a space as separator becomes "quan"* "7" "tan"*, where the 7 has no star
// because another word follows it.
std::string joined(std::string_view text, const char* separator) {
  auto list = words(text);
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!out.empty()) out += separator;
    out += quoted(list[i], i + 1 == list.size());
  }
  return out;
}

}  // namespace

std::string all_words_query(std::string_view text) { return joined(text, " "); }
std::string phrase_query(std::string_view text) { return joined(text, " + "); }

}  // namespace zelvo::text
