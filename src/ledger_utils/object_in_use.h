// Whether ledger objects are still referenced anywhere in the database, for a batch of ids of
// one object type at once, before they are deleted.
//
// The places to look come from catalogs in the database, so other modules can register their
// references: t_ItemPropDesc (item class properties that point at an object table), the bill
// field tables of the industrial bill module (icClassTableInfo, icClassType) and the registered
// usages of t_BASE_ObjectInUsed. The ids go into the temporary usage table #ObjectItemID of one
// connection (ItemID, FUsedFlag 2 unused / 1 used, FDescription: where it is used) and are
// marked by set-based UPDATE statements sent in batched texts. Descriptions read from the
// catalogs go into the statements quoted. Routines never begin, commit or roll back a
// transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/data_source.h"
#include "interfaces/ado.h"

namespace opvgl {

// Object types of the check.
enum ObjectInUseType : int32_t {
  kObjectAccount = 0,
  kObjectCurrency = 1,
  kObjectItemClass = 2,
  kObjectItem = 3,
  kObjectVoucherGroup = 5,
  kObjectMeasureUnit = 7,
  kObjectSettle = 10,
  kObjectSubMessage = 600,
  kObjectStockPlace = 5000,
};

// An id collection of the family (members Count and IDs(position), positions 1 to Count).
class IIDMap {
 public:
  virtual ~IIDMap() = default;
  virtual int32_t Count() const = 0;
  virtual int32_t IDs(int32_t lPosition) const = 0;
};

// The used ids of the batch as a recordset (ItemID, FUsedFlag = 1, FDescription), or nullptr
// when lObjectType is 3 (items) and iUpdate is non-zero: then t_Item.FUseSign of every item of
// the batch becomes 1 (used) or 2 (unused) instead. Runs on one new connection of the data
// source. An id used in several places keeps the description of the first place that marked
// it. For object types 2, 3 and 600 the batch must name an existing object (for 3 and 600 the
// class of the first one found selects the bill field places); otherwise 0x80044041 with the
// translated "当前数据不存在。". An empty batch raises 0x80044047. Every error leaves with the
// source "OPVGLItem.Globals.ObjectInUsedBatch" and its number and description unchanged, and
// the usage table dropped; errors of the bill field places are ignored.
ado::RecordsetPtr ObjectInUsedBatch(const CDataSource& oDataSource, int32_t lObjectType,
                                    const std::vector<int32_t>& lIDs, int16_t iUpdate);

// One id: True when it is used. pResult receives the used ids (an open recordset, empty when
// none is used or when items were marked in t_Item by iUpdate). Errors as ObjectInUsedBatch.
bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType, int32_t lID,
                       ado::RecordsetPtr& pResult, int16_t iUpdate);
// A batch (an array, or the ids of an id collection): always False; the answer is pResult, as
// above. An empty batch raises 0x80044047 (source "OPVGLItem.Globals.CheckObjectsInUse").
bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType,
                       const std::vector<int32_t>& lIDs, ado::RecordsetPtr& pResult, int16_t iUpdate);
bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType, const IIDMap& oIDs,
                       ado::RecordsetPtr& pResult, int16_t iUpdate);

// The item property places of an object type (FColumn, FTable, FDescription "核算项目_" and the
// owning item class's name, in the language of the property string), or nullptr for an object
// type without an object table (types other than 0, 1, 2, 3, 5, 7, 10, 600, 5000). lClass is
// the item class (FSearch) for types 2, 3 and 600. Database errors pass unchanged.
ado::RecordsetPtr GetUsageCatalog(const CDataSource& oDataSource, int32_t lObjectType, int32_t lClass);

// The bill fields of the industrial bill module that look up item class lClass (fid,
// ftablename, ffieldname, FDescription, fprimarykey, fclasstypekey, fptablename); for items
// (type 3) also the fields of source type 7. Never raises: nullptr on any error.
ado::RecordsetPtr GetBillFieldCatalog(const CDataSource& oDataSource, int32_t lObjectType, int32_t lClass);

}  // namespace opvgl
