// Downloads, verifies and installs one large update package from the release stand-in and reports the
// time taken and how much the process's peak memory grew. Usage: korth-bench-updater-download [MiB=256]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

#include "release_standin.hpp"
#include "services/updater_engine.hpp"
#include "test_folder.hpp"
#include "weft/semver.hpp"

using namespace weft;

namespace {

double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. The value is a high-water mark
  // for the whole process and does not fall when memory is freed.
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  if (!test::ReleaseStandin::available()) {
    std::cerr << "the release stand-in is not installed: run scripts/setup\n";
    return 0;
  }
  test::TempFolder dir;
  {
    // The enclosing block closes the stream, and so flushes the file, before the publish step
    // below reads the package.
    std::ofstream package(dir.path() / "Korth", std::ios::binary);
    // The fixed seed gives the same package bytes on every run, and random bytes leave nothing for
    // compression to gain.
    std::mt19937_64 random(7);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < mib; ++i) {
      // Each byte takes the low 8 bits of a fresh draw, so the blocks differ from one another
      // while only 1 MiB is held in memory at a time.
      for (auto& c : block) c = static_cast<char>(random());
      package.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  auto p = [&](const char* name) { return (dir.path() / name).string(); };
  // The key pair has to exist first: publish is given the private key, and the updater's settings
  // read the public one.
  test::ReleaseStandin::run("keygen " + p("key") + " " + p("key.pub"));
  test::ReleaseStandin::run("publish " + p("releases") + " stable --version 9.0.0 --package " + p("Korth") + " --key " +
                            p("key"));
  test::ReleaseStandin server(dir.path() / "releases");

  services::UpdaterSettings settings{{server.origin() + "/stable/latest.json"}, dir.read("key.pub")};
  services::UpdaterLimits limits;
  // The limit is one MiB above the package, so the size under test is accepted: 256 MiB gives a
  // limit of 257 << 20, or 269484032 bytes.
  limits.max_package_bytes = (mib + 1) << 20;
  // The installed version is given as 1.0.0, below the published 9.0.0, so the check has an update
  // to offer.
  services::Updater updater(settings, parse_semver("1.0.0").value(), "linux-x86_64", dir.path() / "install/Korth",
                            dir.path() / "downloads", services::make_http_transport(), limits);
  // Taken after the package has been generated and published, so the growth printed at the end
  // counts only what rises above the peak the setup had already reached.
  const double before = peak_mib();
  auto start = std::chrono::steady_clock::now();
  auto found = updater.check();
  // There are two layers to test: the outer result is false when the check failed and carries an
  // error, while an empty inner value means that the check worked but offered nothing.
  if (!found || !found.value()) {
    std::cerr << "no update found: " << (found ? "none offered" : found.error().message) << "\n";
    return 0;
  }
  auto package = updater.download(*found.value());
  if (!package) {
    std::cerr << "download failed: " << package.error().message << "\n";
    return 0;
  }
  // This one reading ends the first interval and starts the second. The first began before
  // check(), so it includes looking up the release.
  auto downloaded = std::chrono::steady_clock::now();
  auto installed = updater.install(package.value());
  auto end = std::chrono::steady_clock::now();
  auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  std::printf("package                 %zu MiB\n", mib);
  std::printf("download and verify     %.2f s (%.0f MiB/s)\n", seconds(downloaded - start),
              mib / seconds(downloaded - start));
  std::printf("install                 %.2f s%s\n", seconds(end - downloaded), installed ? "" : " (failed)");
  std::printf("peak memory before      %.1f MiB\n", before);
  std::printf("peak memory growth      %.1f MiB\n", peak_mib() - before);
  return 0;
}
