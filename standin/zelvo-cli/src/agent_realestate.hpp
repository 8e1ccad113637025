#pragma once
// The scripted agent's real-estate script: a database query answered with a Markdown table, a
// listing lookup, a customer update that changes the stored record (and tells the page), and the
// listings that match that customer, all on the working directory's own data.
#include <string>

#include "agent_turn.hpp"

namespace zelvo::agent {

void realestate_tools(Turn& turn);

// The answers of the `/listings` and `/customers` commands: the newest records as the listing or
// client tool's table. Each returns the sentence the reply ends with.
std::string listings_command(Turn& turn);
std::string customers_command(Turn& turn);

}  // namespace zelvo::agent
