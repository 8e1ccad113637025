// Self-update: read the release manifest, download the package, verify its minisign signature, install it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_transport.hpp"
#include "minisign.hpp"
#include "weft/context.hpp"
#include "weft/result.hpp"

namespace weft::services {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // URLs of latest.json, tried in order
  std::string pubkey;                  // Base64 of the minisign public-key file
};

// From the "updater" service settings: {"endpoints": [...], "pubkey": "..."}.
Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings);

struct UpdateRelease {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// How much an update may take. The check and the download are ended at their deadline wherever they
// are, so a server that trickles bytes cannot keep either going.
struct UpdaterLimits {
  std::uint64_t max_manifest_bytes = 1 << 20;
  std::uint64_t max_package_bytes = 512ull << 20;
  std::chrono::milliseconds check_deadline = std::chrono::seconds(30);
  std::chrono::milliseconds download_deadline = std::chrono::minutes(15);
};

class PackageFile;

// A package whose signature was checked; only the updater can make one, so nothing unverified installs.
// Its bytes stay in a file that has no name, so nothing can change them between the check and the install.
class VerifiedPackage {
 public:
  const UpdateRelease& release() const { return release_; }

 private:
  friend class Updater;
  VerifiedPackage(std::shared_ptr<const PackageFile> file, UpdateRelease release)
      : file_(std::move(file)), release_(std::move(release)) {}
  std::shared_ptr<const PackageFile> file_;
  UpdateRelease release_;
};

class Updater {
 public:
  // `target` is the manifest's platform key, e.g. "linux-x86_64"; `install_path` the program file an install
  // replaces; `download_dir` where a package is kept while it downloads (created when missing); `http`
  // what reaches the release server.
  Updater(UpdaterSettings settings, SemVer current, std::string target, std::filesystem::path install_path,
          std::filesystem::path download_dir, std::shared_ptr<HttpTransport> http, UpdaterLimits limits = {});

  // The release when the manifest offers a version newer than the running one; nullopt when none.
  Result<std::optional<UpdateRelease>> check() const;
  // Refuses a package whose signed comment names another version or file name than the release offers.
  Result<VerifiedPackage> download(const UpdateRelease& release) const;
  // Replaces the installed program in one rename: it is either the old or the new one, never half.
  Result<void> install(const VerifiedPackage& package) const;

  const std::filesystem::path& install_path() const { return install_path_; }

 private:
  UpdaterSettings settings_;
  SemVer current_;
  std::string target_;
  std::filesystem::path install_path_;
  std::filesystem::path download_dir_;
  std::shared_ptr<HttpTransport> http_;
  UpdaterLimits limits_;
};

// Whether a minisign trusted comment fits the release: its tab-separated "version:" and "file:" fields,
// where present, must name the offered version and the file name of the package's URL. The comment is
// otherwise free (minisign's default names no version, and a release need not sign one), so a comment
// without such fields leaves the release to its signature alone.
Result<void> check_signed_release(std::string_view trusted_comment, const UpdateRelease& release);

// "linux-x86_64" on this machine (the manifest's platform key).
std::string current_update_target();

}  // namespace weft::services
