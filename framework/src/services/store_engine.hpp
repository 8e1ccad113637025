// Key-value JSON files in the app data folder, each reached by a resource id once loaded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "weft/result.hpp"

namespace weft::services {

// Refuses a store path that could leave the base folder: empty, absolute, or with a ".." part.
Result<void> check_store_path(std::string_view path);

class StoreCollection {
 public:
  using Rid = std::uint64_t;
  using Json = nlohmann::ordered_json;
  static constexpr std::chrono::milliseconds kDefaultAutosave{100};

  explicit StoreCollection(std::filesystem::path base_dir, std::chrono::milliseconds autosave = kDefaultAutosave);
  ~StoreCollection();  // writes every unsaved change
  StoreCollection(const StoreCollection&) = delete;
  StoreCollection& operator=(const StoreCollection&) = delete;

  // Loading a path already loaded answers its existing id. `defaults` (an object) fills a new file
  // and is what `reset` goes back to.
  Result<Rid> load(std::string_view path, const Json& defaults = Json::object());
  std::optional<Rid> find(std::string_view path) const;
  // The value under `key` as the page would read it: from memory once the store is loaded, else
  // from its file under `base_dir`; none when the store, its file or the key is missing or unusable.
  std::optional<Json> peek(std::string_view path, const std::string& key) const;
  static std::optional<Json> peek_file(const std::filesystem::path& base_dir, std::string_view path,
                                       const std::string& key);

  Result<std::pair<Json, bool>> get(Rid rid, const std::string& key) const;
  Result<void> set(Rid rid, const std::string& key, Json value);
  Result<bool> has(Rid rid, const std::string& key) const;
  Result<bool> erase(Rid rid, const std::string& key);
  Result<void> clear(Rid rid);
  Result<void> reset(Rid rid);
  Result<std::vector<std::string>> keys(Rid rid) const;
  Result<std::vector<Json>> values(Rid rid) const;
  Result<std::vector<std::pair<std::string, Json>>> entries(Rid rid) const;
  Result<std::size_t> length(Rid rid) const;
  Result<void> reload(Rid rid);
  Result<void> save(Rid rid);
  void save_all();  // at exit; failures go to standard error

 private:
  struct Store {
    std::filesystem::path file;
    Json data;
    Json defaults;
    bool dirty = false;
    std::chrono::steady_clock::time_point due;
  };

  Store* find_locked(Rid rid);
  const Store* find_locked(Rid rid) const;
  void changed_locked(Store& s);
  Result<void> write_locked(Store& s);
  void autosave_loop();

  std::filesystem::path base_;
  std::chrono::milliseconds autosave_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Rid, Store> stores_;
  std::map<std::string, Rid> by_path_;
  Rid next_rid_ = 1;
  bool stopping_ = false;
  std::thread autosaver_;
};

}  // namespace weft::services
