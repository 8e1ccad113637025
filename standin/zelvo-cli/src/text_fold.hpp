#pragma once
#include <string>
#include <string_view>
#include <vector>

// Vietnamese text as people type it when they search: without tone marks, without the hook and
// breve, "đ" as "d", lower case. "Quận 7" and "quan 7" fold to the same text.
namespace zelvo::text {

std::string fold(std::string_view text);

// The words of `text` after folding: runs of letters and digits.
std::vector<std::string> words(std::string_view text);

// Full-text queries for what a user typed, each word quoted so that nothing typed is read as query
// syntax; empty when `text` has no words. Words match as prefixes ("nguy" finds "Nguyễn"), except
// numbers before the last word, which match whole ("7 tân" does not take "79" for "7").
// `all_words_query`: every word anywhere in the record. `phrase_query`: the words next to each other.
std::string all_words_query(std::string_view text);
std::string phrase_query(std::string_view text);

}  // namespace zelvo::text
