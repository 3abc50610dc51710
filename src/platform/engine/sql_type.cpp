#include "platform/engine/sql_type.h"

#include <charconv>

#include "platform/engine/tokenizer.h"

namespace engine {

bool SqlType::IsText() const {
  switch (base) {
    case BaseType::Char: case BaseType::VarChar: case BaseType::NChar: case BaseType::NVarChar:
    case BaseType::Text: case BaseType::NText: case BaseType::UniqueIdentifier:
      return true;
    default:
      return false;
  }
}

bool SqlType::IsBinary() const {
  return base == BaseType::Binary || base == BaseType::VarBinary || base == BaseType::Image ||
         base == BaseType::RowVersion;
}

bool SqlType::IsInteger() const {
  return base == BaseType::Bit || base == BaseType::TinyInt || base == BaseType::SmallInt ||
         base == BaseType::Int || base == BaseType::BigInt;
}

bool SqlType::IsExactNumeric() const {
  return base == BaseType::Decimal || base == BaseType::Money || base == BaseType::SmallMoney;
}

bool SqlType::IsDateTime() const {
  return base == BaseType::DateTime || base == BaseType::SmallDateTime || base == BaseType::Date;
}

bool SqlType::IsNumber() const {
  return IsInteger() || IsExactNumeric() || base == BaseType::Float || base == BaseType::Real;
}

std::string SqlType::ToString() const {
  auto withLength = [&](const char* name) {
    if (length == -1) return std::string(name) + "(max)";
    if (length > 0) return std::string(name) + "(" + std::to_string(length) + ")";
    return std::string(name);
  };
  switch (base) {
    case BaseType::Unknown: return "";
    case BaseType::Bit: return "bit";
    case BaseType::TinyInt: return "tinyint";
    case BaseType::SmallInt: return "smallint";
    case BaseType::Int: return "int";
    case BaseType::BigInt: return "bigint";
    case BaseType::Decimal:
      return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case BaseType::Money: return "money";
    case BaseType::SmallMoney: return "smallmoney";
    case BaseType::Float: return "float";
    case BaseType::Real: return "real";
    case BaseType::Char: return withLength("char");
    case BaseType::VarChar: return withLength("varchar");
    case BaseType::NChar: return withLength("nchar");
    case BaseType::NVarChar: return withLength("nvarchar");
    case BaseType::Text: return "text";
    case BaseType::NText: return "ntext";
    case BaseType::DateTime: return "datetime";
    case BaseType::SmallDateTime: return "smalldatetime";
    case BaseType::Date: return "date";
    case BaseType::Binary: return withLength("binary");
    case BaseType::VarBinary: return withLength("varbinary");
    case BaseType::Image: return "image";
    case BaseType::RowVersion: return "timestamp";
    case BaseType::UniqueIdentifier: return "uniqueidentifier";
  }
  return "";
}

int32_t SqlType::AdoType() const {
  switch (base) {
    case BaseType::Unknown: return 12;          // adVariant
    case BaseType::Bit: return 11;              // adBoolean
    case BaseType::TinyInt: return 17;          // adUnsignedTinyInt
    case BaseType::SmallInt: return 2;          // adSmallInt
    case BaseType::Int: return 3;               // adInteger
    case BaseType::BigInt: return 20;           // adBigInt
    case BaseType::Decimal: return 131;         // adNumeric
    case BaseType::Money: case BaseType::SmallMoney: return 6;  // adCurrency
    case BaseType::Float: return 5;             // adDouble
    case BaseType::Real: return 4;              // adSingle
    case BaseType::Char: return 129;            // adChar
    case BaseType::VarChar: return 200;         // adVarChar
    case BaseType::NChar: return 130;           // adWChar
    case BaseType::NVarChar: return 202;        // adVarWChar
    case BaseType::Text: return 201;            // adLongVarChar
    case BaseType::NText: return 203;           // adLongVarWChar
    case BaseType::DateTime: case BaseType::SmallDateTime: case BaseType::Date: return 135;  // adDBTimeStamp
    case BaseType::Binary: case BaseType::RowVersion: return 128;  // adBinary
    case BaseType::VarBinary: return 204;       // adVarBinary
    case BaseType::Image: return 205;           // adLongVarBinary
    case BaseType::UniqueIdentifier: return 72; // adGUID
  }
  return 12;
}

int32_t SqlType::DefinedSize() const {
  if (base == BaseType::RowVersion) return 8;
  if (IsText() || IsBinary()) {
    if (base == BaseType::Text || base == BaseType::NText || base == BaseType::Image || length < 0) {
      return 2147483647;
    }
    if (base == BaseType::UniqueIdentifier) return 16;
    return length > 0 ? length : 1;
  }
  return 0;
}

SqlType ParseTypeName(std::string_view name, int32_t arg1, int32_t arg2, bool hasArg1, bool hasArg2) {
  struct Entry { const char* name; BaseType base; };
  static constexpr Entry kNames[] = {
      {"BIT", BaseType::Bit}, {"TINYINT", BaseType::TinyInt}, {"SMALLINT", BaseType::SmallInt},
      {"INT", BaseType::Int}, {"INTEGER", BaseType::Int}, {"BIGINT", BaseType::BigInt},
      {"DECIMAL", BaseType::Decimal}, {"NUMERIC", BaseType::Decimal}, {"DEC", BaseType::Decimal},
      {"MONEY", BaseType::Money}, {"SMALLMONEY", BaseType::SmallMoney},
      {"FLOAT", BaseType::Float}, {"REAL", BaseType::Real}, {"DOUBLE", BaseType::Float},
      {"CHAR", BaseType::Char}, {"CHARACTER", BaseType::Char}, {"VARCHAR", BaseType::VarChar},
      {"NCHAR", BaseType::NChar}, {"NVARCHAR", BaseType::NVarChar}, {"TEXT", BaseType::Text},
      {"NTEXT", BaseType::NText}, {"DATETIME", BaseType::DateTime},
      {"SMALLDATETIME", BaseType::SmallDateTime}, {"DATE", BaseType::Date},
      {"DATETIME2", BaseType::DateTime}, {"BINARY", BaseType::Binary},
      {"VARBINARY", BaseType::VarBinary}, {"IMAGE", BaseType::Image},
      {"TIMESTAMP", BaseType::RowVersion}, {"ROWVERSION", BaseType::RowVersion},
      {"UNIQUEIDENTIFIER", BaseType::UniqueIdentifier}, {"SYSNAME", BaseType::NVarChar},
  };
  SqlType type;
  for (const Entry& entry : kNames) {
    if (EqualsNoCase(name, entry.name)) {
      type.base = entry.base;
      break;
    }
  }
  if (EqualsNoCase(name, "SYSNAME")) {
    type.length = 128;
    return type;
  }
  switch (type.base) {
    case BaseType::Decimal:
      type.precision = hasArg1 ? arg1 : 18;
      type.scale = hasArg2 ? arg2 : 0;
      break;
    case BaseType::Money: case BaseType::SmallMoney:
      type.precision = type.base == BaseType::Money ? 19 : 10;
      type.scale = 4;
      break;
    case BaseType::Char: case BaseType::VarChar: case BaseType::NChar: case BaseType::NVarChar:
    case BaseType::Binary: case BaseType::VarBinary:
      type.length = hasArg1 ? arg1 : 1;
      break;
    case BaseType::Float:
      if (hasArg1 && arg1 <= 24) type.base = BaseType::Real;
      break;
    default:
      break;
  }
  return type;
}

SqlType ParseDeclaredType(std::string_view declared) {
  size_t open = declared.find('(');
  std::string_view name = declared.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  int32_t a1 = 0, a2 = 0;
  bool h1 = false, h2 = false;
  if (open != std::string_view::npos) {
    std::string_view args = declared.substr(open + 1);
    size_t close = args.find(')');
    if (close != std::string_view::npos) args = args.substr(0, close);
    size_t comma = args.find(',');
    std::string_view first = args.substr(0, comma);
    while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
    if (EqualsNoCase(first, "max")) {
      a1 = -1;
      h1 = true;
    } else {
      h1 = std::from_chars(first.data(), first.data() + first.size(), a1).ec == std::errc();
    }
    if (comma != std::string_view::npos) {
      std::string_view second = args.substr(comma + 1);
      while (!second.empty() && second.front() == ' ') second.remove_prefix(1);
      h2 = std::from_chars(second.data(), second.data() + second.size(), a2).ec == std::errc();
    }
  }
  return ParseTypeName(name, a1, a2, h1, h2);
}

}  // namespace engine
