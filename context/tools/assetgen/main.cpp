// korth-assetgen: turns the web build output into the asset table compiled into Korth.
//
//   korth-assetgen --input <web build folder> --output <folder> --name <table name>
//                  [--quality <0-11>] [--cache <folder>] [--threads <n>]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "emit.hpp"
#include "packing.hpp"

namespace fs = std::filesystem;

namespace {

// A comma goes in wherever the digits still to come are a multiple of three, so 1234567 becomes
// 1,234,567. The i > 0 test keeps 123456 from starting with a comma.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

struct Totals {
  std::uint64_t files = 0, stored = 0, raw = 0;
  void add(const assetgen::PackedFile& f) {
    ++files;
    stored += f.stored.size();
    raw += f.size;
  }
};

// Each file is added twice, to the grand total and to the row of its kind. The map prints the
// kinds in sorted order, and "all" stays last because it is kept outside it.
void print_totals(const std::string& name, const std::vector<assetgen::PackedFile>& files) {
  Totals all;
  std::map<std::string, Totals> by_kind;
  for (const auto& f : files) {
    all.add(f);
    by_kind[assetgen::kind_of(f.key)].add(f);
  }
  auto row = [](const std::string& kind, const Totals& t) {
    std::printf("  %-8s %6s %14s %14s\n", kind.c_str(), grouped(t.files).c_str(), grouped(t.stored).c_str(),
                grouped(t.raw).c_str());
  };
  std::printf("korth-assetgen: %s asset table\n  %-8s %6s %14s %14s\n", name.c_str(), "kind", "files", "stored bytes",
              "raw bytes");
  for (const auto& [kind, totals] : by_kind) row(kind, totals);
  row("all", all);
}

// Ends with status 2 for a bad command line, while main returns 1 when the input or the work
// itself fails.
[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "korth-assetgen: " << problem << "\n"
            << "usage: korth-assetgen --input <web build folder> --output <folder> --name <table name>"
               " [--quality <0-11>] [--cache <folder>] [--threads <n>]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path input, output;
  std::string name;
  assetgen::CompressOptions options;
  // hardware_concurrency may return 0 when the count is unknown, so the default is held between 1
  // and 4: 0 gives 1, 16 gives 4. --threads may go higher.
  options.threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Every option takes a value, so arguments are read in pairs and a last one without a partner
    // is an error, whatever its name.
    if (i + 1 >= argc) usage("missing value for " + arg);
    std::string value = argv[++i];
    if (arg == "--input") input = value;
    else if (arg == "--output") output = value;
    else if (arg == "--name") name = value;
    else if (arg == "--cache") options.cache_dir = value;
    else if (arg == "--quality") options.quality = std::atoi(value.c_str());
    else if (arg == "--threads") options.threads = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
    else usage("unknown option " + arg);
  }
  if (input.empty() || output.empty() || name.empty()) usage("--input, --output and --name are required");
  if (options.quality < 0 || options.quality > 11) usage("--quality must be 0 to 11");
  // The name becomes part of file names and C++ symbols. The cast is needed because isalnum is
  // undefined for negative char values.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') usage("--name must be a C identifier part");

  if (!fs::is_directory(input)) {
    std::cerr << "korth-assetgen: the web build output " << input << " does not exist. Build the web interface"
              << " (cd web && npm run build) or point KORTH_WEB_DIST at its output.\n";
    return 1;
  }
  if (!fs::is_regular_file(input / "index.html")) {
    std::cerr << "korth-assetgen: " << input << " has no index.html, so the page shell would be missing."
              << " Check that KORTH_WEB_DIST names the web build output.\n";
    return 1;
  }
  try {
    // The order matters: scan sets only key and source, compress_all adds size, hash and body, and
    // emit_table needs them all. An exception skips the totals.
    auto files = assetgen::scan(input);
    assetgen::compress_all(files, options);
    assetgen::emit_table(files, output, name);
    print_totals(name, files);
  } catch (const std::exception& e) {
    std::cerr << "korth-assetgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
