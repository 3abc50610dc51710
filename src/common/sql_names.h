// Checks of names that go into built statements where a quoted text cannot stand (table,
// procedure, column and alias names). Shared by the writers and the ledger library.
#pragma once

#include <string>

namespace opvgl {

// True when sName is a plain SQL object name: one to four parts joined by "." (an empty middle
// part is allowed, as in tempdb..#t), each part made of ASCII letters, digits, "_", "#", "@"
// and "$" and at most 128 characters long. Nothing else (blanks, quotes, brackets,
// semicolons, comment marks) can appear, so such a name cannot change what a statement does.
bool IsPlainSqlName(const std::string& sName);

// True when sText is one plain identifier: ASCII letters, digits and "_", at least one.
bool IsPlainIdentifier(const std::string& sText);

}  // namespace opvgl
