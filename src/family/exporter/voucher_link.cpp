#include "family/exporter/voucher_link.h"

#include <string>

#include "family/exporter/source_tables.h"

namespace family {
namespace {

using automation::Variant;

ado::ParameterPtr IntegerParameter(int32_t lValue) {
  return ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lValue));
}

ado::CommandPtr NewCommand(const ado::ConnectionPtr& pConnection, const std::string& sText) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = sText;
  return pCommand;
}

}  // namespace

bool SourceVoucherExists(const ado::ConnectionPtr& pConnection, int32_t lInterID) {
  ado::CommandPtr pExists =
      NewCommand(pConnection, "SELECT COUNT(*) FROM ps_Voucher WHERE FInterID = ?");
  pExists->Append(IntegerParameter(lInterID));
  return pExists->Execute()->Value(0).ToLong() != 0;
}

bool StoreVoucherLink(const ado::ConnectionPtr& pConnection, int32_t lInterID,
                      int32_t lGLInterID, int32_t lGLNumber) {
  if (!SourceVoucherExists(pConnection, lInterID)) return false;

  const std::string sTable = kVoucherLinkTable;
  ado::CommandPtr pUpdate = NewCommand(
      pConnection, "UPDATE " + sTable + " SET FGLInterID = ?, FGLNumber = ? WHERE FInterID = ?");
  pUpdate->Append(IntegerParameter(lGLInterID));
  pUpdate->Append(IntegerParameter(lGLNumber));
  pUpdate->Append(IntegerParameter(lInterID));
  int32_t lUpdated = 0;
  pUpdate->Execute(&lUpdated);
  if (lUpdated > 0) return true;

  ado::CommandPtr pInsert = NewCommand(
      pConnection,
      "INSERT INTO " + sTable + " (FInterID, FGLInterID, FGLNumber) VALUES (?, ?, ?)");
  pInsert->Append(IntegerParameter(lInterID));
  pInsert->Append(IntegerParameter(lGLInterID));
  pInsert->Append(IntegerParameter(lGLNumber));
  pInsert->Execute();
  return true;
}

}  // namespace family
