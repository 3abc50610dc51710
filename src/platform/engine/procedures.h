// Registry of stored procedures written in C++ (process-wide, names without regard to case).
// Databases opened after a registration list the procedure in sysobjects with xtype 'P'.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace engine {

// The registered procedure of this name, or nullptr.
const Procedure* FindProcedure(std::string_view name);
std::vector<std::string> RegisteredProcedureNames();

}  // namespace engine
