// The OS service: the machine's fixed values, placed in the page at start.
#include "os_info.hpp"
#include "plugin_support.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"

namespace weft::services {
namespace {

// Serves one set of values by two routes: a script that places them in the page, and commands that
// answer for single values. Both read info_, so they agree for the life of the plugin.
class OsService final : public Plugin {
 public:
  std::string_view name() const override { return "os"; }

  std::optional<std::string> initialization_script() const override {
    json values{{"type", info_.os_type},
                {"family", info_.family},
                {"platform", info_.platform},
                {"arch", info_.arch},
                {"exeExtension", info_.exe_extension},
                {"version", info_.version}};
    // Non-ASCII characters are escaped and invalid UTF-8 is replaced, because dump would otherwise
    // throw on a bad byte. The property is not writable and its object is frozen, so page scripts
    // cannot change the values.
    return "Object.defineProperty(window,'__WEFT_OS__',{value:Object.freeze(" +
           values.dump(-1, ' ', true, json::error_handler_t::replace) + ")});";
  }

  bool extend_api(const AppHandle&, const InvokeRequest& request, Responder& responder) override {
    auto command = command_name(request);
    // Maps each command to the field it returns. Command names differ from the script's keys in
    // places: "os_type" against "type", "exe_extension" against "exeExtension".
    static const std::map<std::string_view, std::string OsInfo::*> texts = {{"os_type", &OsInfo::os_type},
                                                                            {"family", &OsInfo::family},
                                                                            {"platform", &OsInfo::platform},
                                                                            {"arch", &OsInfo::arch},
                                                                            {"exe_extension", &OsInfo::exe_extension},
                                                                            {"version", &OsInfo::version}};
    if (auto found = texts.find(command); found != texts.end()) {
      responder.resolve(info_.*(found->second));
      return true;
    }
    if (command == "locale") {
      // The locale is available only through this command, not in the script, and is null when the
      // environment names none.
      responder.resolve(info_.locale ? json(*info_.locale) : json(nullptr));
      return true;
    }
    return false;  // hostname is catalogued but never granted: the machine's name stays private
  }

 private:
  // Read once when the plugin is constructed; later changes to the environment are not picked up.
  OsInfo info_ = current_os_info();
};

}  // namespace
}  // namespace weft::services

std::unique_ptr<weft::Plugin> weft::os_service() { return std::make_unique<services::OsService>(); }
