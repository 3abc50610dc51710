// A GL database with one open connection for the posting library's tests: the routines work on
// the caller's connection, and the # tables they read and write live on it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "../support/gl_database.h"
#include "interfaces/ado.h"
#include "platform/automation/text.h"

namespace posting_test {

// One row of an entry table, with the columns of the virtual post's entry union.
struct Entry {
  int32_t lVoucherID = 1;
  int32_t lAccountID = 0;
  int32_t lDetailID = 0;
  int32_t lCurrencyID = 1;
  int32_t iDC = 1;  // 1 debit, 0 credit
  const char* sAmountFor = "0";
  const char* sAmount = "0";
  int32_t lMeasureUnitID = 0;
  const char* sQuantity = "0";
  int32_t iMcLdgNoCal = 0;
  int32_t iTransferPL = 0;
  int32_t lYear = 2003;
  int32_t lPeriod = 1;
};

class Ledger {
 public:
  Ledger() : cn(db.Open()) {}

  // Runs a batch on the fixture's connection.
  void Exec(const std::string& sql) const { cn->Execute(sql); }
  // The rows of a query: values joined by "|", rows by "\n"; Null prints as NULL.
  std::string Text(const std::string& sql) const {
    ado::RecordsetPtr rows = cn->Execute(sql);
    std::string text;
    if (rows->State() != ado::adStateOpen) return text;
    for (; !rows->Eof(); rows->MoveNext()) {
      if (!text.empty()) text += "\n";
      for (int32_t i = 0; i < rows->FieldCount(); ++i) {
        if (i > 0) text += "|";
        const automation::Variant& v = rows->Value(i);
        text += v.IsNull() ? "NULL" : v.ToString();
      }
    }
    return text;
  }

  // A row of sTable with the given values ({column, value} pairs, values as SQL literals) and 0
  // in every other column: tables made by SELECT INTO have no defaults.
  void InsertRow(const std::string& sTable,
                 std::initializer_list<std::pair<const char*, std::string>> values) const {
    ado::RecordsetPtr shape = cn->Execute("SELECT * FROM " + sTable + " WHERE 1=0");
    std::string sColumns;
    std::string sValues;
    for (int32_t i = 0; i < shape->FieldCount(); ++i) {
      const std::string& sName = shape->FieldAt(i).Name();
      std::string sValue = "0";
      for (const auto& [sColumn, sGiven] : values) {
        if (automation::EqualsNoCase(sColumn, sName)) sValue = sGiven;
      }
      sColumns += (i > 0 ? ", " : "") + sName;
      sValues += (i > 0 ? ", " : "") + sValue;
    }
    Exec("INSERT INTO " + sTable + " (" + sColumns + ") VALUES (" + sValues + ")");
  }

  // An account; a summary account (bDetail false) is a parent by its number.
  void AddAccount(int32_t lID, const std::string& sNumber, bool bDetail, int32_t lGroupID = 100,
                  bool bQuantities = false, int32_t lDetailID = 0) const {
    Exec(
        "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FGroupID, FQuantities, FDetailID) VALUES (" +
        std::to_string(lID) + ", '" + sNumber + "', '" + sNumber + "', " + (bDetail ? "1" : "0") +
        ", " + std::to_string(lGroupID) + ", " + (bQuantities ? "1" : "0") + ", " +
        std::to_string(lDetailID) + ")");
  }

  // A ledger in 2004/3 that started in 2001, with the adjusting periods 13 and 14 of 2002 and
  // 2003 opened; 1001 (summary) with 1001.01, and 6001 in group 500.
  void MakeLedgerWithOpenedAdjustingYears() const {
    Exec("UPDATE t_SystemProfile SET FValue='2004' WHERE FCategory='GL' AND FKey='CurrentYear' "
         "UPDATE t_SystemProfile SET FValue='3' WHERE FCategory='GL' AND FKey='CurrentPeriod' "
         "UPDATE t_SystemProfile SET FValue='2001' WHERE FCategory='GL' AND FKey='StartYear' "
         "INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (13) "
         "INSERT INTO t_GlAdjustPeriod (FNumber) VALUES (14)");
    for (int y : {2002, 2003}) {
      for (int p : {13, 14}) {
        Exec("INSERT INTO t_GlAdjustPeriodEntry (FYear, FPeriod, FClosePeriod) VALUES (" + std::to_string(y) +
             ", " + std::to_string(p) + ", 1)");
      }
    }
    AddAccount(1, "1001", false);
    AddAccount(2, "1001.01", true);
    AddAccount(3, "6001", true, 500);
  }

  // An empty table with the columns of the virtual post's entry union.
  void MakeEntryTable(const std::string& sName) const {
    Exec(
        "CREATE TABLE " + sName +
        " (FVoucherID int NOT NULL, FAccountID int NOT NULL, FDetailID int NOT NULL, FCurrencyID int NOT NULL, "
        "FEntryID int NOT NULL DEFAULT 1, FDC smallint NOT NULL, FAmountFor money NOT NULL, FAmount money NOT NULL, "
        "FMeasureUnitID int NOT NULL, FQuantity decimal(28,10) NOT NULL, McLdgNoCal int NOT NULL, "
        "TransferPL int NOT NULL, FYear int NOT NULL, FPeriod int NOT NULL)");
  }
  void AddEntry(const std::string& sTable, const Entry& e) const {
    Exec(
        "INSERT INTO " + sTable +
        " (FVoucherID, FAccountID, FDetailID, FCurrencyID, FDC, FAmountFor, FAmount, FMeasureUnitID, FQuantity, "
        "McLdgNoCal, TransferPL, FYear, FPeriod) VALUES (" +
        std::to_string(e.lVoucherID) + ", " + std::to_string(e.lAccountID) + ", " +
        std::to_string(e.lDetailID) + ", " + std::to_string(e.lCurrencyID) + ", " +
        std::to_string(e.iDC) + ", " + e.sAmountFor + ", " + e.sAmount + ", " +
        std::to_string(e.lMeasureUnitID) + ", " + e.sQuantity + ", " +
        std::to_string(e.iMcLdgNoCal) + ", " + std::to_string(e.iTransferPL) + ", " +
        std::to_string(e.lYear) + ", " + std::to_string(e.lPeriod) + ")");
  }

  // Empty virtual tables with the columns of the real ones, as the virtual post makes them.
  void MakeVirtualTables(const std::string& sBalance, const std::string& sQuantity,
                         const std::string& sProfitAndLoss) const {
    Exec("select * into " + sBalance + " from t_balance where 1=0 \r\n select * into " + sQuantity +
         " from t_QuantityBalance where 1=0 \r\n select * into " + sProfitAndLoss +
         " from t_ProfitAndLoss where 1=0 \r\n");
  }

  testsupport::GlDatabase db;
  ado::ConnectionPtr cn;
};

// Converts the decimal texts of Ledger::Text() to plain numbers ("100.0000000000" -> "100").
inline std::string Plain(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      size_t j = i + 1;
      while (j < text.size() && text[j] == '0') ++j;
      if (j == text.size() || text[j] == '|' || text[j] == '\n') {
        i = j - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace posting_test
