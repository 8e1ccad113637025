#pragma once
// The scripted agent's real-estate script: a database query answered with a Markdown table, a
// listing lookup, a customer update that changes the stored record (and tells the page), and the
// listings that match that customer, all on the working directory's own data.
#include "agent_turn.hpp"

namespace zelvo::agent {

void realestate_tools(Turn& turn);

}  // namespace zelvo::agent
