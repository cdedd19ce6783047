// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handlers return a value or a DOS error code; the code becomes AX and the carry flag only at
// the interrupt boundary.
#include <cstdint>
#include <utility>
#include <variant>

namespace dos {

enum class DosError : uint16_t {
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kArenaTrashed = 7,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kInvalidAccess = 12,
  kWriteFault = 29,
  kReadFault = 30,
};

template <typename T>
class [[nodiscard]] ErrorOr {
 public:
  ErrorOr(T value) : v_(std::move(value)) {}
  ErrorOr(DosError error) : v_(error) {}

  bool IsError() const { return std::holds_alternative<DosError>(v_); }
  DosError Error() const { return std::get<DosError>(v_); }
  T& Value() { return std::get<T>(v_); }
  const T& Value() const { return std::get<T>(v_); }

 private:
  std::variant<T, DosError> v_;
};

struct Unit {};
using ErrorOrVoid = ErrorOr<Unit>;

}  // namespace dos
