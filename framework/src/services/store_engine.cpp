/*
 * Keeps JSON objects in memory as stores, each backed by a file under a base folder, and writes
 * changes back after a delay. Loading checks and normalises the path, reads the file and gives a
 * number by which other calls reach the store. A change marks its store dirty with a due time and
 * wakes a background thread, which writes dirty stores as they fall due. One mutex guards the
 * stores for callers and that thread alike, and the methods ending in _locked expect it to be
 * held. The destructor stops the thread and writes what is still dirty.
 */
#include "store_engine.hpp"

#include <iostream>

#include "atomic_file.hpp"

namespace weft::services {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kStoreFileMode = 0600;  // some stores hold sign-in tokens

std::string unknown_store(StoreCollection::Rid rid) {
  return "Store " + std::to_string(rid) + " is not loaded: load the store again before using it.";
}

Result<StoreCollection::Json> read_store_file(const fs::path& file, const StoreCollection::Json& defaults) {
  auto text = read_whole_file(file);
  if (!text) return Error{text.error().message + "."};
  // No error and no text means there is nothing to parse, so the store starts from the defaults.
  // They are not merged into a file that has contents.
  if (!text.value()) return defaults.is_object() ? defaults : StoreCollection::Json::object();
  auto parsed = StoreCollection::Json::parse(*text.value(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    return Error{"The store file " + file.string() + " is damaged (not a JSON object): remove it to start it afresh."};
  return parsed;
}

}  // namespace

Result<void> check_store_path(std::string_view path) {
  auto refuse = [&] {
    return Error{"The store path \"" + std::string(path) +
                 "\" is not allowed: use a relative file name inside the app data folder, without \"..\"."};
  };
  // A zero byte would end the name early once it reaches the system as a C string.
  if (path.empty() || path.find('\0') != std::string_view::npos) return refuse();
  fs::path p(path);
  if (p.is_absolute()) return refuse();
  // Checked part by part before any normalising, so "a/../b" is refused although it would come
  // down to "b", while a name like "a..b" passes.
  for (const auto& part : p)
    if (part == "..") return refuse();
  // Refuses paths that name no file, such as "sub/" or ".".
  if (p.filename().empty() || p.filename() == ".") return refuse();
  return {};
}

// The thread starts during construction and uses the other members at once. Members are
// initialised in order of declaration, so autosaver_ must be declared after those the loop reads.
StoreCollection::StoreCollection(fs::path base_dir, std::chrono::milliseconds autosave)
    : base_(std::move(base_dir)), autosave_(autosave), autosaver_([this] { autosave_loop(); }) {}

StoreCollection::~StoreCollection() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so the loop cannot miss it between testing the flag and starting to
    // wait.
    stopping_ = true;
  }
  wake_.notify_all();
  autosaver_.join();
  // Comes after the join: the loop leaves without writing stores that were not yet due.
  save_all();
}

Result<StoreCollection::Rid> StoreCollection::load(std::string_view path, const Json& defaults) {
  if (auto allowed = check_store_path(path); !allowed) return allowed.error();
  // Normalising makes "./a.json" and "a.json" one key, so a file is not held by two stores that
  // overwrite each other.
  const std::string key = fs::path(path).lexically_normal().string();
  std::lock_guard lock(mutex_);
  // A repeated load gives the same number and ignores the new defaults. The lock stays held
  // through the file read below, so two loads of one path cannot both create a store.
  if (auto found = by_path_.find(key); found != by_path_.end()) return found->second;
  fs::path file = base_ / key;
  auto data = read_store_file(file, defaults);
  if (!data) return data.error();
  Rid rid = next_rid_++;
  // A new store starts clean, so loading alone writes no file, even when the contents came from
  // the defaults.
  stores_.emplace(rid,
                  Store{file, std::move(data.value()), defaults.is_object() ? defaults : Json::object(), false, {}});
  by_path_.emplace(key, rid);
  return rid;
}

std::optional<StoreCollection::Rid> StoreCollection::find(std::string_view path) const {
  if (!check_store_path(path)) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = by_path_.find(fs::path(path).lexically_normal().string());
  if (found == by_path_.end()) return std::nullopt;
  return found->second;
}

// A loaded store wins over its file, as it may hold unsaved changes. A key missing there is
// reported as missing, without a look at the disk.
std::optional<StoreCollection::Json> StoreCollection::peek(std::string_view path, const std::string& key) const {
  if (auto rid = find(path)) {
    auto found = get(*rid, key);
    if (found && found.value().second) return found.value().first;
    if (found) return std::nullopt;
  }
  return peek_file(base_, path, key);
}

// Reads the file on each call and creates no store. A refused path, a failed read, a damaged file
// and a missing key all give an empty result.
std::optional<StoreCollection::Json> StoreCollection::peek_file(const fs::path& base_dir, std::string_view path,
                                                                const std::string& key) {
  if (!check_store_path(path)) return std::nullopt;
  auto data = read_store_file(base_dir / fs::path(path).lexically_normal(), Json::object());
  if (!data) return std::nullopt;
  auto found = data.value().find(key);
  if (found == data.value().end()) return std::nullopt;
  return *found;
}

// The pointer may be used only while the caller holds mutex_.
StoreCollection::Store* StoreCollection::find_locked(Rid rid) {
  auto found = stores_.find(rid);
  return found == stores_.end() ? nullptr : &found->second;
}

const StoreCollection::Store* StoreCollection::find_locked(Rid rid) const {
  auto found = stores_.find(rid);
  return found == stores_.end() ? nullptr : &found->second;
}

void StoreCollection::changed_locked(Store& s) {
  // Only the first change sets the due time, so steady changes cannot put off the save: with a 100
  // ms delay, changes at 0 and 60 ms are both written at about 100.
  if (!s.dirty) {
    s.dirty = true;
    s.due = std::chrono::steady_clock::now() + autosave_;
  }
  wake_.notify_all();
}

Result<void> StoreCollection::write_locked(Store& s) {
  if (auto written = write_file_atomically(s.file, s.data.dump(), kStoreFileMode); !written)
    return Error{"The store " + s.file.filename().string() + " could not be saved (" + written.error().message +
                 "): check the free space and permissions of " + s.file.parent_path().string() + "."};
  // Reached only after a successful write; a store that failed to save stays dirty if it was.
  s.dirty = false;
  return {};
}

// The flag tells a stored null from a missing key: the first gives null with true, the second null
// with false. The value is a copy, usable after the lock is released.
Result<std::pair<StoreCollection::Json, bool>> StoreCollection::get(Rid rid, const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  auto it = s->data.find(key);
  if (it == s->data.end()) return std::pair<Json, bool>{Json(), false};
  return std::pair<Json, bool>{*it, true};
}

Result<void> StoreCollection::set(Rid rid, const std::string& key, Json value) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  // Adds or replaces the key, and schedules a save even if the value is the same as before.
  s->data[key] = std::move(value);
  changed_locked(*s);
  return {};
}

Result<bool> StoreCollection::has(Rid rid, const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  return s->data.contains(key);
}

Result<bool> StoreCollection::erase(Rid rid, const std::string& key) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  bool removed = s->data.erase(key) > 0;
  // Erasing a key that is not there changes nothing, so no save is scheduled.
  if (removed) changed_locked(*s);
  return removed;
}

Result<void> StoreCollection::clear(Rid rid) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  // Leaves the store empty whatever its defaults are; reset is the one that goes back to them.
  s->data = Json::object();
  changed_locked(*s);
  return {};
}

Result<void> StoreCollection::reset(Rid rid) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  s->data = s->defaults;
  changed_locked(*s);
  return {};
}

Result<std::vector<std::string>> StoreCollection::keys(Rid rid) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  std::vector<std::string> out;
  for (const auto& [k, v] : s->data.items()) out.push_back(k);
  return out;
}

Result<std::vector<StoreCollection::Json>> StoreCollection::values(Rid rid) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  std::vector<Json> out;
  for (const auto& [k, v] : s->data.items()) out.push_back(v);
  return out;
}

// Copies keys with their values under a single lock; calling keys and then values could see a
// change made in between.
Result<std::vector<std::pair<std::string, StoreCollection::Json>>> StoreCollection::entries(Rid rid) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  std::vector<std::pair<std::string, Json>> out;
  for (const auto& [k, v] : s->data.items()) out.emplace_back(k, v);
  return out;
}

Result<std::size_t> StoreCollection::length(Rid rid) const {
  std::lock_guard lock(mutex_);
  const Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  return s->data.size();
}

// Drops unsaved changes in favour of the file. If the read fails, the data in memory and the dirty
// mark stay as they were.
Result<void> StoreCollection::reload(Rid rid) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  auto data = read_store_file(s->file, s->defaults);
  if (!data) return data.error();
  s->data = std::move(data.value());
  s->dirty = false;
  return {};
}

Result<void> StoreCollection::save(Rid rid) {
  std::lock_guard lock(mutex_);
  Store* s = find_locked(rid);
  if (!s) return Error{unknown_store(rid)};
  // Writes even when the store is clean; success also clears the dirty mark, so a pending autosave
  // finds nothing to do.
  return write_locked(*s);
}

void StoreCollection::save_all() {
  std::lock_guard lock(mutex_);
  // A failed write is printed and the remaining stores still get their turn.
  for (auto& [rid, s] : stores_)
    if (s.dirty)
      if (auto written = write_locked(s); !written) std::cerr << written.error().message << "\n";
}

// Holds the mutex except while waiting, so other calls on the collection wait during a file write.
void StoreCollection::autosave_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The largest time point stands for "nothing is dirty".
    auto next = std::chrono::steady_clock::time_point::max();
    auto now = std::chrono::steady_clock::now();
    for (auto& [rid, s] : stores_) {
      if (!s.dirty) continue;
      if (s.due <= now) {
        if (auto written = write_locked(s); !written) {
          std::cerr << written.error().message << "\n";
          s.due = now + std::chrono::seconds(5);  // try again later rather than spin on a full disk
        }
      }
      // Still dirty here means not yet due, or due and failed with a new time; the earliest such
      // time sets the next wake-up.
      if (s.dirty) next = std::min(next, s.due);
    }
    // With nothing dirty it sleeps until a change or the destructor notifies. An early wake-up
    // does no harm, as each round looks at the stores again.
    if (next == std::chrono::steady_clock::time_point::max()) wake_.wait(lock);
    else wake_.wait_until(lock, next);
  }
}

}  // namespace weft::services
