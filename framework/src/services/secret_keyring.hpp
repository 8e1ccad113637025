// The app's sealing key, kept in the desktop's secret service (one item per app). The toolkit backend
// reaches the secret service (gtk/secret_keyring.cpp).
#pragma once

#include <chrono>
#include <string>

#include "secret_envelope.hpp"

namespace weft::services {

// Looks up the key of `app_id`, creating and storing a random one the first time. Every call to the
// secret service is given at most `timeout` in all, so a hung keyring cannot hold up its caller.
KeyringAnswer keyring_key(const std::string& app_id, const std::string& label, std::chrono::milliseconds timeout);

}  // namespace weft::services
