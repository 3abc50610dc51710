// Source ids and row versions as the import sees them.
//
// GetTimeString turns the 8-byte row version of a source row into its watermark text: "0x"
// followed by two upper-case hexadecimal digits per byte, in stored order (18 characters). All
// such texts have one length, so comparing them as texts orders them as the row versions.
// Another length raises &H80044047, "OPVGLImport.ImportData.GetTimeString", "Invalid TimeStamp.".
//
// QuoteSQL doubles every apostrophe, so that the text can stand between apostrophes in a built
// statement; nothing else changes.
//
// ImportData::GetNativeID (declared in import_data.h, defined in native_id.cpp) maps a source id
// of a base item to its GL item id (t_Item.FItemID, found by FExternID and, for a non-zero data
// type, the data type's item class). On the first miss in
// the life of the ImportData object it imports the missing data type (for data type 0 the six
// base data types 4, 51, 53, 54, 55, 56 in this order) with nested Import calls on the same
// object and looks again; any later miss, and a miss after that import, raises &H80044047,
// "OPVGLImport.ImportData.GetNativeID", "FExternID = <id>: FItemClassID = <class>". Errors of
// the nested imports pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace opvgl {

std::string GetTimeString(const std::vector<uint8_t>& bytes);
std::string QuoteSQL(const std::string& sText);

// The item class that GetNativeID searches for a data type (0 = any class).
int32_t ItemClassOfDataType(int32_t iDataType);

}  // namespace opvgl
