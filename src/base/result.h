// A value or an AppError. Commands, repositories and services return these;
// nothing in the back end throws across a module boundary.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.h"

namespace tavrilo {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(AppError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
  Result(ErrorKind kind) : v_(std::in_place_index<1>, AppError(kind)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const AppError& error() const& { return std::get<1>(v_); }
  AppError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, AppError> v_;
};

// A success holds no error at all: a list's row returns one per field it
// writes, and an error made and destroyed with each (its text and its JSON
// details) cost more than the field. A success asked for its error still
// answers the operation's failure, as it always has.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)) {}  // NOLINT
  Result(ErrorKind kind) : error_(std::in_place, kind) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const AppError& error() const& {
    static const AppError kNone{ErrorKind::Operation};
    return error_ ? *error_ : kNone;
  }
  AppError&& error() && {
    if (!error_) error_.emplace(ErrorKind::Operation);
    return std::move(*error_);
  }

 private:
  std::optional<AppError> error_;
};

using Status = Result<void>;

}  // namespace tavrilo

#define QX_CONCAT_INNER(a, b) a##b
#define QX_CONCAT(a, b) QX_CONCAT_INNER(a, b)

// Propagates the error of an expression that yields a Result; for use inside
// functions that themselves return a Result. Its variable is named by its line,
// so a QX_TRY inside a lambda that an outer QX_TRY calls shadows nothing.
#define QX_TRY(expr) QX_TRY_IMPL(QX_CONCAT(qx_try_result_, __LINE__), expr)
#define QX_TRY_IMPL(result, expr)                     \
  do {                                                \
    auto&& result = (expr);                           \
    if (!result.ok()) return std::move(result).error(); \
  } while (0)
// Declares `decl` from the value of a Result, or returns its error.
#define QX_ASSIGN(decl, expr) QX_ASSIGN_IMPL(QX_CONCAT(qx_assign_, __LINE__), decl, expr)
#define QX_ASSIGN_IMPL(tmp, decl, expr) \
  auto tmp = (expr);                    \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
