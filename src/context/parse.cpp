// The property string grammar (see parse.h).
#include "context/parse.h"

#include <cctype>
#include <string_view>

#include "context/message_loader.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "platform/automation/variant.h"

namespace opvgl {
namespace {

// Blanks (spaces only) removed at both ends, without a copy.
std::string_view TrimBlanks(std::string_view sText) {
  size_t first = sText.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return sText.substr(first, sText.find_last_not_of(' ') - first + 1);
}

// Cuts sText at the first cSeparator: returns what stood before it and leaves in sText what
// stood behind it. Without a separator the whole text is the head and the rest becomes empty.
std::string_view CutAt(std::string_view& sText, char cSeparator) {
  size_t pos = sText.find(cSeparator);
  std::string_view sHead = sText.substr(0, pos);
  sText = pos == std::string_view::npos ? std::string_view() : sText.substr(pos + 1);
  return sHead;
}

// Cuts the next entry off sRest (a view into the caller's string): its key and value, both
// trimmed, and whether the value was braced. False when the key is empty, which ends the string.
bool NextEntry(std::string_view& sRest, std::string& sKey, std::string& sValue, bool& bBraced) {
  sKey = TrimBlanks(CutAt(sRest, '='));
  sRest = TrimBlanks(sRest);
  bBraced = !sRest.empty() && sRest.front() == '{';
  std::string_view sRaw;
  if (!bBraced) {
    sRaw = CutAt(sRest, ';');
  } else {
    sRest.remove_prefix(1);
    sRaw = CutAt(sRest, '}');
    CutAt(sRest, ';');
  }
  sValue = TrimBlanks(sRaw);
  return !sKey.empty();
}

}  // namespace

bool CParse::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

CParse::~CParse() { ReleaseThreadMessageLoader(); }

bool CParse::ParseString(const std::string& sToParse) {
  props_string_ = sToParse;
  properties_.clear();
  std::string_view sRest = props_string_;
  for (;;) {
    std::string sKey;
    std::string sValue;
    bool bBraced = false;
    if (!NextEntry(sRest, sKey, sValue, bBraced)) return true;
    if (properties_.count(sKey) != 0) {
      automation::RaiseRuntime(automation::kDuplicateKey);
    }
    properties_.emplace(std::move(sKey), std::move(sValue));
  }
}

std::string CParse::GetProperty(const std::string& sPropName) const {
  auto it = properties_.find(sPropName);
  return it == properties_.end() ? std::string() : it->second;
}

std::string WithProperty(const std::string& sProps, const std::string& sKey, const std::string& sValue) {
  std::string sOut;
  bool bReplaced = false;
  std::string_view sRest = sProps;
  std::string sEntryKey;
  std::string sEntryValue;
  bool bBraced = false;
  while (NextEntry(sRest, sEntryKey, sEntryValue, bBraced)) {
    const bool bMatch = automation::EqualsNoCase(sEntryKey, sKey);
    if (bMatch && bReplaced) continue;
    if (!sOut.empty()) sOut += ";";
    sOut += sEntryKey + "=" + (bMatch ? sValue : bBraced ? "{" + sEntryValue + "}" : sEntryValue);
    bReplaced = bReplaced || bMatch;
  }
  if (!bReplaced) sOut += (sOut.empty() ? "" : ";") + sKey + "=" + sValue;
  return sOut;
}

bool IsPlainEntryValue(const std::string& sValue) {
  if (sValue.find_first_of(";={}") != std::string::npos) return false;
  const std::string sTrimmed = automation::Trim(sValue);
  return sTrimmed.empty() || (sTrimmed.front() != '"' && sTrimmed.front() != '\'');
}

int32_t CParse::UserID() const { return automation::Variant(GetProperty("UserID")).ToLong(); }

bool CParse::IsIndustry() const {
  return automation::EqualsNoCase(GetProperty("AcctType"), "GY");
}

}  // namespace opvgl
