// Thin routines that reach the family's outside services: the log service (OPVBase.LogServer),
// the system profile component (opvbase.systemprofile) and the process-wide profile cache in
// the shared property manager. They fix what is passed and in which order.
#pragma once

#include <cstdint>
#include <string>

#include "context/data_source.h"
#include "platform/automation/variant.h"

namespace opvgl {

// The setting that names the ledger's ANSI code page (an iconv encoding name), in which texts
// are measured in bytes; "GBK" when it is not set.
inline constexpr const char* kAnsiCodePageSetting = "GLIMPORT_ANSI_CODEPAGE";
inline constexpr const char* kDefaultAnsiCodePage = "GBK";
std::string AnsiCodePage();

// Writes one log record through the log service (created through the object context) with
// the property string of the data source, the text, the number, the detail cut to 250 bytes
// (CutToBytes) and the machine name and address. When either of those two is empty, both
// are taken from the property string's "MachineName" and "IP". Returns the service's answer,
// or False when anything fails (nothing is raised).
bool LogText(const CDataSource& oDataSource, const std::string& sText, int32_t lNumber,
             const std::string& sDetail, const std::string& sMachineName,
             const std::string& sAddress);

// Writes the records of an item list (vItemList holds an OPVCommon.ItemList) through the log
// service's WriteBatchLog; the list the service leaves in the argument replaces the caller's.
// Returns the service's answer. An error is raised again with its number and description and
// the source "OPVGLItem.Globals:WriteBatchLog".
bool LogBatch(const CDataSource& oDataSource, automation::Variant& vItemList);

// sText unchanged when it takes no more than lMaxBytes bytes in the ANSI code page; otherwise
// its first lMaxBytes bytes in that code page, converted back (a character cut in half is
// dropped), followed by "..." when the kept text counted at two bytes per character is longer
// than lMaxBytes. Characters the code page cannot hold count as one byte ("?" once cut). A
// negative maximum counts as 0. Raises 5 when the code page setting names no encoding.
std::string CutToBytes(const std::string& sText, int32_t lMaxBytes);

// Stores vValue under the lower-cased sKey2 in the keyed dictionary that the shared property
// group "CachedProfiles" (LockSetGet, Process) keeps under the lower-cased sKey1, creating the
// group, the property and its dictionary when they do not exist. Thread-safe: the group's
// lock is held while the dictionary is looked up or created.
void CacheProfileValue(const std::string& sKey1, const std::string& sKey2,
                       const automation::Variant& vValue);

// False unless sVersion is exactly "V10.1" (then without creating the profile component).
// For "V10.1", s = GetProfile(sDsn, "Base", "ServicePack") of opvbase.systemprofile, and the
// answer is whether the first three characters of s compare above "3.0", or equal "3.0" with
// the last two characters comparing at least "01" (binary text comparisons). Errors of the
// component pass unchanged.
bool IsServicePackAtLeast(const std::string& sDsn, const std::string& sVersion);

}  // namespace opvgl
