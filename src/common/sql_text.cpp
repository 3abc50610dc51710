#include "common/sql_text.h"

#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl {

using automation::Currency;
using automation::Variant;
using automation::VarType;

namespace {
constexpr const char* kTimeStringSource = "OPVGLImport.ImportData.GetTimeString";
}  // namespace

std::string QuoteSQL(const std::string& sText) {
  std::string sQuoted;
  sQuoted.reserve(sText.size());
  for (char c : sText) {
    sQuoted += c;
    if (c == '\'') sQuoted += '\'';
  }
  return sQuoted;
}

std::string GetTimeString(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 8) {
    automation::Raise(kErrInvalidData, kTimeStringSource, "Invalid TimeStamp.");
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string sText = "0x";
  for (uint8_t b : bytes) {
    sText += kHex[b >> 4];
    sText += kHex[b & 0x0F];
  }
  return sText;
}

std::string IntegerText(int64_t lValue) { return std::to_string(lValue); }

std::string IdTextOr(const Variant& vValue, const std::string& sNullText) {
  if (vValue.IsNull()) return sNullText;
  return IntegerText(vValue.ToLong());
}

std::string CurrencyText(Currency cValue) { return cValue.ToString(); }

std::string DoubleText(double dValue) { return Variant(dValue).ToString(); }

std::string NumberText(const Variant& vValue) {
  switch (vValue.Type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Boolean:
      return IntegerText(vValue.ToLongLong());
    case VarType::Currency:
      return CurrencyText(vValue.ToCurrency());
    default:
      return DoubleText(vValue.ToDouble());
  }
}

}  // namespace opvgl
