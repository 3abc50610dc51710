// The errors the ADO layer raises itself, and the translation of engine errors into provider
// errors.
#pragma once

#include <string>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace ado {

[[noreturn]] void RaiseObjectClosed();       // 3704
[[noreturn]] void RaiseNoCurrentRecord();    // 3021
[[noreturn]] void RaiseItemNotFound();       // 3265
[[noreturn]] void RaiseConnectionInvalid();  // 3709

// The provider error item of an engine error: Number iHresult, Source kProviderSource,
// Description the engine's message, NativeError and SQLState from the engine.
ErrorItem ProviderErrorItem(const engine::Error& error, int32_t iHresult);

// The failure point of this thread (interfaces/ado.h): cleared when an Execute starts, filled in
// where the failure is found (cheap when nothing failed: the statement text is copied only on
// failure).
void ClearFailurePoint();
FailurePoint& SetFailurePoint();

}  // namespace ado
