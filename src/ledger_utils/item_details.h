// Read-side lookups of item details: the items of one item combination (t_ItemDetailV) with
// their display texts, and the item classes that combinations use.
//
// An item detail (FDetailID) combines one item per item class. A result row becomes a row
// dictionary: a KeyedDictionary with one entry per column, keyed by the column name. Routines
// run on the connection they are given, or on a new connection of the data source, and never
// begin, commit or roll back a transaction. None handles database errors: they reach the
// caller unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "context/data_source.h"
#include "interfaces/ado.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl {

// The column of t_ItemClass that holds a class name in a language: sBaseName itself for the
// language "chs" (any letter case), else the trimmed base name, "_" and the language id
// (FName_ENG for ENG). A language id that is not made of letters, digits and "_" raises
// 0x80044047 (source "OPVGL.Globals.ClassNameColumn"): it would become part of a statement.
std::string ClassNameColumn(const std::string& sBaseName, const std::string& sLanguageID);

// The items of the detail as a list of row dictionaries (FItemID, FItemNumber, FItemName,
// FItemClassID, FItemClassNumber, FItemClassName), in the order of the class numbers; the
// class name is taken in the language of the data source's property string. An item missing
// from t_Item still gives a row, with empty number and name. The first row dictionary also
// holds "GetDetailIDItemStr": the items' texts ("[number]" when the profile value
// "LdgViewItemNumber" reads as a number other than 0, then the name) joined by "/", stored only
// when that text has more than one character. A detail id <= 0 gives an empty list without a
// database access. pConnection may be null: a new connection of the data source is used then.
ItemListPtr GetDetailItems(const CDataSource& oDataSource, const ado::ConnectionPtr& pConnection,
                           int32_t lDetailID);

// The texts "item name[class name]" of the detail's items, in class id order, joined by "/";
// "" when the detail has no items. sSuffix selects the class name column (FName + sSuffix, ""
// for the base column); a suffix other than "" or "_" followed by letters and digits raises
// 0x80044047 (source "OPVGL.Globals.GetDetailItemNames").
std::string GetDetailItemNames(const ado::ConnectionPtr& pConnection, int32_t lDetailID,
                               const std::string& sSuffix);

// An open recordset of FItemClassID: every item class that some item detail uses together
// with one of the listed classes (the listed ones included), ascending. sItemClassList is a
// comma-separated list of class ids; a list holding anything but integers raises 0x80044047
// (source "OPVGL.Globals.GetLinkedItemClasses").
ado::RecordsetPtr GetLinkedItemClasses(const CDataSource& oDataSource,
                                       const std::string& sItemClassList);

// An open recordset of the distinct FItemClassID (other than 0) of the item details, joined
// to the accounts that carry them. sFilter is a SQL condition over the aliases v
// (t_itemdetailv) and a (T_Account) that the caller builds and answers for: it is appended
// unchanged after " And " unless it is blank.
ado::RecordsetPtr OpenAccountItemClasses(const CDataSource& oDataSource, const std::string& sFilter);

// Nothing (nullptr) when OpenAccountItemClasses(sFilter) gives no rows; otherwise a dictionary
// with "AccessTable", a new global temporary table name ("##tmp_Access" and a unique part),
// and "ItemClass", an item list of the class ids (32-bit integers) in row order. sFilter is a
// SQL fragment as for OpenAccountItemClasses.
KeyedDictionaryPtr GetItemClassAccessTable(const CDataSource& oDataSource, const std::string& sFilter);

}  // namespace opvgl
