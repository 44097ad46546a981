#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vidlark::cmio {

// A failure reported by a platform call or a source: a status code and a sentence for the log.
struct Error {
  int code = 0;
  std::string localizedDescription;
};

// A value or the error that kept it from being made.
template <class T>
class Result {
 public:
  Result(T value) : content_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : content_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return std::get<T>(content_);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(content_));
  }
  const Error& error() const {
    assert(!ok());
    return std::get<Error>(content_);
  }

 private:
  std::variant<T, Error> content_;
};

}  // namespace vidlark::cmio
