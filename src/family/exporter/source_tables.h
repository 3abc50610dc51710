// The tables of the source database (schema/source.sql) that the export stand-in reads, by
// data type.
//
// Base data (1 to 4, 51 to 56) comes from one table, ordered by its key. Documents (101, 111,
// 112, 121, 122) come from a header table keyed by FInterID and a line table keyed by
// (FInterID, FEntryID). Every table has the rowversion column FOperDate.
#pragma once

#include <cstdint>

namespace family {

struct SourceTable {
  int32_t lDataType;
  const char* sHeader;  // the table of base data, or the documents' header table
  const char* sKey;     // order of the base data rows (documents: FInterID)
  const char* sLines;   // the documents' line table; nullptr for base data
};

// The table(s) of a data type, or nullptr when the source has none for it.
const SourceTable* FindSourceTable(int32_t lDataType);

// The data type of vouchers, whose GL ids are kept in kVoucherLinkTable.
inline constexpr int32_t kVoucherDataType = 101;
inline constexpr const char* kVoucherLinkTable = "ps_VoucherGLLink";

}  // namespace family
