// The login of the import source, and the import connection string built from it.
//
// The login name and password that open the source database are settings of the installation:
// GLIMPORT_SOURCE_LOGIN and GLIMPORT_SOURCE_PASSWORD (environment), with the family's fixed
// values as defaults. Both are read when the string is about to be used (WithSourceLogin), so a
// changed setting takes effect at the next use without a new SetConnect. The string stored in
// the profile carries the login as it was set when it was stored, never the password. No
// routine here logs or prints anything. A login or password holding ";" cannot be expressed in
// the string and is not supported.
#pragma once

#include <string>

namespace opvgl {

// The settings as they stand now: GLIMPORT_SOURCE_LOGIN / GLIMPORT_SOURCE_PASSWORD when set
// (even to ""), else the family's fixed values. Never raise.
std::string SourceLogin();
std::string SourcePassword();

// "Provider=SQLOLEDB.1;User ID=<login>;Data Source=<server>;Initial Catalog=<database>" with
// both names trimmed of blanks; no password and no ";" at the end.
std::string BuildStoredImportConnectString(const std::string& sServerName,
                                           const std::string& sDataBaseName);

// sStored with its "User ID=" entry set to the login setting and "Password=<password>;" put
// right behind it. A string that already names a password, has no "User ID=" entry, or is empty
// comes back unchanged.
std::string WithSourceLogin(const std::string& sStored);

}  // namespace opvgl
