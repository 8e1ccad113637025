#include "updater_engine.hpp"

#include <strings.h>
#include <sys/utsname.h>

#include <charconv>

#include "atomic_file.hpp"
#include "http_fetch.hpp"
#include "weft/semver.hpp"

namespace weft::services {

namespace {

struct Download {
  unsigned status = 0;
  std::string body;
};

// A whole response body; a body shorter than its announced length counts as broken off.
Result<Download> get_all(const std::string& url) {
  static const AccessScope web{{{{"url", "http://*"}}, {{"url", "https://*"}}}, {}};
  HttpFetcher fetcher;
  auto rid = fetcher.fetch({"GET", url, {}, std::nullopt}, {&web});
  if (!rid) return failure<Download>(rid.error());
  auto head = fetcher.send(rid.value());
  if (!head) return failure<Download>(head.error());
  std::optional<std::size_t> announced;
  for (const auto& [name, value] : head.value().headers)
    if (strcasecmp(name.c_str(), "Content-Length") == 0) {
      std::size_t n = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), n).ec == std::errc()) announced = n;
    }

  Download out{head.value().status, {}};
  auto broke_off = [&] {
    return failure<Download>("The download from " + url + " broke off after " + std::to_string(out.body.size()) +
                             (announced ? " of " + std::to_string(*announced) : std::string()) +
                             " bytes.");
  };
  for (;;) {
    auto chunk = fetcher.read_body(rid.value());
    if (!chunk) return broke_off();
    if (chunk.value().end) break;
    out.body += chunk.value().bytes;
  }
  if (announced && out.body.size() != *announced) return broke_off();
  return out;
}

Result<UpdateRelease> parse_manifest(const std::string& text, const std::string& target, const std::string& endpoint) {
  auto bad = [&](const std::string& why) {
    return failure<UpdateRelease>("The release manifest at " + endpoint + " is not usable (" + why +
                                  "): try again later or download the app from the web site.");
  };
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return bad("not JSON");
  if (!json.contains("version") || !json["version"].is_string()) return bad("no version");
  UpdateRelease r;
  r.version = json["version"].get<std::string>();
  if (r.version.starts_with('v')) r.version.erase(0, 1);
  if (!parse_semver(r.version)) return bad("version \"" + r.version + "\" is not a version number");
  if (json.contains("notes") && json["notes"].is_string()) r.notes = json["notes"].get<std::string>();
  if (json.contains("pub_date") && json["pub_date"].is_string()) r.pub_date = json["pub_date"].get<std::string>();
  const auto platforms = json.value("platforms", nlohmann::json::object());
  if (!platforms.is_object() || !platforms.contains(target)) return bad("no package for " + target);
  const auto& p = platforms[target];
  if (!p.is_object() || !p.contains("url") || !p["url"].is_string() || !p.contains("signature") ||
      !p["signature"].is_string())
    return bad("the " + target + " package lacks its url or signature");
  r.url = p["url"].get<std::string>();
  r.signature = p["signature"].get<std::string>();
  return r;
}

}  // namespace

Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings) {
  UpdaterSettings out;
  if (settings.is_object() && settings.contains("endpoints") && settings["endpoints"].is_array())
    for (const auto& e : settings["endpoints"])
      if (e.is_string()) out.endpoints.push_back(e.get<std::string>());
  if (settings.is_object() && settings.contains("pubkey") && settings["pubkey"].is_string())
    out.pubkey = settings["pubkey"].get<std::string>();
  if (out.endpoints.empty() || out.pubkey.empty())
    return failure<UpdaterSettings>("Updates are not configured (no endpoint or no verification key): "
                                    "download new versions from the web site.");
  return out;
}

std::string current_update_target() {
  utsname u{};
  ::uname(&u);
  return std::string("linux-") + u.machine;
}

Updater::Updater(UpdaterSettings settings, SemVer current, std::string target, std::filesystem::path install_path)
    : settings_(std::move(settings)), current_(std::move(current)), target_(std::move(target)),
      install_path_(std::move(install_path)) {}

Result<std::optional<UpdateRelease>> Updater::check() const {
  using Out = std::optional<UpdateRelease>;
  std::string errors;
  for (const auto& endpoint : settings_.endpoints) {
    auto got = get_all(endpoint);
    if (!got) {
      errors += (errors.empty() ? "" : " ") + got.error();
      continue;
    }
    if (got.value().status == 204) return Out{};
    if (got.value().status != 200) {
      errors += (errors.empty() ? "" : " ") + ("The release server answered " + std::to_string(got.value().status) + " for " + endpoint + ".");
      continue;
    }
    auto release = parse_manifest(got.value().body, target_, endpoint);
    if (!release) return failure<Out>(release.error());
    if (compare_semver(*parse_semver(release.value().version), current_) <= 0) return Out{};
    return Out{release.value()};
  }
  return failure<Out>("Could not check for updates: " + errors + " Check the connection and try again later.");
}

Result<VerifiedPackage> Updater::download(const UpdateRelease& release) const {
  auto key = parse_minisign_public_key(settings_.pubkey);
  if (!key) return failure<VerifiedPackage>(key.error());
  auto got = get_all(release.url);
  if (!got)
    return failure<VerifiedPackage>(got.error() + " The update was not installed: check the connection and try again.");
  if (got.value().status != 200)
    return failure<VerifiedPackage>("The update package could not be downloaded (the server answered " +
                                    std::to_string(got.value().status) + "): try again later.");
  if (auto verified = verify_minisign(got.value().body, release.signature, key.value()); !verified)
    return failure<VerifiedPackage>(verified.error());
  return VerifiedPackage(std::move(got.value().body), release);
}

Result<Unit> Updater::install(const VerifiedPackage& package) const {
  if (auto error = write_file_atomically(install_path_, package.bytes(), 0755))
    return failure<Unit>("The update to " + package.release().version + " could not be installed (" + *error +
                         "): the installed version is unchanged. Check the permissions of " +
                         install_path_.parent_path().string() + ".");
  return Unit{};
}

}  // namespace weft::services
