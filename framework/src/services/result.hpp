// A value or a user-facing error text: how every service engine answers.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace weft::services {

// An empty type that can serve as T where success carries no data, since a variant cannot hold
// void.
struct Unit {};

// Index 0 holds the value and index 1 the error text; choosing by index keeps them apart even when
// T is std::string.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  static Result failure(std::string message) { return Result(std::in_place_index<1>, std::move(message)); }

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  // Throws std::bad_variant_access on a failure, so test ok() first.
  const T& value() const { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I, class U>
  Result(std::in_place_index_t<I> i, U&& u) : v_(i, std::forward<U>(u)) {}
  std::variant<T, std::string> v_;
};

template <class T>
Result<T> failure(std::string message) {
  return Result<T>::failure(std::move(message));
}

}  // namespace weft::services
