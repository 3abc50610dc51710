// Object-in-use batch check (see object_in_use.h).
#include "ledger_utils/object_in_use.h"

#include <optional>

#include "common/sql_text.h"
#include "ledger_utils/item_details.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "services/messages.h"
#include "services/utility/text_builder.h"

namespace opvgl {
namespace {

// The error source for everything the batch check raises again.
constexpr const char* kBatchSource = "OPVGLItem.Globals.ObjectInUsedBatch";
constexpr const char* kCrLf = "\r\n";
// A statement text is sent once it grows beyond this many characters.
constexpr size_t kFlushLength = 2000;
// The text builder of the bill field statements is sent once it reaches this many characters.
constexpr int32_t kBillFlushLength = 6001;

// Without a parse object the language is empty, and texts and columns use their base form.
std::string LanguageOf(const CDataSource& oDataSource) {
  return oDataSource.ParseObject() ? oDataSource.ParseObject()->LanguageID() : "";
}

// The language column of a base name; bSuffix gives "<base>_CHS" for Simplified Chinese too.
std::string LanguageColumn(const std::string& sBaseName, const std::string& sLanguage, bool bSuffix) {
  const std::string sColumn = ClassNameColumn(sBaseName, sLanguage);
  // The "_CHS" form is produced only when ClassNameColumn returns the base name unchanged; for
  // example, "FName" becomes "FName_CHS".
  return bSuffix && sColumn == sBaseName ? sBaseName + "_CHS" : sColumn;
}

// The object table of an object type, for the usage catalog; nullopt when it has none.
std::optional<std::string> ObjectTable(int32_t lObjectType) {
  // Object types without a table give no usage catalog. MarkPlaces then returns False at once for
  // a null recordset.
  switch (lObjectType) {
    case kObjectAccount: return "t_Account";
    case kObjectCurrency: return "t_Currency";
    case kObjectItemClass: return "t_ItemClass";
    case kObjectItem: return "t_Item";
    case kObjectVoucherGroup: return "t_VoucherGroup";
    case kObjectMeasureUnit: return "t_MeasureUnit";
    case kObjectSettle: return "t_Settle";
    case kObjectSubMessage: return "t_SubMessage";
    case kObjectStockPlace: return "t_StockPlace";
    default: return std::nullopt;
  }
}

// A null recordset, a closed one (a statement that returned no rows set) and an empty one all
// count as having no row.
bool HasRow(const ado::RecordsetPtr& pRows) {
  return pRows && pRows->State() == ado::adStateOpen && !pRows->Eof();
}

// The usage table of one call on its connection, and the batched statement text.
class UsageTable {
 public:
  // ids_ counts every id passed, including duplicates. Each id is inserted as its own row, so a
  // full count of marked rows equals ids_ only when every row is marked.
  UsageTable(ado::ConnectionPtr pConnection, size_t nIDs)
      : connection_(std::move(pConnection)), ids_(static_cast<int32_t>(nIDs)) {}

  void Execute(const std::string& sText) const {
    // Empty text is skipped, so the final send after a loop that has just flushed runs nothing.
    if (!sText.empty()) connection_->Execute(sText);
  }
  ado::RecordsetPtr Open(const std::string& sText) const { return connection_->Execute(sText); }

  // Whether every id of the batch is marked used.
  bool AllUsed() const {
    ado::RecordsetPtr pCount = connection_->Execute("select count(1) from #ObjectItemID where FUsedFlag=1");
    return pCount->Value(0).ToLong() == ids_;
  }

  // Appends one marking statement per catalog row (FColumn, FTable, FDescription), sending the
  // text whenever it has grown beyond the flush length. Returns True when all ids are used.
  bool MarkPlaces(const ado::RecordsetPtr& pCatalog, const std::string& sBeforeColumn) const {
    // A null catalog (an object type without a table) ends here with False.
    if (!HasRow(pCatalog)) return false;
    std::string sText;
    for (; !pCatalog->Eof(); pCatalog->MoveNext()) {
      // The flush check runs before each append. True therefore comes only from a count taken
      // between flushes; the text sent after the loop is not followed by a count.
      if (sText.size() > kFlushLength) {
        Execute(sText);
        sText.clear();
        if (AllUsed()) return true;
      }
      // With sBeforeColumn " WHERE t1.ItemID=", a row (FBar, t_Foo, D) becomes "UPDATE
      // #ObjectItemID ... FROM #ObjectItemID t1,t_Foo WHERE t1.ItemID=FBar AND FUsedFlag <> 1".
      // Only the description is quoted; the table and column names go in as the catalog holds
      // them. The FUsedFlag test keeps the first description found.
      sText += " UPDATE #ObjectItemID SET FUsedFlag = 1,FDescription='" +
               QuoteSQL(pCatalog->Value("FDescription").ToString()) + "' FROM #ObjectItemID t1," +
               pCatalog->Value("FTable").ToString() + sBeforeColumn +
               pCatalog->Value("FColumn").ToString() + " AND FUsedFlag <> 1" + kCrLf;
    }
    Execute(sText);
    return false;
  }

  // Errors are swallowed because this also runs in the error path, where a second raise would
  // replace the original error.
  void Drop() const noexcept {
    try {
      connection_->Execute("Drop table #ObjectItemID");
    } catch (const automation::Error&) {
    }
  }

 private:
  ado::ConnectionPtr connection_;
  int32_t ids_;
};

std::string IndustrialBillStatement(const std::string& sLanguage) {
  const std::string sUpdate = std::string("    UPDATE TT1 SET TT1.FUsedFlag=1 ,TT1.FDescription=TT2.FDescription") +
                              kCrLf + "    FROM #ObjectItemID TT1" + kCrLf + "    Inner Join" + kCrLf;
  const std::string sEnd = std::string("    ) TT2 ON TT1.ItemID=TT2.FItemID") + kCrLf + "End" + kCrLf;
  // Each block runs only when its table exists, so the text is valid on databases that lack either
  // table. The first block uses the "_CHS" name form and the second does not.
  return std::string("IF OBJECTPROPERTY (OBJECT_ID('icClassTableInfo'),'ISTABLE') = 1") + kCrLf + "BEGIN" +
         kCrLf + sUpdate + "    (" + kCrLf + "    SELECT  T1.FLookupClassID AS FItemID,MIN(T2." +
         LanguageColumn("FName", sLanguage, true) + ") AS FDescription" + kCrLf +
         "    FROM icClassTableInfo T1" + kCrLf +
         "    INNER JOIN icClassType T2 ON T1.FClassTypeID=T2.FID AND T1.FLookupClassID<>0" + kCrLf +
         "                                 AND T1.FSourceType=1 and T1.FCtlType=1 AND T1.FKeyWord=''" + kCrLf +
         "    INNER JOIN #ObjectItemID T3 ON T1.FLookUpClassID=T3.ItemID AND T3.FUsedFlag<>1" + kCrLf +
         "    GROUP BY T1.FLookupClassID" + kCrLf + sEnd + kCrLf +
         "IF OBJECTPROPERTY (OBJECT_ID('icTemplate'),'ISTABLE') = 1" + kCrLf + "BEGIN" + kCrLf + sUpdate +
         "    (" + kCrLf + "    SELECT T1.FLookupCls AS FItemID,Min(T2." +
         LanguageColumn("FName", sLanguage, false) + ") AS FDescription" + kCrLf + "    FROM icTemplate T1" +
         kCrLf + "    INNER JOIN icTransactionType T2 ON T1.FID=T2.FTemplateID AND T1.FLookupCls NOT IN(0,-1)" +
         kCrLf + "    INNER JOIN #ObjectItemID T3 ON T1.FLookupCls=T3.ItemID AND T3.FUsedFlag<>1" + kCrLf +
         "    GROUP BY T1.FLookupCls" + kCrLf + sEnd + kCrLf;
}

// The marking statement of one bill field catalog row.
std::string BillFieldStatement(const ado::RecordsetPtr& pRow) {
  // The columns come from GetBillFieldCatalog, whose b.<name> column is aliased to FDescription.
  const std::string sTable = pRow->Value("ftablename").ToString();
  const std::string sParentTable = pRow->Value("fptablename").ToString();
  const std::string sClassKey = pRow->Value("fclasstypekey").ToString();
  const std::string sID = pRow->Value("fid").ToString();
  std::string sText = "UPDATE a SET a.FUsedFlag = 1,a.FDescription='" +
                      QuoteSQL(pRow->Value("FDescription").ToString()) + "'" +
                      " FROM #ObjectItemID a inner join " + sTable + " b on a.FUsedFlag <> 1 and a.ItemID=b." +
                      pRow->Value("ffieldname").ToString();
  // When the field's table is the class type's own table, the class key is tested on b directly.
  // Otherwise the parent table is joined on the shared primary key and the class key is tested
  // there.
  if (sParentTable == sTable) return sText + " and b." + sClassKey + "=" + sID;
  const std::string sKey = pRow->Value("fprimarykey").ToString();
  return sText + " inner join " + sParentTable + " c on b." + sKey + "=c." + sKey + " and c." + sClassKey +
         "=" + sID;
}

// Marks the ids used by bill fields; errors end the step silently. Returns True when all ids
// are used.
bool MarkBillFields(const CDataSource& oDataSource, const UsageTable& oTable, int32_t lObjectType,
                    int32_t lClass) {
  // Any automation error, including one from a bill field statement, ends this step with False, so
  // the registered list is still tried.
  try {
    ado::RecordsetPtr pCatalog = GetBillFieldCatalog(oDataSource, lObjectType, lClass);
    if (!HasRow(pCatalog)) return false;
    TextBuilder oText;
    for (; !pCatalog->Eof(); pCatalog->MoveNext()) {
      // TextBuilder is replaced by a new instance after each send rather than cleared.
      if (oText.Length() >= kBillFlushLength) {
        oTable.Execute(oText.Text());
        oText = TextBuilder();
        if (oTable.AllUsed()) return true;
      }
      oText.Append(BillFieldStatement(pCatalog));
      oText.Append(kCrLf);
    }
    oTable.Execute(oText.Text());
    // Unlike MarkPlaces, this step counts after its final send.
    return oTable.AllUsed();
  } catch (const automation::Error&) {
    return false;
  }
}

// The class value of the batch: its first object's item class (items), message type (sub
// messages), or 0; raises 0x80044041 when an item class, item or sub message batch names no
// existing object.
int32_t ClassOfBatch(const UsageTable& oTable, const CDataSource& oDataSource, int32_t lObjectType,
                     int32_t lFirstID) {
  std::string sLookup;
  if (lObjectType == kObjectItemClass) {
    sLookup = "select FItemClassID from t_ItemClass where FItemClassID=" + std::to_string(lFirstID);
  } else if (lObjectType == kObjectItem) {
    // For items and sub messages the lookup joins every batch row, but only the first row returned
    // is used; the query has no ORDER BY.
    sLookup = "select FItemClassID from t_Item t1,#ObjectItemID t2 where t1.FItemID=t2.ItemID";
  } else if (lObjectType == kObjectSubMessage) {
    sLookup = "select FTypeID from t_SubMessage t1,#ObjectItemID t2 where t1.FInterID=t2.ItemID";
  } else {
    return 0;
  }
  ado::RecordsetPtr pRows = oTable.Open(sLookup);
  if (!HasRow(pRows)) {
    automation::Raise(kErrDataNotExist, kBatchSource,
                      TranslateText("当前数据不存在。", LanguageOf(oDataSource)));
  }
  // For an item class batch the lookup only confirms that the first id exists. The class value
  // stays 0.
  return lObjectType == kObjectItemClass ? 0 : pRows->Value(0).ToLong();
}

// The empty result has the same columns as #ObjectItemID, so callers read the same fields whether
// or not any row was found.
ado::RecordsetPtr EmptyResult() {
  ado::RecordsetPtr pRows = ado::Recordset::Create();
  pRows->AppendField("ItemID", ado::adInteger);
  pRows->AppendField("FUsedFlag", ado::adInteger);
  pRows->AppendField("FDescription", ado::adVarChar, 400);
  pRows->Open();
  return pRows;
}

void RaiseEmptyBatch(const CDataSource& oDataSource, const char* sSource) {
  automation::Raise(kErrInvalidData, sSource, TranslateText("没有要检查的对象。", LanguageOf(oDataSource)));
}

}  // namespace

ado::RecordsetPtr ObjectInUsedBatch(const CDataSource& oDataSource, int32_t lObjectType,
                                    const std::vector<int32_t>& lIDs, int16_t iUpdate) {
  // An empty batch is raised before the connection is touched.
  if (lIDs.empty()) RaiseEmptyBatch(oDataSource, kBatchSource);
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  UsageTable oTable(pConnection, lIDs.size());
  // bCreated lets the error path drop the table only when this call created it.
  bool bCreated = false;
  try {
    oTable.Execute("Create table #ObjectItemID(ItemID INT NOT NULL,FUsedFlag INT DEFAULT(2),FDescription VARCHAR(400) NULL)");
    bCreated = true;
    std::string sText;
    // An insert of id 1001 is 47 characters long. After the 43rd such insert the text reaches 2021
    // characters, which is beyond 2000, and it is sent.
    for (int32_t lID : lIDs) {
      sText += "INSERT INTO #ObjectItemID (ItemID) VALUES(" + std::to_string(lID) + ")";
      if (sText.size() > kFlushLength) {
        oTable.Execute(sText);
        sText.clear();
      }
    }
    oTable.Execute(sText);

    // The class lookup must follow the inserts, because the item and sub message lookups join the
    // filled table.
    const int32_t lClass = ClassOfBatch(oTable, oDataSource, lObjectType, lIDs.front());
    // The steps run in a fixed order: usage catalog, industrial bill tables, bill fields,
    // registered list. Each later step runs only while some id is unmarked, and every statement
    // skips rows already marked, so the earliest description wins.
    bool bAllUsed = oTable.MarkPlaces(GetUsageCatalog(oDataSource, lObjectType, lClass), "  WHERE t1.ItemID=");
    if (!bAllUsed && lObjectType == kObjectItemClass &&
        HasRow(oTable.Open("select 1 from sysobjects where name = 'icclasstype' and type = 'U'"))) {
      oTable.Execute(IndustrialBillStatement(LanguageOf(oDataSource)));
      bAllUsed = oTable.AllUsed();
    }
    // Bill fields are checked only for a class of 1 or more, so item class batches (class 0) and
    // types without a class skip this step.
    if (!bAllUsed && lClass >= 1) bAllUsed = MarkBillFields(oDataSource, oTable, lObjectType, lClass);
    if (!bAllUsed) {
      // Sub messages match registered rows of class 0. Other types match their own class. Rows
      // with -1 apply to every class.
      const int32_t lRegisteredClass = lObjectType == kObjectSubMessage ? 0 : lClass;
      oTable.MarkPlaces(oTable.Open("select FTable,FColumn," +
                                    LanguageColumn("FDescription", LanguageOf(oDataSource), false) +
                                    " as FDescription from t_BASE_ObjectInUsed where FObjectType=" +
                                    std::to_string(lObjectType) + " and (isnull(FItemClassID,0)=" +
                                    std::to_string(lRegisteredClass) + " or isnull(FItemClassID,0) = -1)"),
                        " WHERE t1.ItemID=");
    }
    ado::RecordsetPtr pResult;
    // For items with iUpdate set, every row's flag is written to t_Item.FUseSign, including the
    // default 2 of unused ids. In that case no recordset is returned.
    if (lObjectType == kObjectItem && iUpdate != 0) {
      oTable.Execute("Update t_Item set FUseSign=t2.FUsedFlag from t_Item t1,#ObjectItemID t2 where t1.FItemID=t2.ItemID");
    } else {
      pResult = oTable.Open("select * from #ObjectItemID where FUsedFlag=1");
    }
    oTable.Drop();
    return pResult;
  } catch (const automation::Error& e) {
    // The table would stay on the connection and make the next check on it fail.
    if (bCreated) oTable.Drop();
    // The error is raised again with its number and description under the batch source.
    automation::Raise(e.Number(), kBatchSource, e.Description());
  }
}

bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType, int32_t lID,
                       ado::RecordsetPtr& pResult, int16_t iUpdate) {
  pResult = ObjectInUsedBatch(oDataSource, lObjectType, {lID}, iUpdate);
  // In update mode the result is null, so the answer is False and the caller gets an empty
  // recordset.
  const bool bUsed = HasRow(pResult);
  if (!pResult) pResult = EmptyResult();
  return bUsed;
}

bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType,
                       const std::vector<int32_t>& lIDs, ado::RecordsetPtr& pResult, int16_t iUpdate) {
  if (lIDs.empty()) RaiseEmptyBatch(oDataSource, "OPVGLItem.Globals.CheckObjectsInUse");
  pResult = ObjectInUsedBatch(oDataSource, lObjectType, lIDs, iUpdate);
  // The batch form returns False whatever the check found. The used ids are read from pResult.
  if (!pResult) pResult = EmptyResult();
  return false;
}

bool CheckObjectsInUse(const CDataSource& oDataSource, int32_t lObjectType, const IIDMap& oIDs,
                       ado::RecordsetPtr& pResult, int16_t iUpdate) {
  std::vector<int32_t> lIDs;
  // IIDMap positions run from 1 to Count.
  for (int32_t lPosition = 1; lPosition <= oIDs.Count(); ++lPosition) lIDs.push_back(oIDs.IDs(lPosition));
  return CheckObjectsInUse(oDataSource, lObjectType, lIDs, pResult, iUpdate);
}

ado::RecordsetPtr GetUsageCatalog(const CDataSource& oDataSource, int32_t lObjectType, int32_t lClass) {
  const std::optional<std::string> sObjectTable = ObjectTable(lObjectType);
  if (!sObjectTable) return nullptr;
  const std::string sLanguage = LanguageOf(oDataSource);
  // The translated word is quoted because it goes inside a string literal of the query.
  const std::string sWord = QuoteSQL(TranslateText("核算项目", sLanguage));
  const std::string sName = LanguageColumn("FName", sLanguage, false);
  const std::string sClass = std::to_string(lClass);
  const std::string sHead = "select t1.FSQLColumnName as FColumn,t2.FSQLTableName as FTable,'" + sWord +
                            "_'+ t2." + sName +
                            " as FDescription from t_ItemPropDesc t1,t_ItemClass t2,sysobjects t3 ";
  std::string sQuery;
  if (lObjectType == kObjectItem || lObjectType == kObjectSubMessage) {
    sQuery = sHead + "where t1.FItemClassID = t2.FItemClassID And t2.FSQLTableName=t3.name And t1.FSearch =" + sClass;
    // For items of class 5, the union adds the property columns whose source table is vwKeepStock
    // or vwAssigneeStock, whatever their FSearch.
    if (lObjectType == kObjectItem && lClass == 5) {
      sQuery += " Union select t1.FSQLColumnName as FColumn,t2.FSQLTableName as FTable,'" + sWord + "_'+ t2." +
                sName +
                " as FDescription from t_ItemPropDesc t1,t_ItemClass t2,sysobjects t3  where t1.FItemClassID = "
                "t2.FItemClassID And t2.FSQLTableName=t3.name And (t1.FSrcTable='vwKeepStock' or t1.FSrcTable = "
                "'vwAssigneeStock')";
    }
  } else if (lObjectType == kObjectItemClass) {
    // The single row names t_ItemPropDesc.FSearch as the column. MarkPlaces then marks every item
    // class id that appears in any FSearch value.
    sQuery = "SELECT top 1 'FSearch' as FColumn,'t_ItemPropDesc' as FTable,'" + sWord + "_'+ t2." + sName +
             " as FDescription FROM t_ItemPropDesc t1,t_ItemClass t2,sysobjects t3 WHERE t1.FSrcTable = 't_Item' "
             "AND t2.FSQLTableName=t3.name And t1.FItemClassID=t2.FItemClassID AND t1.FSearch=" + sClass;
  } else {
    // Other types take the property columns whose source table is the object's own table.
    sQuery = sHead + "where t1.FItemClassID = t2.FItemClassID And t2.FSQLTableName=t3.name And t1.FSrcTable ='" +
             *sObjectTable + "'";
  }
  return oDataSource.Connection()->Execute(sQuery);
}

// Errors give a null catalog, which MarkBillFields treats as having no rows.
ado::RecordsetPtr GetBillFieldCatalog(const CDataSource& oDataSource, int32_t lObjectType, int32_t lClass) {
  try {
    const std::string sClass = std::to_string(lClass);
    // Joins c and d are identical. Each requires the field's table to exist as a user table or
    // view.
    const std::string sTables =
        std::string(" as FDescription,b.fprimarykey,b.fclasstypekey,b.ftablename as fptablename") + kCrLf +
        " from icclasstableinfo a " + kCrLf + " inner join icclasstype b on a.fclasstypeid=b.fid " + kCrLf +
        " inner join (select name as fname from sysobjects where xtype='u' or xtype='v') c on a.ftablename=c.fname " +
        kCrLf +
        " inner join (select name as fname from sysobjects where xtype='u' or xtype='v') d on a.ftablename=d.fname " +
        kCrLf;
    const std::string sName = LanguageColumn("fname", LanguageOf(oDataSource), true);
    std::string sQuery;
    // For items, rows with source type 7 also count, whatever their lookup class.
    if (lObjectType == kObjectItem) {
      sQuery = "select distinct a.fclasstypeid as fid,a.ftablename,a.ffieldname,b." + sName + kCrLf + sTables +
               " where ((a.flookupclassid=" + sClass + " and a.fsourcetype=1 and a.fctltype=1 and a.fkeyword='') " +
               kCrLf + " or (a.fsourcetype=7 and a.fctltype=1 and a.fkeyword='')) " + kCrLf +
               " and fbilltypeid in (1,3) and ((fclasstypeid>0 and fclasstypeid<3000000) or fclasstypeid>=200000000 ) ";
    } else {
      sQuery = "select distinct a.fclasstypeid as fid, a.ftablename,a.ffieldname,b." + sName + kCrLf + sTables +
               " where (a.flookupclassid=" + sClass + " and a.fsourcetype=1 and a.fctltype=1 and a.fkeyword='') " +
               kCrLf +
               " and fbilltypeid in (1,3) and ((fclasstypeid>0 and fclasstypeid<3000000) or fclasstypeid>=200000000)";
    }
    return oDataSource.Connection()->Execute(sQuery);
  } catch (const automation::Error&) {
    return nullptr;
  }
}

}  // namespace opvgl
