// Routing of page commands: the app's handler, or a service through the access check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "weft/app.hpp"
#include "weft/commands.hpp"
#include "weft/result.hpp"

namespace weft::detail {

struct ServiceCommand {
  std::string service;  // the service's name
  std::string command;  // its command
};

// "plugin:<service>|<command>" -> its parts; nullopt for names without the prefix or malformed ones.
std::optional<ServiceCommand> parse_service_command(std::string_view name);

// The one place where service commands are admitted or refused, with the refusal's text.
Result<void> authorize(const AppContext& context, const InvokeRequest& request);

// Main thread. Answers through `responder`, also when nobody handles the command.
void dispatch_command(const AppHandle& app, const InvokeRequest& request, Responder responder);

}  // namespace weft::detail
