#pragma once
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_text.hpp"

// Socket-free request and response, so handlers can be called directly in tests.
namespace zelvo {

using json = nlohmann::json;

struct Request {
  std::string method;                          // "GET", "POST", ...
  std::string path;                            // decoded path without the query
  std::map<std::string, std::string> query;    // decoded query keys (last one wins)
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::map<std::string, std::string> params;  // filled by the router from the path pattern
  std::string directory;                      // the request's working directory, resolved by the transport

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  std::string query_value(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
  }
  const std::string& param(const std::string& name) const { return params.at(name); }
  // The JSON object of the body; an empty body reads as an empty object. Throws an ApiError (400, or
  // 413 for too many values) when the body is not JSON, not an object, or nested or sized past what
  // any operation takes: every operation takes named members.
  json body_json() const;
  // Reads the body into its document now, where the caller chooses (a large body takes seconds), so
  // that body_json() only hands the document over, or refuses as it would have. The text is let go.
  void read_body();

 private:
  std::shared_ptr<const json> read_;
  std::exception_ptr unreadable_;
};

struct Response {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent only this long after the handler returned (the connection waits; the server does not).
  int delay_ms = 0;

  static Response of(const json& value, int status = 200) {
    Response r;
    r.status = status;
    r.body = json_text(value);
    return r;
  }
  static Response empty(int status = 204) {
    Response r;
    r.status = status;
    r.content_type.clear();
    return r;
  }
};

// A failure a handler reports; the router turns it into {"name", "data": {"message"}}.
struct ApiError : std::runtime_error {
  int status;
  std::string name;
  json data;
  ApiError(int status_, std::string name_, const std::string& message, json extra = json::object())
      : std::runtime_error(message), status(status_), name(std::move(name_)), data(std::move(extra)) {
    data["message"] = message;
  }
};

inline ApiError not_found(const std::string& message) { return ApiError(404, "UnknownError", message); }
inline ApiError bad_request(const std::string& message) { return ApiError(400, "UnknownError", message); }
inline ApiError forbidden(const std::string& message) { return ApiError(403, "UnknownError", message); }

json error_body(const std::string& name, const json& data);

}  // namespace zelvo
