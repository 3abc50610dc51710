// Transact-SQL data types as the engine keeps them: the declared type of a column or of a CAST,
// its ADO type code and how values of it are stored in and read back from SQLite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class BaseType : uint8_t {
  Unknown,
  Bit, TinyInt, SmallInt, Int, BigInt,
  Decimal, Money, SmallMoney, Float, Real,
  Char, VarChar, NChar, NVarChar, Text, NText,
  DateTime, SmallDateTime, Date,
  Binary, VarBinary, Image, RowVersion, UniqueIdentifier,
};

struct SqlType {
  BaseType base = BaseType::Unknown;
  int32_t length = 0;     // characters or bytes; -1 for (max); 0 when not given
  int32_t precision = 0;  // decimal
  int32_t scale = 0;      // decimal, money (4)

  bool IsText() const;
  bool IsBinary() const;
  bool IsInteger() const;
  bool IsExactNumeric() const;  // decimal, money: rounded to `scale` on write
  bool IsDateTime() const;
  bool IsNumber() const;
  // The text used in SQLite column declarations and CAST targets of this engine, e.g.
  // "varchar(80)", "decimal(23,10)". SQLite derives the storage affinity from it, and the
  // engine reads it back to know the column's type.
  std::string ToString() const;
  // ADO type code (adInteger 3, adVarChar 200, ...) and defined size.
  int32_t AdoType() const;
  int32_t DefinedSize() const;
};

// Parses a type name with its arguments as written ("varchar", 80) or as declared
// ("varchar(80)"). Unknown names give BaseType::Unknown.
SqlType ParseTypeName(std::string_view name, int32_t arg1 = 0, int32_t arg2 = 0, bool hasArg1 = false,
                      bool hasArg2 = false);
SqlType ParseDeclaredType(std::string_view declared);

}  // namespace engine
