// Item writers (data types 51 suppliers, 53 materials, 54 customers, 55 employees, 56
// departments). Each source item becomes (or updates) a t_Item row of its class, found by class
// and external id; a row in the class table that t_ItemClass names; and, by data type, a company
// row (suppliers FRP 0, customers FRP 1) or an RP item row (materials). An existing item takes the
// source's name and number; its detail flag, level and parent stay as first written. The
// statements are built as text: names and numbers arrive already quoted (run.ItemName,
// run.ItemNumber), everything else is a number.
#include <cctype>

#include "common/sql_text.h"
#include "common/statement_builder.h"
#include "platform/automation/error.h"
#include "services/messages.h"
#include "writers/record_loop.h"

namespace opvgl {
namespace {

int32_t ItemClassOf(int32_t iDataType) {
  switch (iDataType) {
    case kSupplier: return 47;
    case kMaterial: return 48;
    case kCustomer: return 1;
    case kEmployee: return 3;
    default: return 2;  // kDepartment
  }
}

// The class table name comes from the GL's catalog and is put into statements as an
// identifier, so only a plain identifier is accepted.
void CheckTableName(const std::string& sTable) {
  bool bPlain = !sTable.empty() && (std::isalpha(static_cast<unsigned char>(sTable[0])) ||
                                     sTable[0] == '_');
  for (char c : sTable) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') bPlain = false;
  }
  if (!bPlain) {
    automation::Raise(kErrInvalidData, kUpdateDataSource,
                      "Invalid item class table name: " + sTable);
  }
}

std::string N(int32_t lValue) { return std::to_string(lValue); }

}  // namespace

void WriteItem(ImportRun& run) {
  const int32_t lClass = ItemClassOf(run.DataType);
  const std::string& sName = run.ItemName;
  const std::string& sNumber = run.ItemNumber;
  const std::string sExtern = N(run.ItemExternID);
  const bool bDetail = run.Field("FDetail").ToBool();
  const int32_t lLevel = run.Field("FLevel").ToLong() + 1;
  const ado::CommandPtr& main = run.MainCommand;
  const ado::CommandPtr& second = run.SecondCommand;

  // 1. Existence test.
  main->CommandType = ado::adCmdText;
  main->CommandText =
      "Select * From t_Item Where FItemClassID = " + N(lClass) + " AND FExternID = " + sExtern;
  ado::RecordsetPtr rsExisting = run.Execute(main);
  const bool bExists = rsExisting->State() == ado::adStateOpen && !rsExisting->Eof();

  // 2. The item row.
  second->CommandType = ado::adCmdText;
  if (!bExists) {
    second->CommandText =
        "Insert Into t_Item (FItemClassID,FExternID,FName,FNumber,FParentID,FDetail,FLevel) "
        "Values(" +
        SqlList{N(lClass), sExtern, "'" + sName + "'", "'" + sNumber + "'", " 0",
                bDetail ? "1" : "0", N(lLevel)}
            .Text() +
        ")";
  } else {
    second->CommandText =
        UpdateSet("t_Item",
                  SqlList().Assign("FName", "'" + sName + "'").Assign("FNumber", "'" + sNumber + "'"),
                  "FItemClassID = " + N(lClass) + " And FExternID = " + sExtern);
  }
  run.Execute(second, "t_Item");

  // 3. The GL item id.
  main->CommandText = std::string("Select FItemID From t_Item ") +
                      "Where FItemClassID = " + N(lClass) + " AND FExternID = " + sExtern;
  const std::string sItemID = N(run.Execute(main)->Value("FItemID").ToLong());

  // 4. The item class table.
  main->CommandText = "Select FSQLTableName From t_ItemClass Where FItemClassID = " + N(lClass);
  const automation::Variant vTable = run.Execute(main)->Value("FSQLTableName");
  const std::string sTable = vTable.IsNull() ? std::string() : vTable.ToString();

  // 5. The item class table row.
  if (!sTable.empty()) {
    CheckTableName(sTable);
    if (run.DataType != kEmployee) {
      main->CommandText = "IF (Select FItemID From " + sTable + " Where FItemID = " + sItemID +
                          ") IS NULL " + " Insert Into " + sTable + "(FItemID) Values(" + sItemID +
                          ") ";
    } else {
      const std::string sGender =
          QuoteSQL(run.LoadMessage(run.Field("FSex").ToBool() ? "男" : "女"));
      main->CommandText = "IF (Select FItemID From " + sTable + " Where FItemID = " + sItemID +
                          ") IS NULL " + " Insert Into " + sTable + "(FItemID,FGender)" +
                          " Values(" + sItemID + ",'" + sGender + "') " + " Else Update " +
                          sTable + " Set FGender = '" + sGender + "'" + " Where FItemID = " +
                          sItemID;
    }
    run.Execute(main, sTable.c_str());
  }

  // 6. The data type's own row.
  if (run.DataType == kSupplier || run.DataType == kCustomer) {
    const std::string sKey =
        "FItemID = " + sItemID + (run.DataType == kCustomer ? " AND FRP = 1" : " AND FRP = 0");
    main->CommandText = InsertElseUpdate(
        "t_RP_CompanyInfo", "FItemID", sKey, {"FItemID", "FNumber", "FName", "FRP"},
        {sItemID, "'" + sNumber + "'", "'" + sName + "'", run.DataType == kCustomer ? "1" : "0"},
        SqlList().Add("FNumber ='" + sNumber + "'").Assign("FName", "'" + sName + "'"), sKey);
    run.Execute(main, "t_RP_CompanyInfo");
  } else if (run.DataType == kMaterial) {
    const std::string sClassFlag = bDetail ? "0" : "1";
    main->CommandText =
        "Set Identity_Insert t_RP_ICItem ON " +
        InsertElseUpdate("t_RP_ICItem", "FItemID", "FItemID = " + sItemID + " ",
                         {"FItemID", "FNumber", "FName", "FLevel", "FClass", "FTopID"},
                         {sItemID, "'" + sNumber + "'", "'" + sName + "'", N(lLevel), sClassFlag, "0"},
                         SqlList()
                             .Add("FNumber ='" + sNumber + "'")
                             .Assign("FName", "'" + sName + "'")
                             .Assign("FLevel", N(lLevel))
                             .Assign("FClass", sClassFlag)
                             .Assign("FTopID", "0 "),
                         "FItemID = " + sItemID) +
        " Set Identity_Insert t_RP_ICItem OFF ";
    run.Execute(main, "t_RP_ICItem");
  }
}

}  // namespace opvgl
