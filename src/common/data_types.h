// The data types of Import: their codes, names, watermark keys and the object types of the
// access check. One table, read by the import run and by glimport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace opvgl {

struct DataTypeInfo {
  int32_t lCode;
  const char* sName;          // e.g. "currencies"
  const char* sWatermarkKey;  // t_SystemProfile key (category "GL"), nullptr when none
  int32_t lObjectType;        // object type of the access check
  const char* sTarget;        // GL table(s) written, for display
};

// Every data type of Import, in dependency order (base data before what refers to it).
const std::vector<DataTypeInfo>& DataTypes();

// The entry of a code, or nullptr for a code outside the table.
const DataTypeInfo* FindDataType(int32_t lCode);

// The watermark key of a code, or "" when it has none (1 to 4 and codes outside the table).
std::string WatermarkKey(int32_t lCode);

}  // namespace opvgl
