#pragma once
#include <cstddef>
#include <optional>
#include <utility>

namespace zelvo {

// The walk of a pattern with wildcards along a subject, shared by ignore rules (names: characters and
// "*"; paths: names and "**") and by a query's LIKE and GLOB. A failure after a wildcard goes back only
// to the last wildcard, one element further: every other token takes exactly one element, so no
// earlier choice can help, and the time grows with pattern × subject at worst. `step(p, s)` tells
// whether the token at `p` takes element `s`; `tick()` is called at every step, to look at the time.
template <class IsWildcard, class Step, class Tick>
bool wildcard_walk(std::size_t pattern_size, std::size_t subject_size, IsWildcard is_wildcard, Step step, Tick tick) {
  std::size_t p = 0, s = 0;
  std::optional<std::pair<std::size_t, std::size_t>> wildcard;  // the pattern after it, where the subject resumes
  while (s < subject_size) {
    tick();
    if (p < pattern_size && is_wildcard(p)) {
      while (p < pattern_size && is_wildcard(p)) ++p;
      wildcard = {p, s};
    } else if (p < pattern_size && step(p, s)) {
      ++p;
      ++s;
    } else if (wildcard) {
      p = wildcard->first;
      s = ++wildcard->second;
    } else {
      return false;
    }
  }
  while (p < pattern_size && is_wildcard(p)) ++p;
  return p == pattern_size;
}

}  // namespace zelvo
