/*
 * Builds the strings and the exception of the automation error model. FormatErrorNumber and
 * RuntimeErrorDescription give display text, and both raise functions throw an Error that carries
 * the number, source and description.
 */
#include "platform/automation/error.h"

#include <cstdio>

namespace automation {

std::string FormatErrorNumber(int32_t number) {
  if (number >= 0) return std::to_string(number);
  char buffer[16];
  // The cast keeps the bit pattern, so -2147205049 prints as &H80044047, always with eight hex
  // digits.
  std::snprintf(buffer, sizeof buffer, "&H%08X", static_cast<uint32_t>(number));
  return buffer;
}

std::string RuntimeErrorDescription(int32_t number) {
  switch (number) {
    case kInvalidProcedureCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kSubscriptOutOfRange: return "Subscript out of range";
    case kDivisionByZero: return "Division by zero";
    case kTypeMismatch: return "Type mismatch";
    case kInvalidUseOfNull: return "Invalid use of Null";
    case kObjectRequired: return "Object required";
    case kCannotCreateObject: return "ActiveX component can't create object";
    case kMemberNotSupported: return "Object doesn't support this property or method";
    case kArgumentNotOptional: return "Argument not optional";
    case kDuplicateKey: return "This key is already associated with an element of this collection";
    // Every unlisted number, including all negative ones, gets the generic text.
    default: return "Application-defined or object-defined error";
  }
}

// what() falls back to the formatted number when the description is empty, while Description()
// still returns the empty text.
Error::Error(int32_t number, std::string source, std::string description)
    : std::runtime_error(description.empty() ? FormatErrorNumber(number) : description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

void RaiseRuntime(int32_t number, const std::string& source) {
  throw Error(number, source, RuntimeErrorDescription(number));
}

void Raise(int32_t number, const std::string& source, const std::string& description) {
  throw Error(number, source, description);
}

}  // namespace automation
