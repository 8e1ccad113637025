#pragma once
// The scripts of the scripted agent: a prompt's reply with the parts its trigger words ask for,
// and a summary.
#include <string>

#include "agent_script.hpp"
#include "agent_turn.hpp"

namespace zelvo::agent {

void run_prompt(Turn& turn, const std::string& text, const Triggers& triggers);
void run_summary(Turn& turn);

}  // namespace zelvo::agent
