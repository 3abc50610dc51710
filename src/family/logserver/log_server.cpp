// The log service stand-in (see log_server.h).
#include "family/logserver/log_server.h"

#include "family/security/security_info.h"
#include "interfaces/ado.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::Variant;

constexpr const char* kInsertLog =
    "INSERT INTO t_Log (FDate, FUserID, FText, FNumber, FDetail, FMachineName, FIP) "
    "VALUES (?, ?, ?, ?, ?, ?, ?) SELECT SCOPE_IDENTITY()";

struct LogRecord {
  std::string sText;
  int32_t lNumber = 0;
  std::string sDetail;
  std::string sMachineName;
  std::string sAddress;
};

ado::ConnectionPtr OpenLedgerOf(const std::string& sDsn) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(ConnectStringOfDsn(sDsn));
  return pConnection;
}

// Writes one record; returns its FLogID.
Variant Write(const ado::ConnectionPtr& pConnection, int32_t lUserID, const LogRecord& record) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = kInsertLog;
  auto text = [](const std::string& s) {
    return ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput,
                                         static_cast<int32_t>(s.size()) + 1, Variant(s));
  };
  pCommand->Append(ado::Command::CreateParameter("", ado::adDBTimeStamp, ado::adParamInput, 0,
                                                 Variant(automation::Date::Now())));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lUserID)));
  pCommand->Append(text(record.sText));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0,
                                                 Variant(record.lNumber)));
  pCommand->Append(text(record.sDetail));
  pCommand->Append(text(record.sMachineName));
  pCommand->Append(text(record.sAddress));
  ado::RecordsetPtr pRows = pCommand->Execute();
  return pRows->State() == ado::adStateOpen && !pRows->Eof() ? Variant(pRows->Value(0).ToLong()) : Variant();
}

int32_t CallerOn(const ado::ConnectionPtr& pConnection) {
  return FindUserByLogin(pConnection, CurrentAccountLogin()).value_or(0);
}

// A value of a record dictionary, read late-bound; Empty when the key is absent.
Variant Entry(const automation::ObjectPtr& pRecord, const char* sKey) {
  std::vector<Variant> args{Variant(sKey)};
  return pRecord->InvokeByName("Value", args);
}

std::string TextOf(const Variant& vValue) {
  return vValue.IsNull() || vValue.IsEmpty() ? std::string() : vValue.ToString();
}

}  // namespace

bool LogServerStandIn::WriteLog(const std::string& sDsn, std::string& sText, int32_t& lNumber,
                                const std::string& sDetail, std::string& sMachineName,
                                std::string& sAddress) {
  ado::ConnectionPtr pConnection = OpenLedgerOf(sDsn);
  Write(pConnection, CallerOn(pConnection), LogRecord{sText, lNumber, sDetail, sMachineName, sAddress});
  return true;
}

bool LogServerStandIn::WriteBatchLog(const std::string& sDsn, Variant& vItemList) {
  automation::ObjectPtr pList = vItemList.ToObject();
  if (!pList) automation::RaiseRuntime(automation::kObjectRequired, "OPVBase.LogServer.WriteBatchLog");
  ado::ConnectionPtr pConnection = OpenLedgerOf(sDsn);
  const int32_t lUserID = CallerOn(pConnection);
  std::vector<Variant> none;
  const int32_t lCount = pList->InvokeByName("Count", none).ToLong();
  automation::ObjectPtr pWritten = automation::CreateObject("OPVCommon.ItemList");
  for (int32_t i = 1; i <= lCount; ++i) {
    std::vector<Variant> position{Variant(i)};
    automation::ObjectPtr pRecord = pList->InvokeByName("Item", position).ToObject();
    if (!pRecord) automation::RaiseRuntime(automation::kObjectRequired, "OPVBase.LogServer.WriteBatchLog");
    const Variant vNumber = Entry(pRecord, "Number");
    LogRecord record{TextOf(Entry(pRecord, "Text")),
                     vNumber.IsNull() || vNumber.IsEmpty() ? 0 : vNumber.ToLong(),
                     TextOf(Entry(pRecord, "Detail")), TextOf(Entry(pRecord, "MachineName")),
                     TextOf(Entry(pRecord, "IP"))};
    std::vector<Variant> logID{Variant("LogID"), Write(pConnection, lUserID, record)};
    pRecord->InvokeByName("SetValue", logID);
    std::vector<Variant> add{Variant(pRecord)};
    pWritten->InvokeByName("Add", add);
  }
  vItemList = Variant(pWritten);
  return true;
}

Variant LogServerStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  if (automation::EqualsNoCase(name, "WriteBatchLog") && args.size() == 2) {
    return Variant(WriteBatchLog(args[0].ToString(), args[1]));
  }
  if (automation::EqualsNoCase(name, "WriteLog") && args.size() == 6) {
    std::string sText = args[1].ToString(), sMachine = args[4].ToString(), sAddress = args[5].ToString();
    int32_t lNumber = args[2].ToLong();
    bool bWritten = WriteLog(args[0].ToString(), sText, lNumber, args[3].ToString(), sMachine, sAddress);
    args[1] = Variant(sText);
    args[2] = Variant(lNumber);
    args[4] = Variant(sMachine);
    args[5] = Variant(sAddress);
    return Variant(bWritten);
  }
  return Object::InvokeByName(name, args);
}

void RegisterLogServer() {
  automation::RegisterClass<LogServerStandIn>(opvbase::kLogServerProgId);
}

}  // namespace family
