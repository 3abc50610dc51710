// Stand-in of the family's ADO error classifier, ProgID "RXErrorHandle.CheckADOError".
//
// IsError(error) is False for what SQL Server sends that is not an error:
//   - warnings and informational messages, whose SQLState belongs to class "01" (such as
//     "01000" for PRINT output and "01003" for a null skipped by an aggregate);
//   - the notices 5701 ("Changed database context") and 5703 ("Changed language setting") by
//     their native number, whatever their SQLState.
// Everything else is True, including errors with an empty SQLState (raised by the ADO layer
// itself). Never raises.
#pragma once

#include <string>
#include <vector>

#include "interfaces/check_ado_error.h"

namespace family {

class CheckADOErrorStandIn : public rxerrorhandle::CheckADOError {
 public:
  bool IsError(const ado::ErrorItem& oError) override;
};

// Registers the stand-in under "RXErrorHandle.CheckADOError". Idempotent.
void RegisterCheckADOError();

}  // namespace family
