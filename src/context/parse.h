// CParse: the property string of a call, split into named values.
//
// A property string is a list of entries "key=value" separated by ";". A value that must hold
// ";" is written in braces (ConnectString={Provider=...;Data Source=...}). Keys are matched
// without regard to letter case; values keep their case. The grammar is deliberately loose,
// because callers of the family build these strings by hand:
//   - blanks (spaces only) around keys and values are trimmed;
//   - an empty entry is not skipped: "A=1;;B=2" gives the key ";B";
//   - an entry without "=" swallows the next key: "A=1;junk;B=2" gives the key "junk;B";
//   - an empty key ends the parse (a trailing ";" or blanks end it normally);
//   - a braced value runs to the first "}" (or to the end when there is none), and whatever
//     stands between that "}" and the next ";" is dropped.
// A key that occurs twice raises 457 (duplicate key) at that entry; what was added before it
// stays, and PropsString holds the new string.
//
// A CParse is built once per public call and read-only afterwards. Destroying one unloads and
// releases the message loader of its thread (context/message_loader.h), so a loader lives for
// about one call.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace opvgl {

class CParse {
 public:
  CParse() = default;
  ~CParse();
  CParse(const CParse&) = delete;
  CParse& operator=(const CParse&) = delete;

  // Stores sToParse in PropsString and replaces the property table with the parsed entries.
  // Returns True whenever it returns; raises 457 on a duplicate key.
  bool ParseString(const std::string& sToParse);

  // The value under sPropName (letter case ignored), or "" when absent. Never raises.
  std::string GetProperty(const std::string& sPropName) const;

  // The string as last passed to ParseString, unchanged.
  const std::string& PropsString() const { return props_string_; }

  // "UserID" as a 32-bit integer; raises 13 (type mismatch) when absent, empty or not numeric,
  // 6 when out of range.
  int32_t UserID() const;
  std::string UserName() const { return GetProperty("UserName"); }
  std::string ConDBMSVersion() const { return GetProperty("DBMS Version"); }
  std::string ConStr() const { return GetProperty("ConnectString"); }
  std::string ConDBMSName() const { return GetProperty("DBMS Name"); }
  std::string SUBID() const { return GetProperty("SubID"); }
  std::string LanguageID() const { return GetProperty("LANGUAGE"); }
  // True when "AcctType" in upper case is "GY".
  bool IsIndustry() const;

 private:
  struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  std::string props_string_;
  std::map<std::string, std::string, CaseInsensitiveLess> properties_;
};

// sProps with the entry sKey (letter case ignored) set to sValue: the first such entry takes
// the value in its place, later ones are left out, and without one the entry is added at the
// end. The other entries keep their keys, values and braces as CParse reads them. sValue must
// be a plain entry value (IsPlainEntryValue); the caller checks.
std::string WithProperty(const std::string& sProps, const std::string& sKey, const std::string& sValue);

// True when sValue can be written plainly as the value of one entry of a property string or an
// ADO connection string and reads back as itself: it holds none of ";", "=", "{" and "}", and
// does not begin (after blanks) with a quote, which would open a quoted value in a connection
// string. Names that outside callers give (servers, databases) are checked with it before they
// go into such a string, so that they can never end their entry, add one or replace one.
bool IsPlainEntryValue(const std::string& sValue);

}  // namespace opvgl
