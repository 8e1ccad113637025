// Self-update: read the release manifest, download the package, verify its minisign signature, install it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "minisign.hpp"
#include "result.hpp"
#include "weft/context.hpp"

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

// A package whose signature was checked; only the updater can make one, so nothing unverified installs.
class VerifiedPackage {
 public:
  const std::string& bytes() const { return bytes_; }
  const UpdateRelease& release() const { return release_; }

 private:
  friend class Updater;
  VerifiedPackage(std::string bytes, UpdateRelease release) : bytes_(std::move(bytes)), release_(std::move(release)) {}
  std::string bytes_;
  UpdateRelease release_;
};

class Updater {
 public:
  // `target` is the manifest's platform key, e.g. "linux-x86_64"; `install_path` the program file an install replaces.
  Updater(UpdaterSettings settings, SemVer current, std::string target, std::filesystem::path install_path);

  // The release when the manifest offers a version newer than the running one; nullopt when none.
  Result<std::optional<UpdateRelease>> check() const;
  Result<VerifiedPackage> download(const UpdateRelease& release) const;
  // Replaces the installed program in one rename: it is either the old or the new one, never half.
  Result<Unit> install(const VerifiedPackage& package) const;

  const std::filesystem::path& install_path() const { return install_path_; }

 private:
  UpdaterSettings settings_;
  SemVer current_;
  std::string target_;
  std::filesystem::path install_path_;
};

// "linux-x86_64" on this machine (the manifest's platform key).
std::string current_update_target();

}  // namespace weft::services
