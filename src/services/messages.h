// Messages shown to users, and the error numbers of the system.
//
// Messages are written in Simplified Chinese and translated at the point of raising through the
// family's resource loader (Q9RESLOADER.Loader, resource base name "tzo"). For the language
// "CHS" (any letter case) a text is shown unchanged.
//
// TranslateText never raises and never disturbs an error being handled: it may be called inside
// a catch block, and a plain `throw;` afterwards re-raises the original error with its number,
// source and description. When the loader fails, the text comes back as prepared for lookup
// (outer blanks stripped, apostrophes turned into blanks).
//
// The loader is cached per thread together with its language; a lookup in another language
// (compared with letter case) unloads it and creates a new one. Destroying a CParse releases
// it (ReleaseThreadMessageLoader, context/message_loader.h).
#pragma once

#include <cstdint>
#include <string>

namespace opvgl {

// The family's error numbers.
inline constexpr int32_t kErrNoRight = static_cast<int32_t>(0x80044010);         // -2147205104
inline constexpr int32_t kErrDataNotExist = static_cast<int32_t>(0x80044041);    // -2147205055
inline constexpr int32_t kErrValueMissing = static_cast<int32_t>(0x80044043);    // -2147205053
inline constexpr int32_t kErrConversion = static_cast<int32_t>(0x80044044);      // -2147205052
inline constexpr int32_t kErrOverflow = static_cast<int32_t>(0x80044045);        // -2147205051
inline constexpr int32_t kErrTooLong = static_cast<int32_t>(0x80044046);         // -2147205050
inline constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);     // -2147205049
inline constexpr int32_t kErrInitNotClosed = static_cast<int32_t>(0x80044200);   // -2147204608

// The resource file base name of the system's messages.
inline constexpr const char* kMessageResourceBase = "tzo";

// sText translated into sLanguage (see above).
std::string TranslateText(const std::string& sText, const std::string& sLanguage) noexcept;

// Removes the run of blanks (spaces) at the start (bFromStart) or at the end of sText and
// returns how many were removed; an all-blank text loses all of them.
int32_t CountBlanks(std::string& sText, bool bFromStart);

}  // namespace opvgl
