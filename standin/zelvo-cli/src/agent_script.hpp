#pragma once
#include <string>

#include <nlohmann/json.hpp>

// The scripted agent that stands in for a model. A prompt is echoed at once and its reply is
// streamed through the event stream by a turn of its own; words in the prompt pick longer scripts.
namespace zelvo {
class App;
}

namespace zelvo::agent {

using json = nlohmann::json;

struct Triggers {
  bool reasoning = false;
  bool tools = false;
  bool permission = false;
  bool question = false;
  bool retry = false;
  int retry_seconds = 0;      // "#retry:N": the retry waits N seconds (else one second)
  bool question_one = false;  // "#question-one": a single question with single choice
  bool states = false;        // "#states": every built-in tool left pending, running and failed, held until stopped
  bool error = false;
  bool task_permission = false;  // a task whose sub-agent waits on a permission of its child session
  bool realestate = false;       // "#realestate": the database, listing, client and match tools on the directory's data
  int long_words = 0;            // "#long:N": a reply of N streamed words
  bool echo = false;             // "#echo": the reply is the prompt's text without this word, written in one update
  // Set by the `/listings` and `/customers` commands, never by words of a prompt.
  std::string command;
};

Triggers parse_triggers(const std::string& text);

// Each answers at once; the reply follows as events. The results are what the operations return.
json prompt(App& app, const std::string& session_id, const json& body);
json command(App& app, const std::string& session_id, const json& body);
json shell(App& app, const std::string& session_id, const json& body);
json summarize(App& app, const std::string& session_id, const json& body);

}  // namespace zelvo::agent
