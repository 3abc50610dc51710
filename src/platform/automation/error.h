// Automation errors: the one exception type of the system and of its platform layer.
//
// An Error carries what an automation error carries: a 32-bit number (run-time errors are small
// numbers such as 13; component errors are HRESULT-style such as &H80044047 = -2147205049), the
// source (component, class and routine joined by points) and the description. Re-raising an
// Error keeps all three unchanged: catch it by reference and `throw;`.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace automation {

// Run-time error numbers of the automation rules.
inline constexpr int32_t kInvalidProcedureCall = 5;    // "Invalid procedure call or argument"
inline constexpr int32_t kOverflow = 6;                // "Overflow"
inline constexpr int32_t kSubscriptOutOfRange = 9;     // "Subscript out of range"
inline constexpr int32_t kDivisionByZero = 11;         // "Division by zero"
inline constexpr int32_t kTypeMismatch = 13;           // "Type mismatch"
inline constexpr int32_t kInvalidUseOfNull = 94;       // "Invalid use of Null"
inline constexpr int32_t kObjectRequired = 424;        // "Object required"
inline constexpr int32_t kCannotCreateObject = 429;    // "ActiveX component can't create object"
inline constexpr int32_t kMemberNotSupported = 438;    // "Object doesn't support this property or method"
inline constexpr int32_t kArgumentNotOptional = 449;   // "Argument not optional"
inline constexpr int32_t kDuplicateKey = 457;          // "This key is already associated with an element of this collection"

// Writes a number as the platform shows it: "&H80044047" for negative (HRESULT) numbers,
// decimal for run-time numbers.
std::string FormatErrorNumber(int32_t number);

// The standard description of a run-time error number, or "Application-defined or
// object-defined error" for numbers without one.
std::string RuntimeErrorDescription(int32_t number);

class Error : public std::runtime_error {
 public:
  Error(int32_t number, std::string source, std::string description);

  int32_t Number() const { return number_; }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

// Raises a run-time error with its standard description.
[[noreturn]] void RaiseRuntime(int32_t number, const std::string& source = "");

// Raises an error with number, source and description.
[[noreturn]] void Raise(int32_t number, const std::string& source, const std::string& description);

}  // namespace automation
