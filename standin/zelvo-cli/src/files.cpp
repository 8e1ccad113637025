/*
 * Searches, lists, reads and writes files in a request's working directory, and opens folders
 * there. A path from a request first passes relative_or_refuse, which checks its text; Root then
 * opens it, so links are judged by the open itself, and refuse_open turns most failures into API
 * errors. find walks down from the root with a stack of folders, leaves out what the ignore rules
 * exclude and ranks the rest with score.
 */
#include "files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "gitignore.hpp"
#include "http_types.hpp"
#include "utf8.hpp"

namespace zelvo::files {
namespace fs = std::filesystem;
namespace {

using confinement::Links;
using confinement::Root;

// Matches a single name at any depth: find passes such entries by, while list still shows them and
// marks them as ignored.
bool skipped(std::string_view name) { return name == ".git" || name == "node_modules"; }

// The root folder is the empty string; its entries get no leading slash, which would turn them
// into absolute paths.
std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Joining an empty path would add a trailing slash, so the root is returned as it stands.
std::string absolute(const std::string& directory, const std::string& relative) {
  return relative.empty() ? directory : (fs::path(directory) / relative).string();
}

[[noreturn]] void refuse_open(int error, const std::string& path, const std::string& what) {
  switch (error) {
    case EXDEV:
    case ELOOP:
      throw forbidden("\"" + path + "\" leads outside the working directory. Use a path inside the project folder.");
    case ENOENT:
    case ENOTDIR:
      throw not_found(what + " \"" + path + "\" does not exist. Check the path and try again.");
    case EACCES:
    case EPERM:
      throw forbidden(what + " \"" + path + "\" may not be opened: permission denied.");
    default:
      throw ApiError(500, "UnknownError", what + " \"" + path + "\" cannot be opened: " + std::strerror(error) + ".");
  }
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, CloseDir>;

Dir open_dir(confinement::Fd fd) {
  Dir dir(::fdopendir(fd.get()));
  // After success closedir closes the descriptor, so Fd must let go of it or it would be closed
  // twice; after a failure Fd still closes it. fdopendir also fails on -1, so a failed open comes
  // out as null.
  if (dir) fd.release();
  return dir;
}

// Whether an entry is shown as a folder: a real one, or a link to one that stays inside.
bool shown_as_folder(const Root& root, const std::string& relative, unsigned char type, bool real_folder) {
  if (real_folder) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  // O_PATH needs no read permission on the target. A broken link, or one that leads outside, fails
  // to open and is shown as a file.
  auto target = root.open(relative, O_PATH);
  struct stat st {};
  return target.fd && ::fstat(target.fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool real_folder(DIR* dir, const dirent* entry) {
  // Some file systems leave d_type unknown. The entry is then examined without following links, so
  // a link to a folder does not count as a real one.
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool dot_entry(const dirent* entry) {
  return std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
}

// A regular file inside the directory, opened for reading; nothing when there is none.
std::optional<confinement::Fd> open_file(const std::string& directory, const std::string& path) {
  Root root(directory);
  // O_NONBLOCK: a named pipe must not hold the request until someone writes to it.
  auto opened = root.open(relative_or_refuse(directory, path), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (opened.error == ENOENT) return std::nullopt;
  if (!opened.fd) refuse_open(opened.error, path, "File");
  struct stat st {};
  // Tests the descriptor that is already open, so the file checked is the file read. A folder,
  // pipe or device counts as no file.
  if (::fstat(opened.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::move(opened.fd);
}

// Subsequence match; lower is better, or -1 when the query does not match.
long score(const std::string& text, const std::string& query) {
  // Without a query, shorter paths rank first.
  if (query.empty()) return static_cast<long>(text.size());
  // Each query character takes the first match after the previous one, ignoring case. Text before
  // the first match costs only through the length: "cat" scores 0 * 4 + 6 = 6 on "cat.md" and 9 on
  // "md/cat.md".
  std::size_t at = 0;
  long gaps = 0;
  std::size_t last = 0;
  for (char q : query) {
    auto lq = static_cast<char>(std::tolower(static_cast<unsigned char>(q)));
    bool found = false;
    for (; at < text.size(); ++at) {
      if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[at]))) == lq) {
        if (last != 0 && at > last) gaps += static_cast<long>(at - last - 1);
        last = at + 1;
        ++at;
        found = true;
        break;
      }
    }
    if (!found) return -1;
  }
  return gaps * 4 + static_cast<long>(text.size());
}

// A .gitignore past this size is not read: its rules are left out rather than the search held up.
constexpr off_t kIgnoreFileLimit = 1 << 20;

// The rules of the folder's own .gitignore; none when it has no such file or it cannot be read.
gitignore::Rules ignore_rules(const Root& root, const std::string& folder) {
  // A linked .gitignore is not followed and counts as absent. A pipe of that name fails the
  // regular-file test below instead of blocking the search.
  auto opened = root.open(join(folder, ".gitignore"), O_RDONLY | O_NONBLOCK | O_NOCTTY, Links::None);
  struct stat st {};
  if (!opened.fd || ::fstat(opened.fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kIgnoreFileLimit)
    return {};
  try {
    return gitignore::Rules::parse(confinement::read_all(opened.fd.get()));
  } catch (const ApiError&) {
    return {};
  }
}

}  // namespace

// Judges the text only: a link that leads outside passes here and is stopped when Root opens the
// path.
std::string relative_or_refuse(const std::string& directory, const std::string& path) {
  auto relative = confinement::relative_path(directory, path);
  if (!relative) {
    throw forbidden("\"" + path + "\" is outside the working directory " + directory +
                    ". Use a path inside the project folder.");
  }
  return *relative;
}

// The path is joined without being opened, so the result may name something that does not exist.
std::string absolute_or_refuse(const std::string& directory, const std::string& path) {
  return absolute(directory, relative_or_refuse(directory, path));
}

// The limit applies after ranking, so a low one shortens the answer and not the walk. With dirs
// false, folders are left out of the answer but their contents are still searched.
std::vector<std::string> find(const std::string& directory, const std::string& query, bool dirs, std::size_t limit,
                              std::chrono::milliseconds time) {
  Root root(directory);
  std::vector<std::pair<long, std::string>> hits;
  // What the .gitignore files exclude is left out, as a search by the agent leaves it out: build
  // outputs, dependencies, caches.
  std::vector<std::pair<std::string, gitignore::Scope>> pending{{"", {}}};
  std::size_t visited = 0;
  // Like the count of entries, the time bounds a search of a huge tree or one with huge ignore files:
  // the picker gets the best of what was found by then. The ignore rules look at it inside each
  // match too, since one costly pattern could hold a single name past the whole time.
  gitignore::Deadline deadline(gitignore::Deadline::Clock::now() + time);
  try {
    while (!pending.empty() && visited < 50000 && !deadline.passed()) {
      // Taking from the back makes the walk depth first. Each folder travels with the scope built
      // from the folders above it.
      auto [folder, outer] = std::move(pending.back());
      pending.pop_back();
      // No link is followed on the way down: a folder replaced by a link meanwhile is skipped.
      auto dir = open_dir(root.open(folder, O_RDONLY | O_DIRECTORY, Links::None).fd);
      if (!dir) continue;
      auto scope = outer.within(folder, ignore_rules(root, folder));
      while (auto* entry = ::readdir(dir.get())) {
        if (dot_entry(entry) || skipped(entry->d_name)) continue;
        // This leaves only the current folder's loop; the outer condition then fails as well and
        // ends the walk.
        if (++visited > 50000 || deadline.passed()) break;
        auto relative = join(folder, entry->d_name);
        bool real = real_folder(dir.get(), entry);
        // An excluded folder is not queued, so its whole subtree goes unread. A link is passed as
        // a non-folder here, even when it points to one.
        if (scope.excludes(relative, real, deadline)) continue;
        // Only real folders are queued. A link to a folder can be a hit itself, but the walk does
        // not enter it, so links cannot make it run in circles.
        if (real) pending.emplace_back(relative, scope);
        bool is_dir = shown_as_folder(root, relative, entry->d_type, real);
        if (is_dir && !dirs) continue;
        // The converted text is for the answer only; opening uses the raw name, since a changed
        // one might not match the entry on disk.
        auto text = to_valid_utf8(relative) + (is_dir ? "/" : "");
        auto s = score(text, query);
        if (s >= 0) hits.emplace_back(s, std::move(text));
      }
    }
  } catch (const gitignore::TimeUp&) {
    // The time ran out inside the ignore rules: what was found so far is the answer.
  }
  // Pairs compare by score and then by text, so equal scores come out in a fixed order.
  std::sort(hits.begin(), hits.end());
  std::vector<std::string> out;
  for (auto& [s, p] : hits) {
    if (out.size() >= limit) break;
    out.push_back(std::move(p));
  }
  return out;
}

std::string mime_type(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".png", "image/png"},       {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},       {".webp", "image/webp"},       {".svg", "image/svg+xml"},
      {".pdf", "application/pdf"}, {".json", "application/json"}, {".md", "text/markdown"},
      {".html", "text/html"},      {".css", "text/css"},          {".js", "text/javascript"},
      {".ts", "text/typescript"},  {".tsx", "text/typescript"},   {".cpp", "text/x-c++"},
      {".hpp", "text/x-c++"},
  };
  // An extension that is not in the table, or none at all, gives text/plain; read still encodes
  // such a file when its bytes are not text.
  auto it = types.find(path.extension().string());
  return it == types.end() ? "text/plain" : it->second;
}

std::string base64(std::string_view bytes) {
  static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Where char is signed, a byte from 0x80 up would be negative without the cast, and its sign
    // bits would overwrite the rest of the group.
    auto v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
             static_cast<unsigned char>(bytes[i + 2]);
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  // One byte left: "A" is 65, whose groups 16 and 16 give "QQ==". Two bytes left: "AB" gives 16,
  // 20 and 8, so "QUI=".
  if (i + 1 == bytes.size()) {
    auto v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    auto v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

json read(const std::string& directory, const std::string& path) {
  auto file = open_file(directory, path);
  if (!file) throw not_found("File \"" + path + "\" does not exist. Check the path and try again.");
  auto bytes = confinement::read_all(file->get());
  auto mime = mime_type(fs::path(path));
  // Images and PDF files are encoded whatever their bytes, so an SVG goes out as base64 although
  // it is text. The type stays "text" in both answers; the encoding field tells them apart.
  bool text = bytes.find('\0') == std::string::npos && is_valid_utf8(bytes) && mime.rfind("image/", 0) != 0 &&
              mime != "application/pdf";
  if (text) return json{{"type", "text"}, {"content", bytes}, {"mimeType", mime}};
  return json{{"type", "text"}, {"content", base64(bytes)}, {"encoding", "base64"}, {"mimeType", mime}};
}

json list(const std::string& directory, const std::string& path) {
  auto shown = path.empty() ? "." : path;
  auto folder = relative_or_refuse(directory, shown);
  Root root(directory);
  auto opened = root.open(folder, O_RDONLY | O_DIRECTORY);
  if (!opened.fd) refuse_open(opened.error, shown, "Folder");
  auto dir = open_dir(std::move(opened.fd));
  if (!dir)
    throw ApiError(500, "UnknownError", "Folder \"" + shown + "\" cannot be read: " + std::strerror(errno) + ".");
  json out = json::array();
  while (auto* entry = ::readdir(dir.get())) {
    if (dot_entry(entry)) continue;
    auto relative = join(folder, entry->d_name);
    bool is_dir = shown_as_folder(root, relative, entry->d_type, real_folder(dir.get(), entry));
    // File names on Linux may hold arbitrary bytes, and nlohmann's dump throws on invalid UTF-8 by
    // default, so the strings are converted first.
    out.push_back({{"name", to_valid_utf8(entry->d_name)},
                   {"path", to_valid_utf8(relative)},
                   {"absolute", to_valid_utf8(absolute(directory, relative))},
                   {"type", is_dir ? "directory" : "file"},
                   {"ignored", skipped(entry->d_name)}});
  }
  // Folders come first, then names in byte order, so "Z" stands before "a".
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) {
    if (a["type"] != b["type"]) return a["type"] == "directory";
    return a["name"].get<std::string>() < b["name"].get<std::string>();
  });
  return out;
}

// A missing file gives an empty optional here, where read throws; a path outside the directory or
// a denied open still throws.
std::optional<std::string> load(const std::string& directory, const std::string& path) {
  auto file = open_file(directory, path);
  if (!file) return std::nullopt;
  return confinement::read_all(file->get());
}

std::string save(const std::string& directory, const std::string& path, std::string_view bytes) {
  auto relative = relative_or_refuse(directory, path);
  // Missing parent folders are not created: the open fails with ENOENT and is reported as not
  // found. An existing file is emptied by the open itself, before the first write, and a new one
  // gets 0644 less the umask.
  auto opened =
      Root(directory).open(relative, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY, Links::Inside, 0644);
  if (!opened.fd) refuse_open(opened.error, path, "File");
  std::size_t written = 0;
  // write may accept fewer bytes than offered, so the loop goes on from what was taken. Empty
  // content skips the loop and leaves an empty file.
  while (written < bytes.size()) {
    auto n = ::write(opened.fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ApiError(500, "UnknownError", "Writing \"" + path + "\" failed: " + std::strerror(errno) + ".");
    written += static_cast<std::size_t>(n);
  }
  return absolute(directory, relative);
}

Folder open_folder(const std::string& directory, const std::string& path) {
  auto relative = relative_or_refuse(directory, path);
  auto opened = Root(directory).open(relative, O_PATH | O_DIRECTORY);
  // These two errors become a bad request here, where refuse_open would report not found.
  if (opened.error == ENOENT || opened.error == ENOTDIR) {
    throw bad_request("\"" + path + "\" is not a folder inside the working directory. Choose an existing folder.");
  }
  if (!opened.fd) refuse_open(opened.error, path, "Folder");
  // The descriptor keeps referring to this folder even if its path is later renamed or replaced.
  // Being O_PATH, it can anchor further opens but cannot be read itself.
  return Folder{std::move(opened.fd), absolute(directory, relative)};
}

}  // namespace zelvo::files
