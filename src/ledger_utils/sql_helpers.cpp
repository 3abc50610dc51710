// Small SQL and text helpers (see sql_helpers.h).
#include "ledger_utils/sql_helpers.h"

#include "common/sql_names.h"
#include "ledger_utils/call_context.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "platform/automation/variant_change.h"
#include "services/messages.h"
#include "services/security.h"
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Variant;

// A profile value read as a number: its leading numeric part; empty and Null read as 0.
double NumericValue(const Variant& vValue) {
  if (vValue.IsNull() || vValue.IsEmpty()) return 0;
  return automation::Val(vValue.ToString());
}

}  // namespace

void ClearParameters(ado::Command& oCommand) {
  while (!oCommand.Parameters().empty()) oCommand.DeleteParameter(0);
}

void DropTable(const ado::ConnectionPtr& pConnection, const std::string& sTableName) {
  if (!IsPlainSqlName(sTableName)) return;
  try {
    pConnection->Execute("DROP TABLE " + sTableName);
  } catch (const automation::Error&) {
    // The table may well not exist; the caller only wants it gone.
  }
}

bool IsCheckAcctTableOff(const CDataSource& oDataSource) {
  return NumericValue(GetSystemProfile(oDataSource, "CheckAcctTable", "GL", Variant("0"))) == 0;
}

void EnsureInitClosed(const CDataSource& oDataSource) {
  if (NumericValue(GetSystemProfile(oDataSource, "InitClosed", "GL")) == 0) {
    automation::Raise(kErrInitNotClosed, "", "");
  }
}

bool AcctGroupExists(const CDataSource& oDataSource, int32_t lGroupID) {
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  return ledger::HasRow(pConnection->Execute("Select FGroupID From t_AcctGroup Where FGroupID=" +
                                     std::to_string(lGroupID)));
}

std::string SplitAtLastDot(const std::string& sText, std::string& sHead) {
  size_t dot = sText.rfind('.');
  if (dot == std::string::npos) {
    sHead.clear();
    return sText;
  }
  sHead = sText.substr(0, dot);
  return sText.substr(dot + 1);
}

std::string TextBeforeNthDot(const std::string& sText, int32_t lCount) {
  if (lCount <= 0) return sText;
  size_t dot = std::string::npos;
  for (int32_t i = 0; i < lCount; ++i) {
    dot = sText.find('.', dot == std::string::npos ? 0 : dot + 1);
    if (dot == std::string::npos) return sText;
  }
  return sText.substr(0, dot);
}

void ListInsertAt(ItemList& oList, int32_t lPosition, const Variant& vItem) {
  const int32_t lLast = oList.Count();
  if (lLast == 0 || lPosition < 1 || lPosition > lLast + 1) {
    automation::RaiseRuntime(automation::kSubscriptOutOfRange);
  }
  if (lPosition == lLast + 1) {
    oList.Add(vItem);
    return;
  }
  oList.Add(oList.Item(lLast));
  for (int32_t i = lLast - 1; i >= lPosition; --i) oList.Replace(i + 1, oList.Item(i));
  oList.Replace(lPosition, vItem);
}

bool IsDataVokeClear(const CDataSource& oDataSource) {
  const int32_t lUserID = GetUserID(oDataSource);
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  pConnection->CommandTimeout = 0;
  ado::RecordsetPtr pUser = pConnection->Execute(
      "Select FDataVokeType,FPrimaryGroup From t_user Where FUserID =" + std::to_string(lUserID));
  if (!ledger::HasRow(pUser)) return true;
  const int32_t lUserType = pUser->Value("FDataVokeType").ToLong();
  const int32_t lGroupID = pUser->Value("FPrimaryGroup").ToLong();
  ado::RecordsetPtr pGroup = pConnection->Execute(
      "Select FDataVokeType From t_user Where FUserID =" + std::to_string(lGroupID));
  const int32_t lGroupType = ledger::HasRow(pGroup) ? pGroup->Value("FDataVokeType").ToLong() : 0;
  return (lUserType & 1) == 0 && (lGroupType & 1) == 0;
}

bool CallObjectRefsProc(const CDataSource& oDataSource, int32_t lFirst, int32_t lSecond) {
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  ado::RecordsetPtr pRefs = pConnection->Execute("Select FProcName from t_ObjectRefs");
  std::string sProcName;
  if (ledger::HasRow(pRefs) && !pRefs->Value("FProcName").IsNull()) {
    sProcName = automation::Trim(pRefs->Value("FProcName").ToString());
  }
  if (sProcName.empty()) return false;
  if (!IsPlainSqlName(sProcName)) {
    automation::Raise(kErrInvalidData, "OPVGL.Globals.CallObjectRefsProc",
                      "t_ObjectRefs names no plain procedure: " + sProcName);
  }
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandType = ado::adCmdStoredProc;
  pCommand->CommandTimeout = 0;
  pCommand->CommandText = sProcName;
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamReturnValue));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lFirst)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lSecond)));
  pCommand->Execute();
  const Variant& vReturned = pCommand->ParameterAt(0)->Value;
  return !vReturned.IsNull() && vReturned.ToBool();
}

}  // namespace opvgl
