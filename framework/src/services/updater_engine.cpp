/*
 * Finds, downloads, checks and installs a newer release of the app. A check asks the endpoints in
 * turn for a JSON manifest and yields a release only if its version is above the running one.
 * Downloading that release streams the package into an unnamed file and gives a VerifiedPackage
 * only once the signature fits the bytes and the signed comment fits the release. Installing then
 * copies from that same open file. Both network steps go through `stream_get`, which enforces a
 * size limit and a deadline.
 */
#include "updater_engine.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "atomic_file.hpp"
#include "http_fetch.hpp"
#include "weft/semver.hpp"
#include "weft/unique_fd.hpp"
#include "weft/url.hpp"

namespace weft::services {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An unnamed file holding a downloaded package: it vanishes with its last user, also after a crash.
class PackageFile {
 public:
  // Makes the folder if needed, opens a uniquely named file in it and removes the name at once, so
  // just the descriptor keeps the data alive.
  static Result<std::shared_ptr<PackageFile>> create(const fs::path& dir) {
    auto refused = [&](const std::string& why) {
      return Error{"The update could not be downloaded: " + why +
                   ". Check the free disk space and the permissions of " + dir.string() + "."};
    };
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return refused("the folder " + dir.string() + " could not be created (" + ec.message() + ")");
    // mkostemp overwrites the six X's in place, so the name has to be a writable string.
    std::string name = (dir / "update-XXXXXX").string();
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return refused("no file could be made in " + dir.string() + " (" + std::strerror(errno) + ")");
    ::unlink(name.c_str());
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<PackageFile>(new PackageFile(std::move(fd)));
  }

  // Lent, not handed over: the descriptor is closed with this object, so a user must hold the
  // shared pointer for as long as it reads or writes.
  int fd() const { return fd_.get(); }

 private:
  explicit PackageFile(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

namespace {

// Uses the largest unit that divides the time evenly, so nothing is rounded: 120000 gives "2 min",
// 90000 gives "90 s" and 1500 gives "1500 ms".
std::string duration_text(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 60000 == 0) return std::to_string(ms / 60000) + " min";
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// Exact like `duration_text`: 1572864 bytes is not a whole number of MiB and gives "1536 KiB",
// while 1536 gives "1536 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Cancels a request when its deadline passes first; sends and reads waiting on it then fail at once.
class Deadline {
 public:
  // Starts a thread that sleeps until the request is done or `at` is reached. The fetcher is held
  // by reference, so it must outlive this object.
  Deadline(HttpFetcher& fetcher, HttpFetcher::Rid rid, Clock::time_point at)
      : thread_([this, &fetcher, rid, at] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_until(lock, at, [this] { return done_; })) {
            // Set before the cancel, so a send or read that fails because of it already finds
            // `passed()` true. The lock is released first so that `passed()` doesn't have to wait
            // for the cancel.
            passed_ = true;
            lock.unlock();
            fetcher.cancel(rid);
          }
        }) {}
  // Wakes the thread early and joins it. The flag changes under the mutex, otherwise the wake-up
  // could fall between the thread's test and its wait, and the join would last until the deadline.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }
  bool passed() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false, passed_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};

// `deadline` is a fixed point in time, so several requests can share it; `allowed` is the length
// it was made from.
struct Limits {
  std::uint64_t max_bytes;
  Clock::time_point deadline;
  std::chrono::milliseconds allowed;  // for the message
};

// Receives the body piece by piece; answers an error when it cannot keep a piece.
using BodySink = std::function<Result<void>(std::string_view)>;

// GETs `url` and hands a 200 answer's body to `sink`, never more than the limit's bytes and never past
// its deadline. Gives the answer's status; other statuses leave their body unread.
Result<unsigned> stream_get(const std::shared_ptr<HttpTransport>& http, const std::string& url, const std::string& what,
                            const Limits& limits, const BodySink& sink) {
  // Just http and https patterns are listed. Plain http is among them because a package is judged
  // by its signature, not by how it travelled.
  static const AccessScope web{{{{"url", "http://*"}}, {{"url", "https://*"}}}, {}};
  HttpFetcher fetcher(http);
  auto rid = fetcher.fetch({"GET", url, {}, std::nullopt}, {&web});
  if (!rid) return rid.error();
  // Starts before the send, so waiting for the headers counts too. Declared after the fetcher, it
  // is destroyed first, and its thread is joined while the fetcher still exists.
  Deadline deadline(fetcher, rid.value(), limits.deadline);
  auto too_slow = [&] {
    return Error{what + " at " + url + " did not arrive within " + duration_text(limits.allowed) + "."};
  };
  auto too_large = [&] {
    return Error{what + " at " + url + " is larger than " + size_text(limits.max_bytes) +
                 ", more than an update may take."};
  };

  auto head = fetcher.send(rid.value());
  // A cancelled request fails like any other, so the deadline is asked first to tell slowness from
  // a network error.
  if (!head) return deadline.passed() ? too_slow() : head.error();
  const unsigned status = head.value().status;
  if (status != 200) {
    fetcher.cancel(rid.value());
    return status;
  }
  std::optional<std::uint64_t> announced;
  for (const auto& [name, value] : head.value().headers)
    if (strcasecmp(name.c_str(), "Content-Length") == 0) {
      std::uint64_t n = 0;
      // A length that doesn't parse or overflows counts as not announced; the running count below
      // still holds the limit.
      if (std::from_chars(value.data(), value.data() + value.size(), n).ec == std::errc()) announced = n;
    }
  // Gives up before the sink has received a byte.
  if (announced && *announced > limits.max_bytes) {
    fetcher.cancel(rid.value());
    return too_large();
  }

  std::uint64_t received = 0;
  auto broke_off = [&] {
    return Error{"The download from " + url + " broke off after " + std::to_string(received) +
                 (announced ? " of " + std::to_string(*announced) : std::string()) + " bytes."};
  };
  for (;;) {
    auto chunk = fetcher.read_body(rid.value());
    if (!chunk) return deadline.passed() ? too_slow() : broke_off();
    // The last piece of a body may carry bytes along with its end mark.
    if (!chunk.value().bytes.empty()) {
      received += chunk.value().bytes.size();
      // Tested before the sink sees the piece, so nothing beyond the limit is kept. With a limit
      // of 10, pieces of 6 and 6 bytes stop at 12 with 6 kept; exactly 10 would pass.
      if (received > limits.max_bytes) {
        fetcher.cancel(rid.value());
        return too_large();
      }
      if (auto kept = sink(chunk.value().bytes); !kept) {
        fetcher.cancel(rid.value());
        return kept.error();
      }
    }
    if (chunk.value().end) break;
  }
  // An end mark alone doesn't prove the body is whole: 900 bytes of an announced 1000 count as
  // broken off. With no announced length, the end mark has to do.
  if (announced && received != *announced) return broke_off();
  return status;
}

// The cast matters because isxdigit is undefined for negative char values.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The file name the package's URL ends in, decoded; nullopt when it is no usable name: a broken escape,
// an escaped NUL, or a name that is empty, "." or ".." or that decodes to a path.
std::optional<std::string> package_file_name(std::string_view url) {
  // The query goes first, since it may hold slashes of its own: "/dl/my%20app.bin?from=/x" leaves
  // "my%20app.bin", which decodes to "my app.bin". With no slash at all, rfind's npos plus one
  // wraps to 0 and the whole text is the name.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view escaped = url.substr(url.rfind('/') + 1);
  // The length test comes first and keeps the two look-aheads in range: in "a%2" the escape is at
  // 1, and 1 + 2 reaches the size of 3, so it is refused.
  for (auto at = escaped.find('%'); at != std::string_view::npos; at = escaped.find('%', at + 1))
    if (at + 2 >= escaped.size() || !is_hex(escaped[at + 1]) || !is_hex(escaped[at + 2]) ||
        escaped.substr(at + 1, 2) == "00")
      return std::nullopt;
  std::string name = percent_decode(escaped);
  // Tested after decoding, so "%2E%2E" and "a%2Fb" are caught as well.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

Result<UpdateRelease> parse_manifest(const std::string& text, const std::string& target, const std::string& endpoint) {
  auto bad = [&](const std::string& why) {
    return Error{"The release manifest at " + endpoint + " is not usable (" + why +
                 "): try again later or download the app from the web site."};
  };
  // With exceptions turned off, broken text gives a discarded value instead of a throw.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return bad("not JSON");
  if (!json.contains("version") || !json["version"].is_string()) return bad("no version");
  UpdateRelease r;
  r.version = json["version"].get<std::string>();
  // Drops one leading "v", so "v1.2.0" is kept as "1.2.0", the form `check_signed_release`
  // compares with.
  if (r.version.starts_with('v')) r.version.erase(0, 1);
  // `check` parses this version again and takes the result without testing it, so a bad one must
  // not get past here.
  if (!parse_semver(r.version)) return bad("version \"" + r.version + "\" is not a version number");
  // Notes and date are optional: one of the wrong type is ignored and doesn't spoil the release.
  if (json.contains("notes") && json["notes"].is_string()) r.notes = json["notes"].get<std::string>();
  if (json.contains("pub_date") && json["pub_date"].is_string()) r.pub_date = json["pub_date"].get<std::string>();
  const auto platforms = json.value("platforms", nlohmann::json::object());
  if (!platforms.is_object() || !platforms.contains(target)) return bad("no package for " + target);
  const auto& p = platforms[target];
  // The types are tested first because `get<std::string>` throws on anything but a string.
  if (!p.is_object() || !p.contains("url") || !p["url"].is_string() || !p.contains("signature") ||
      !p["signature"].is_string())
    return bad("the " + target + " package lacks its url or signature");
  r.url = p["url"].get<std::string>();
  r.signature = p["signature"].get<std::string>();
  return r;
}

}  // namespace

// Skips endpoints that are not strings, and fails unless at least one endpoint and a key remain.
Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings) {
  UpdaterSettings out;
  if (settings.is_object() && settings.contains("endpoints") && settings["endpoints"].is_array())
    for (const auto& e : settings["endpoints"])
      if (e.is_string()) out.endpoints.push_back(e.get<std::string>());
  if (settings.is_object() && settings.contains("pubkey") && settings["pubkey"].is_string())
    out.pubkey = settings["pubkey"].get<std::string>();
  if (out.endpoints.empty() || out.pubkey.empty())
    return Error{
        "Updates are not configured (no endpoint or no verification key): "
        "download new versions from the web site."};
  return out;
}

// Gives for example "linux-x86_64". `parse_manifest` looks its target up by exact text, so
// spelling counts.
std::string current_update_target() {
  utsname u{};
  ::uname(&u);
  return std::string("linux-") + u.machine;
}

Updater::Updater(UpdaterSettings settings, SemVer current, std::string target, fs::path install_path,
                 fs::path download_dir, std::shared_ptr<HttpTransport> http, UpdaterLimits limits)
    : settings_(std::move(settings)),
      current_(std::move(current)),
      target_(std::move(target)),
      install_path_(std::move(install_path)),
      download_dir_(std::move(download_dir)),
      http_(std::move(http)),
      limits_(limits) {}

// Tries the endpoints in order. A failed request or an unexpected status moves on to the next; a
// 204 or a 200 settles the matter, even when the manifest turns out to be unusable. The collected
// errors are reported only if no endpoint settles it.
Result<std::optional<UpdateRelease>> Updater::check() const {
  using Out = std::optional<UpdateRelease>;
  // One deadline for the whole check, whichever endpoints it tries.
  const Limits limits{limits_.max_manifest_bytes, Clock::now() + limits_.check_deadline, limits_.check_deadline};
  std::string errors;
  auto note = [&](const std::string& error) { errors += (errors.empty() ? "" : " ") + error; };
  for (const auto& endpoint : settings_.endpoints) {
    // Fresh for each endpoint, so half a body from a failed one never mixes with the next.
    std::string body;
    auto status =
        stream_get(http_, endpoint, "The release manifest", limits, [&](std::string_view piece) -> Result<void> {
          body += piece;
          return {};
        });
    if (!status) {
      note(status.error().message);
      continue;
    }
    if (status.value() == 204) return Out{};
    if (status.value() != 200) {
      note("The release server answered " + std::to_string(status.value()) + " for " + endpoint + ".");
      continue;
    }
    auto release = parse_manifest(body, target_, endpoint);
    if (!release) return release.error();
    // An equal or older version is no update, so the app is not offered a downgrade. By semver
    // precedence 1.3.0-beta is below 1.3.0 and is not offered to it.
    if (compare_precedence(parse_semver(release.value().version).value(), current_) <= 0) return Out{};
    return Out{release.value()};
  }
  return Error{"Could not check for updates: " + errors + " Check the connection and try again later."};
}

Result<VerifiedPackage> Updater::download(const UpdateRelease& release) const {
  // Read before any traffic, so an unusable key fails without a download.
  auto key = parse_minisign_public_key(settings_.pubkey);
  if (!key) return key.error();
  auto file = PackageFile::create(download_dir_);
  if (!file) return file.error();
  const int fd = file.value()->fd();

  const Limits limits{limits_.max_package_bytes, Clock::now() + limits_.download_deadline, limits_.download_deadline};
  auto status =
      stream_get(http_, release.url, "The update package", limits, [&](std::string_view piece) -> Result<void> {
        // write may take fewer bytes than asked, so the loop carries on from `done`; a call
        // interrupted by a signal is simply repeated.
        for (std::size_t done = 0; done < piece.size();) {
          ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0)
            return Error{"The update package could not be stored in " + download_dir_.string() + " (" +
                         std::strerror(errno) + "): it was not installed. Free some disk space and try again."};
          done += static_cast<std::size_t>(n);
        }
        return {};
      });
  if (!status)
    return Error{status.error().message +
                 " The update was not installed: check the connection and try "
                 "again later; if this persists, download the app from the web site."};
  if (status.value() != 200)
    return Error{"The update package could not be downloaded (the server answered " + std::to_string(status.value()) +
                 "): try again later."};
  // Checks through the descriptor that `install` later copies from, so the bytes verified are the
  // bytes installed. The writes left its offset at the end, and nothing here rewinds it.
  auto comment = verify_minisign_file(fd, release.signature, key.value());
  if (!comment) return comment.error();
  // The signature proves who signed the bytes, not which release they are: an old package, validly
  // signed but offered as a newer version, is stopped by this step if its comment names its
  // version.
  if (auto fits = check_signed_release(comment.value(), release); !fits) return fits.error();
  return VerifiedPackage(std::move(file.value()), release);
}

// Takes a VerifiedPackage, which `download` builds only after its checks. Mode 0755 keeps the
// installed file executable.
Result<void> Updater::install(const VerifiedPackage& package) const {
  if (auto copied = copy_file_atomically(install_path_, package.file_->fd(), 0755); !copied)
    return Error{"The update to " + package.release().version + " could not be installed (" + copied.error().message +
                 "): the installed version is unchanged. Check the permissions of " +
                 install_path_.parent_path().string() + "."};
  return {};
}

namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

bool is_space(char c) { return kSpace.find(c) != std::string_view::npos; }

// Matches the whole word in any case: "Version" passes, "versions" fails on its length.
bool is_version_key(std::string_view word) {
  constexpr std::string_view kVersion = "version";
  if (word.size() != kVersion.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != kVersion[i]) return false;
  return true;
}

// The values of every "version:" field of a signed comment. A field starts the comment or follows
// white space, whatever the signer separated fields with (minisign writes tabs, a hand-made comment
// often spaces); its key is "version" in any case, with white space allowed before and after the
// colon; its value runs to the next white space ("timestamp:1 version:1.2.0 hashed" names 1.2.0).
// A key with nothing after it has an empty value, which names no version that could be offered.
std::vector<std::string_view> version_fields(std::string_view comment) {
  std::vector<std::string_view> values;
  for (std::size_t at = 0; at < comment.size();) {
    if (is_space(comment[at])) {
      ++at;
      continue;
    }
    // The word stops at white space or a colon. In "file:version:2" it is "file", and the whole
    // run up to the next white space is then skipped, so the inner "version:" doesn't count.
    auto word_end = at;
    while (word_end < comment.size() && !is_space(comment[word_end]) && comment[word_end] != ':') ++word_end;
    auto colon = word_end;
    while (colon < comment.size() && is_space(comment[colon])) ++colon;
    // The colon is required: "version 1.2.0" is no field.
    if (is_version_key(comment.substr(at, word_end - at)) && colon < comment.size() && comment[colon] == ':') {
      auto value = colon + 1;
      while (value < comment.size() && is_space(comment[value])) ++value;
      auto value_end = value;
      while (value_end < comment.size() && !is_space(comment[value_end])) ++value_end;
      // A view into the comment, valid only as long as the comment's text. In "version:1.2.0" the
      // colon is at 7 and the value runs from 8 to 13.
      values.push_back(comment.substr(value, value_end - value));
      // Carries on behind the value, so a value is never read as a key.
      at = value_end;
      continue;
    }
    // Not a version field: on to the next field, past this one's text.
    while (at < comment.size() && !is_space(comment[at])) ++at;
  }
  return values;
}

}  // namespace

// Every version field and every file field must agree with the release, so one mismatch refuses it
// even if another field fits. A comment with neither kind of field passes.
Result<void> check_signed_release(std::string_view trusted_comment, const UpdateRelease& release) {
  const auto file = package_file_name(release.url);
  auto refused = [](const std::string& why) {
    return Error{"The update's signature is for " + why +
                 ": it was not installed. The release may have "
                 "been tampered with; download the app from the web site."};
  };
  for (auto signed_version : version_fields(trusted_comment)) {
    // Drops one "v" as `parse_manifest` does for the offered version. What remains is compared as
    // text, so "1.2.0+1" doesn't match "1.2.0" although semver ranks them equal.
    if (signed_version.starts_with('v') || signed_version.starts_with('V')) signed_version.remove_prefix(1);
    if (signed_version != release.version)
      return refused((signed_version.empty() ? std::string("a version field with no version")
                                             : "version " + std::string(signed_version)) +
                     ", but the release server offers it as " + release.version);
  }
  // The file name may hold spaces, so its field is read as minisign writes it: between tabs.
  for (std::string_view rest = trusted_comment; !rest.empty();) {
    auto tab = rest.find('\t');
    // With no tab left, npos takes the whole remainder as the last field. "timestamp:1", a tab and
    // "file:app.bin" give two fields, then `rest` is empty and the loop ends.
    auto field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    // This branch comes first so that the next one can read `*file`; 5 is the length of "file:".
    if (field.starts_with("file:") && !file) {
      return refused("the file \"" + std::string(field.substr(5)) + "\", but the package's address " + release.url +
                     " names no usable file");
    } else if (field.starts_with("file:") && field.substr(5) != *file) {
      return refused("the file \"" + std::string(field.substr(5)) + "\", but the package downloaded is \"" + *file +
                     "\"");
    }
  }
  return {};
}

}  // namespace weft::services
