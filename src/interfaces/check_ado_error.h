// RXErrorHandle.CheckADOError: the family's classifier of ADO errors.
//
// Created by plain object creation. The system relies on IsError(error): True when the ADO
// error of a connection's Errors collection is a real error rather than a warning or an
// informational message.
#pragma once

#include "interfaces/ado.h"
#include "platform/automation/object.h"

namespace rxerrorhandle {

inline constexpr const char* kCheckADOErrorProgId = "RXErrorHandle.CheckADOError";

class CheckADOError : public automation::Object {
 public:
  virtual bool IsError(const ado::ErrorItem& oError) = 0;
};

}  // namespace rxerrorhandle
