/*
 * Closes every unfinished reply inside one store transaction, ending its open tool calls before
 * the reply itself is stamped as completed.
 */
#include "turn_repair.hpp"

#include "agent_turn.hpp"

namespace zelvo {

std::size_t repair_interrupted_turns(Store& store, std::int64_t now) {
  std::size_t repaired = 0;
  store.transaction([&] {
    for (auto reply : store.unfinished_replies()) {
      for (auto part : store.parts(reply["id"])) {
        if (agent::abort_tool_call(part, now)) store.put_part(part);
      }
      if (!reply.contains("time") || !reply["time"].is_object()) reply["time"] = json::object();
      reply["time"]["completed"] = now;
      // An error already recorded is kept; only a reply without one is marked aborted.
      if (!reply.contains("error")) reply["error"] = agent::aborted_error();
      store.put_message(reply);
      ++repaired;
    }
  });
  return repaired;
}

}  // namespace zelvo
