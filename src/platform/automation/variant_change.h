// The automation conversion functions that work on whole variants rather than on one type:
// VariantChangeType, which reports failures as HRESULTs instead of raising, and Val, the
// leading-number reading of a text.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation/variant.h"

namespace automation {

// HRESULTs of VariantChangeType.
inline constexpr int32_t kDispTypeMismatch = static_cast<int32_t>(0x80020005u);  // DISP_E_TYPEMISMATCH
inline constexpr int32_t kDispOverflow = static_cast<int32_t>(0x8002000Au);      // DISP_E_OVERFLOW
inline constexpr int32_t kDispBadVarType = static_cast<int32_t>(0x80020008u);    // DISP_E_BADVARTYPE

// Converts vSource to the type vt and stores the result in vDest; returns 0 (S_OK) on success
// and leaves vDest unchanged on failure. The conversions are those of the Variant::To*
// members: what raises 13 (type mismatch, also Null and byte arrays to a scalar) or 94 gives
// kDispTypeMismatch, what raises 6 (out of range) gives kDispOverflow. Empty converts to 0,
// False or the empty text. A target type that is not a scalar (Empty, Null, Object, Error,
// ByteArray) gives kDispBadVarType unless vSource already has that type. wFlags is accepted
// and ignored. vDest and vSource may be the same variant.
int32_t VariantChangeType(Variant& vDest, const Variant& vSource, uint16_t wFlags, VarType vt);

// The number at the start of a text, as the automation Val function reads it: blanks are
// skipped, an optional sign, digits with one point and an optional exponent, or "&H"/"&O"
// digits; reading stops at the first character that does not fit. 0 when nothing numeric
// starts the text (also for "").
double Val(std::string_view sText);

}  // namespace automation
