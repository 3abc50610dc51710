// UpdateData: the record loop of an import run.
#include "writers/record_loop.h"

#include "common/sql_text.h"
#include "context/data_source.h"
#include "services/security.h"
#include "writers/run_failure.h"

namespace opvgl {
namespace {

thread_local RunObserver* tObserver = nullptr;
thread_local int tRunDepth = 0;  // record loops running on this thread (nested imports)

// Counts a record loop while it runs; the outermost one forgets the last failure note.
class RunDepth {
 public:
  RunDepth() {
    if (tRunDepth++ == 0) ClearRunFailure();
  }
  ~RunDepth() { --tRunDepth; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;
};

bool IsItemDataType(int32_t iDataType) {
  return iDataType == kSupplier || (iDataType >= kMaterial && iDataType <= kDepartment);
}

void Dispatch(ImportRun& run) {
  switch (run.DataType) {
    case kCurrency: WriteCurrency(run); break;
    case kAccount: WriteAccount(run); break;
    case kVoucherGroup: WriteVoucherGroup(run); break;
    case kSettleType: WriteSettleType(run); break;
    case kMeasureUnit: WriteMeasureUnit(run); break;
    case kSupplier:
    case kMaterial:
    case kCustomer:
    case kEmployee:
    case kDepartment: WriteItem(run); break;
    case kVoucher: WriteVoucher(run); break;
    case kPurchaseInvoice: WritePurchaseInvoice(run); break;
    case kSalesInvoice: WriteSalesInvoice(run); break;
    case kPurchaseContract:
    case kSalesContract: WriteContract(run); break;
    default: break;  // no writer: the row only counts for the run maximum
  }
}

// The rows from the current one to the end, the fix-ups and the watermark.
void WalkRows(ImportRun& run) {
  const int32_t iDataType = run.DataType;
  while (!run.Rows->Eof()) {
    if (tObserver != nullptr) tObserver->OnRow(iDataType, run.Rows->AbsolutePosition());
    run.Reads.clear();
    const std::string sTime = GetTimeString(run.Field("FOperDate").ToBytes());
    if (sTime > run.MaxTimeString) run.MaxTimeString = sTime;

    run.MainCommand = run.NewCommand();
    run.SecondCommand = run.NewCommand();

    if (IsItemDataType(iDataType)) {
      run.ItemName = QuoteSQL(run.Field("FName").ToString());
      run.ItemNumber = QuoteSQL(run.Field("FFullNumber").ToString());
      run.ItemExternID = run.Field("FItemID").ToLong();
    }
    Dispatch(run);
    run.Rows->MoveNext();
  }
  run.MainCommand.reset();
  run.SecondCommand.reset();

  RunFixUps(run);
  run.Step = "the watermark";
  if (!run.MaxTimeString.empty()) run.Owner.SaveWatermark(run.MaxTimeString, iDataType);
}


}  // namespace

const automation::Variant& ImportRun::Field(const std::string& sName) const {
  Reads.push_back({Rows->AbsolutePosition(), sName});
  return Rows->Value(sName);
}

int32_t ImportRun::NativeID(int32_t iDataType, int32_t iExternID) {
  return Owner.GetNativeID(iDataType, iExternID, Connection);
}

std::string ImportRun::LoadMessage(const std::string& sText) const {
  return Owner.LoadMessage(sText);
}

ado::CommandPtr ImportRun::NewCommand() const {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(Connection);
  pCommand->CommandType = ado::adCmdText;
  return pCommand;
}

ado::RecordsetPtr ImportRun::Execute(const ado::CommandPtr& pCommand, const char* sTable) {
  if (tObserver != nullptr) tObserver->OnStatement(pCommand->CommandText);
  int32_t lAffected = -1;
  ado::RecordsetPtr rs = pCommand->Execute(&lAffected);
  if (sTable != nullptr && lAffected > 0 && tObserver != nullptr) {
    tObserver->OnRowsWritten(sTable, lAffected);
  }
  return rs;
}

void AddParameter(const ado::CommandPtr& pCommand, ado::DataTypeEnum iType, int32_t lSize,
                  const automation::Variant& vValue) {
  pCommand->Append(ado::Command::CreateParameter("", iType, ado::adParamInput, lSize, vValue));
}

void AddFieldParameters(ImportRun& run, const ado::CommandPtr& pCommand,
                        std::initializer_list<FieldParameter> parameters) {
  for (const FieldParameter& p : parameters) {
    AddParameter(pCommand, p.iType, p.lSize, run.Field(p.sField));
  }
}

void UpdateData(RunOwner& owner, CDataSource& dataSource, RunInput input) {
  const int32_t iDataType = input.DataType;
  ImportRun run(owner, iDataType);
  run.Year = input.Year;
  run.Period = input.Period;
  run.PreparerID = GetUserID(dataSource);
  run.ImportConnectString = std::move(input.ImportConnectString);
  run.Exporter = std::move(input.Exporter);
  run.Connection = dataSource.Connection();
  run.Rows = std::move(input.Rows);
  const ado::RecordsetPtr& rsRows = run.Rows;

  if (tObserver != nullptr) tObserver->OnRunStart(iDataType, rsRows->RecordCount());
  RunDepth depth;
  try {
    WalkRows(run);
  } catch (const automation::Error& e) {
    NoteRunFailure(run, e);
    throw;
  }
  if (tObserver != nullptr) tObserver->OnRunEnd(iDataType, run.MaxTimeString);
}


RunObserver* SetRunObserver(RunObserver* pObserver) {
  RunObserver* pPrevious = tObserver;
  tObserver = pObserver;
  return pPrevious;
}

RunObserver* CurrentRunObserver() { return tObserver; }

}  // namespace opvgl
