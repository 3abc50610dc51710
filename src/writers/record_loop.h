// The record loop of an import run and the writers it dispatches to.
//
// UpdateData walks the source rows of one data type from the first row to the end. For every
// row that reaches the loop head it turns FOperDate into a time string (GetTimeString) and keeps
// the greatest one, creates a fresh MainCommand and SecondCommand on the GL connection, reads the
// item identity for the item data types (51, 53 to 56), calls the writer of the data type, and
// moves to the next row. After the last row it runs the data type's set-based fix-ups and hands
// the greatest time string to ImportData::SaveWatermark. It handles no error: the first error
// ends the run at once (no further rows, no fix-ups, no watermark) and reaches the caller as
// raised.
//
// Contract for every writer (WriteXxx(ImportRun&)):
//   - It is called with run.Rows on the row that passed the loop head, and with
//     run.MainCommand and run.SecondCommand new, bound to run.Connection, of type text and
//     without text or parameters. It may use both freely and create more commands on
//     run.Connection; commands are never reused across rows and never prepared.
//   - Parameters are unnamed input parameters with the exact ADO type and size of the statement,
//     appended in the order of the question marks.
//   - Values from the source that go into a statement built by concatenation are numbers
//     (converted, printed in decimal) or texts passed through QuoteSQL.
//   - It raises nothing of its own except where its data type says so; it catches nothing.
//
// Additional contract for the document writers (WriteVoucher, WritePurchaseInvoice,
// WriteSalesInvoice, WriteContract): the rows of one document arrive consecutively. The writer
// is called on the document's first row, moves through the document's rows itself, and returns
// with run.Rows on the document's LAST row, so that the loop's MoveNext brings the first row of
// the next document (or the end). Only the first row of a document enters the run maximum.
// run.Rows can move backwards (MovePrevious from the end lands on the last row).
//
// Run-local state lives in ImportRun, not in the owner: a nested import started by GetNativeID
// (run.NativeID) runs its own loop with its own ImportRun and may replace the owner's data
// source, year, period and export component meanwhile; the outer run keeps using its own Year,
// Period, Exporter and Connection.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/data_types.h"
#include "interfaces/ado.h"
#include "interfaces/data_export.h"
#include "platform/automation/variant.h"

namespace opvgl {

class CDataSource;

// What the record loop needs from the component that runs it (ImportData). The loop and the
// writers reach their owner only through this interface.
class RunOwner {
 public:
  virtual ~RunOwner() = default;
  // The GL item id (t_Item.FItemID) of a source id, importing the missing base data once
  // (a nested import on the owner). Raises &H80044047 when the id stays unknown.
  virtual int32_t GetNativeID(int32_t iDataType, int32_t lExternID,
                              const ado::ConnectionPtr& pConnection) = 0;
  // The text in the language of the call. Never raises.
  virtual std::string LoadMessage(const std::string& sText) const = 0;
  // Stores the watermark of iDataType after its last row.
  virtual void SaveWatermark(const std::string& sWatermark, int32_t iDataType) = 0;
};

// What a run starts from.
struct RunInput {
  int32_t DataType = 0;
  int32_t Year = 0;                  // fiscal year and period of the data type
  int32_t Period = 0;
  std::string ImportConnectString;   // the configured import source
  q9iexp::DataExportPtr Exporter;    // the run's export component, kept for the whole run
  ado::RecordsetPtr Rows;            // the source rows; open and not at the end
};

// Error source of the writers' own errors ("Invalid CurrencyID", the voucher error).
inline constexpr const char* kUpdateDataSource = "OPVGLImport.ImportData.UpdateData";

struct ImportRun {
  ImportRun(RunOwner& owner, int32_t iDataType) : Owner(owner), DataType(iDataType) {}
  ImportRun(const ImportRun&) = delete;
  ImportRun& operator=(const ImportRun&) = delete;

  RunOwner& Owner;              // the component that runs the import
  const int32_t DataType;       // data type code of this run
  int32_t Year = 0;             // fiscal year and period of the data type
  int32_t Period = 0;
  int32_t PreparerID = 0;       // the caller's user id
  std::string ImportConnectString;   // the configured import source
  q9iexp::DataExportPtr Exporter;    // this run's export component (for ReturnID)

  ado::ConnectionPtr Connection;     // the GL connection of the whole run
  ado::RecordsetPtr Rows;            // the source rows; positioned on the current row
  ado::CommandPtr MainCommand;       // new for every row
  ado::CommandPtr SecondCommand;     // new for every row

  // Item identity of the current row (data types 51, 53 to 56), read by the loop.
  std::string ItemName;     // QuoteSQL(FName)
  std::string ItemNumber;   // QuoteSQL(FFullNumber)
  int32_t ItemExternID = 0; // FItemID

  std::string MaxTimeString;  // greatest time string seen so far ("" before the first row)

  // The fields read through Field() since the loop head, each with the row it was read on: where
  // a failure's field is looked for (writers/run_failure.h).
  struct FieldRead {
    int32_t Row;
    std::string Name;
  };
  mutable std::vector<FieldRead> Reads;
  const char* Step = "";  // the fix-up that runs, "" while rows are written

  // The value of a source field on the current row (kItemNotFound when absent); noted in Reads.
  const automation::Variant& Field(const std::string& sName) const;

  // Owner.GetNativeID(iDataType, iExternID, Connection): the GL item id of a source id, with
  // the on-demand import of the missing base data (which runs a nested import on Owner).
  int32_t NativeID(int32_t iDataType, int32_t iExternID);

  // Owner.LoadMessage(sText): the text in the language of the call.
  std::string LoadMessage(const std::string& sText) const;

  // A new command of type text on Connection.
  ado::CommandPtr NewCommand() const;

  // Executes a command of the run and reports the rows it changed in sTable to the run
  // observer (when one is set). Returns the command's recordset.
  ado::RecordsetPtr Execute(const ado::CommandPtr& pCommand, const char* sTable = nullptr);
};

// Appends an unnamed input parameter.
void AddParameter(const ado::CommandPtr& pCommand, ado::DataTypeEnum iType, int32_t lSize,
                  const automation::Variant& vValue);

// A parameter whose value is a source field of the current row, with its ADO type and size.
struct FieldParameter {
  const char* sField;
  ado::DataTypeEnum iType;
  int32_t lSize;
};
// Appends one unnamed input parameter per entry, in order, with the field's value
// (kItemNotFound when the rows lack the field).
void AddFieldParameters(ImportRun& run, const ado::CommandPtr& pCommand,
                        std::initializer_list<FieldParameter> parameters);

// The record loop on the connection of dataSource, whose caller is the preparer. input.Exporter
// is kept for the whole run, whatever a nested import does to the owner.
void UpdateData(RunOwner& owner, CDataSource& dataSource, RunInput input);

// Reference data (data types 1 to 4).
void WriteCurrency(ImportRun& run);
void WriteAccount(ImportRun& run);
void WriteVoucherGroup(ImportRun& run);
void WriteSettleType(ImportRun& run);
// Unit groups and measure units (data type 52).
void WriteMeasureUnit(ImportRun& run);
// Items (data types 51, 53, 54, 55, 56), using run.ItemName/ItemNumber/ItemExternID.
void WriteItem(ImportRun& run);
// Documents.
void WriteVoucher(ImportRun& run);           // 101
void WritePurchaseInvoice(ImportRun& run);   // 111
void WriteSalesInvoice(ImportRun& run);      // 112
void WriteContract(ImportRun& run);          // 121 and 122 (run.DataType tells which)

// The delete rule of data types 1, 2, 4 and 52: when FDeleted is 0 returns false (the writer
// writes the row); otherwise inserts ("sTableName", vDeletedID) into t_Recycle with the second
// command and returns true.
bool ApplyDeleteRule(ImportRun& run, const std::string& sTableName,
                     const automation::Variant& vDeletedID);

// The set-based fix-ups of a data type, run after its last row. Each names itself in run.Step
// while it runs, with one of these.
inline constexpr const char* kAccountRootStep = "the account root fix-up";
inline constexpr const char* kItemParentStep = "the item parent fix-up";
inline constexpr const char* kRPItemTopStep = "the RP item top fix-up";
inline constexpr const char* kRPItemParentStep = "the RP item parent fix-up";
void RunFixUps(ImportRun& run);

// Observer of the runs on the current thread (glimport's progress line and summary). Runs
// report to it only while one is set; it sees nested runs as runs of their own.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnRunStart(int32_t /*iDataType*/, int32_t /*lRowCount*/) {}
  virtual void OnRow(int32_t /*iDataType*/, int32_t /*lPosition*/) {}
  virtual void OnRowsWritten(const std::string& /*sTable*/, int64_t /*lRows*/) {}
  // The text of each statement that a writer or fix-up sends, just before it runs.
  virtual void OnStatement(const std::string& /*sText*/) {}
  virtual void OnRunEnd(int32_t /*iDataType*/, const std::string& /*sWatermark*/) {}
};

// Sets (or with nullptr clears) the observer of this thread; returns the previous one.
RunObserver* SetRunObserver(RunObserver* pObserver);
RunObserver* CurrentRunObserver();

}  // namespace opvgl
