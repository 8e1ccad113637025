/*
 * Builds plugins that override only name(); the view it returns points into the plugin's own
 * string, so it must not outlive the plugin.
 */
#include "service_placeholders.hpp"

namespace korth {

namespace {

class Placeholder : public weft::Plugin {
 public:
  explicit Placeholder(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<weft::Plugin> service_placeholder(std::string name) { return std::make_unique<Placeholder>(std::move(name)); }

}  // namespace korth
