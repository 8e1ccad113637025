// Time to serve each embedded asset through the own-content rule (lookup, full decompression, MIME
// type), and the size of the asset table.
//
//   korth-bench-assets [rounds]   (default 20 rounds over every asset)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "korth/asset_table.hpp"
#include "weft/assets.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// The key is a view into the table's own index, so a sample can be stored without copying text but
// must not outlive the table.
struct Sample {
  double micros;
  std::string_view key;
};

}  // namespace

int main(int argc, char** argv) {
  // Without an argument there are 20 rounds. Text that atoi cannot read gives 0, which the clamp
  // raises to 1, so "0" and "abc" both run a single round.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  korth::AssetTable table(korth::web_asset_index());

  std::uint64_t stored = 0, raw = 0;
  const korth::AssetEntry* largest = nullptr;
  for (const korth::AssetEntry& entry : table.entries()) {
    stored += entry.stored_size;
    raw += entry.size;
    // The strict comparison keeps the first of several equally large entries. The pointer refers
    // into the table's span, which later lets an entry be recognised by its address.
    if (!largest || entry.size > largest->size) largest = &entry;
  }
  std::printf("asset table: %zu files, %llu bytes stored, %llu bytes raw\n", table.entries().size(),
              static_cast<unsigned long long>(stored), static_cast<unsigned long long>(raw));

  std::vector<Sample> samples, largest_samples;
  for (int round = 0; round < rounds; ++round) {
    for (const korth::AssetEntry& entry : table.entries()) {
      auto start = clock_type::now();
      auto response = weft::resolve_own_content(table, entry.key);
      // The clock stops before the result is examined, so neither the check nor the error output
      // counts towards the sample.
      double micros = std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
      if (!std::holds_alternative<weft::AssetResponse>(response)) {
        std::fprintf(stderr, "could not serve %s\n", std::string(entry.key).c_str());
        continue;
      }
      samples.push_back({micros, entry.key});
      // Both loops walk the same span, so equal addresses mean the same entry and no key has to be
      // compared.
      if (&entry == largest) largest_samples.push_back({micros, entry.key});
    }
  }
  auto report = [](const char* what, std::vector<Sample>& s) {
    if (s.empty()) return;
    // Ascending order puts the worst sample last and the median at size / 2. With 20 samples that
    // is index 10, the upper of the two middle values.
    std::sort(s.begin(), s.end(), [](const Sample& a, const Sample& b) { return a.micros < b.micros; });
    std::printf("%s: %zu requests, median %.1f us, worst %.1f us (%s)\n", what, s.size(), s[s.size() / 2].micros,
                s.back().micros, std::string(s.back().key).c_str());
  };
  report("serve any asset", samples);
  if (largest) {
    std::string label =
        "serve the largest (" + std::string(largest->key) + ", " + std::to_string(largest->size) + " bytes)";
    report(label.c_str(), largest_samples);
  }
  return 0;
}
