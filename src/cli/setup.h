// Process set-up shared by the commands: component registration and error output.
#pragma once

#include <string>

#include "platform/automation/error.h"

namespace glimport {

// Registers the component and the family's stand-ins with the ProgID registry. Idempotent.
void SetUpProcess();

// The folder that holds schema/ and resources/: <prefix>/share/opvglimport of an installed
// glimport (found from the program's own path), else the source tree it was built from.
std::string DataDirectory();

// Prints an error to stderr as
//   glimport: error 0x80044010 (-2147205104)
//     source: OPVGLImport.ImportData.SetConnect
//     description: It must be Administrator to use this function.
// and, when the error ended an import run, where the run failed (writers/run_failure.h), one
// line each, indented the same way:
//     data type: 51 suppliers
//     source row: 3 of 40 (FItemID = 8, FFullNumber = '21.001')
//     field: FName = ..., as parameter 3 (adVarChar(80))
//     hint: ...
void PrintError(const automation::Error& e);

}  // namespace glimport
