// The store service: key-value JSON files in the app data folder for the page.
#include <memory>

#include "plugin_support.hpp"
#include "store_engine.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

using Json = StoreCollection::Json;

// Passes an error on as it is and turns a success into the page's JSON. A void result holds no
// value to convert, so it answers null; the compile-time branch keeps `r.value()` out of that
// case.
template <class T>
Result<json> as_json(Result<T> r) {
  if (!r) return r.error();
  if constexpr (std::is_void_v<T>) return json(nullptr);
  else return json(r.value());
}

// Answers the page's store commands by passing them to one shared StoreCollection. That collection
// is owned together by this service, the app's managed state and every command still running.
class StoreService final : public Plugin {
 public:
  std::string_view name() const override { return "store"; }

  void initialize(const AppHandle& app, const nlohmann::json&) override {
    // Managing the same object that the commands use lets `store_value` see changes that are not
    // yet on disk.
    stores_ = std::make_shared<StoreCollection>(app.app_data_dir());
    app.manage(stores_);
  }

  void on_event(const AppHandle&, const RunEvent& event) override {
    // Saves here and not just in the collection's destructor, which runs only when the last shared
    // owner lets go. `stores_` is null if `initialize` has not run.
    if (event.kind == RunEventKind::Exit && stores_) stores_->save_all();
  }

  // Answers false for a command it doesn't know, without touching the responder; true means the
  // answer comes through the responder. The table is static, so the handler reference captured for
  // the blocking pool stays valid after this call returns, and the captured shared pointer keeps
  // the collection alive.
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    static const std::map<std::string, std::function<Result<json>(StoreCollection&, const Args&)>, std::less<>>
        commands = {
            {"load",
             [](StoreCollection& s, const Args& a) {
               // Options that are absent or not an object count as no defaults.
               auto defaults = a.value("options").is_object() ? a.value("options").value("defaults", Json::object())
                                                              : Json::object();
               return as_json(s.load(a.text("path"), Json(defaults)));
             }},
            {"get_store",
             [](StoreCollection& s, const Args& a) -> Result<json> {
               auto rid = s.find(a.text("path"));
               // A path that isn't loaded is no error: the page gets null in place of an id.
               return rid ? json(*rid) : json(nullptr);
             }},
            {"get",
             [](StoreCollection& s, const Args& a) -> Result<json> {
               auto r = s.get(a.id("rid"), a.text("key"));
               if (!r) return r.error();
               // The engine keeps ordered JSON and the page side uses the plain kind, so values
               // cross over as text. The flag travels beside the value as a two-element array.
               return json::array({json::parse(r.value().first.dump()), r.value().second});
             }},
            {"set",
             [](StoreCollection& s, const Args& a) {
               return as_json(s.set(a.id("rid"), a.text("key"), Json::parse(a.value("value").dump())));
             }},
            {"has", [](StoreCollection& s, const Args& a) { return as_json(s.has(a.id("rid"), a.text("key"))); }},
            {"delete", [](StoreCollection& s, const Args& a) { return as_json(s.erase(a.id("rid"), a.text("key"))); }},
            {"clear", [](StoreCollection& s, const Args& a) { return as_json(s.clear(a.id("rid"))); }},
            {"reset", [](StoreCollection& s, const Args& a) { return as_json(s.reset(a.id("rid"))); }},
            {"keys", [](StoreCollection& s, const Args& a) { return as_json(s.keys(a.id("rid"))); }},
            {"values",
             [](StoreCollection& s, const Args& a) -> Result<json> {
               auto r = s.values(a.id("rid"));
               if (!r) return r.error();
               return json::parse(Json(r.value()).dump());
             }},
            {"entries",
             [](StoreCollection& s, const Args& a) -> Result<json> {
               auto r = s.entries(a.id("rid"));
               if (!r) return r.error();
               json out = json::array();
               // Pairs in an array keep the engine's order; a plain JSON object would sort them by
               // key, so "b" then "a" would come out as "a", "b".
               for (auto& [k, v] : r.value()) out.push_back(json::array({k, json::parse(v.dump())}));
               return out;
             }},
            {"length", [](StoreCollection& s, const Args& a) { return as_json(s.length(a.id("rid"))); }},
            {"reload", [](StoreCollection& s, const Args& a) { return as_json(s.reload(a.id("rid"))); }},
            {"save", [](StoreCollection& s, const Args& a) { return as_json(s.save(a.id("rid"))); }},
        };
    auto found = commands.find(command_name(request));
    if (found == commands.end()) return false;
    // File reads and writes belong on the blocking pool, never on the main thread.
    answer_blocking(app, responder,
                    [stores = stores_, &handler = found->second, request] { return handler(*stores, Args(request)); });
    return true;
  }

 private:
  std::shared_ptr<StoreCollection> stores_;
};

}  // namespace
}  // namespace weft::services

// Reads one stored value for native code, on the calling thread. Without a managed collection it
// reads the file directly, so it also works before the service is initialized.
std::optional<nlohmann::json> weft::store_value(const AppHandle& app, std::string_view path, std::string_view key) {
  using services::StoreCollection;
  auto stores = app.try_state<StoreCollection>();
  auto value = stores ? stores->peek(path, std::string(key))
                      : StoreCollection::peek_file(app.app_data_dir(), path, std::string(key));
  if (!value) return std::nullopt;
  return nlohmann::json::parse(value->dump());
}

std::unique_ptr<weft::Plugin> weft::store_service() { return std::make_unique<services::StoreService>(); }
