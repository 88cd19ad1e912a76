// Errors as values.
//
// Every fallible operation returns a Result<T> (a value or an error) or a
// Status (nothing or an error). Error texts are one line and read
// "context: cause" when wrapped. Neither type can be default-constructed, so a
// forgotten assignment can never look like success.
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace talvo {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }

  // "context: cause", the one form of wrapping used everywhere.
  Error wrap(std::string_view context) const {
    std::string text(context);
    text += ": ";
    text += message_;
    return Error(std::move(text));
  }

 private:
  std::string message_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  using ValueType = T;

  Result() = delete;
  Result(T value) : state_(std::in_place_index<1>, std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::in_place_index<0>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return state_.index() == 1; }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return std::get<1>(state_);
  }
  T& value() & {
    assert(ok());
    return std::get<1>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<1>(std::move(state_));
  }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }

  const Error& error() const {
    assert(!ok());
    return std::get<0>(state_);
  }
  const std::string& message() const { return error().message(); }

 private:
  std::variant<Error, T> state_;
};

class [[nodiscard]] Status {
 public:
  Status(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT(google-explicit-constructor)

  static Status success() { return Status(SuccessTag{}); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  const Error& error() const {
    assert(!ok_);
    return error_;
  }
  const std::string& message() const { return error().message(); }

 private:
  struct SuccessTag {};
  explicit Status(SuccessTag) : error_(std::string()), ok_(true) {}

  Error error_;
  bool ok_;
};

inline Status okStatus() { return Status::success(); }

}  // namespace talvo
