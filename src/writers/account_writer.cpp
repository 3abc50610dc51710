// Account writer (data type 2): inserts an account that the GL does not hold yet, with its root
// left at 0 for the account root fix-up; an existing account is never changed. A deleted source
// row only adds a recycle row.
#include "writers/record_loop.h"

namespace opvgl {

void WriteAccount(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText =
      std::string("IF (Select FAccountID From t_Account Where FAccountID = ?) IS NULL ") +
      " INSERT INTO t_Account (FAccountID,FNumber,FName,FLevel,FParentID,FRootID,FGroupID,FDetail,"
      "FDC,FHelperCode,FCurrencyID) Values(?,?,?,?,?,0,?,?,?,?,?)";

  if (ApplyDeleteRule(run, "t_Account", run.Field("FAccountID"))) return;

  AddParameter(cmd, ado::adInteger, 0, run.Field("FAccountID"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FAccountID"));
  AddParameter(cmd, ado::adVarChar, 80, run.Field("FNumber"));
  AddParameter(cmd, ado::adVarWChar, 80, run.Field("FName"));
  AddParameter(cmd, ado::adSmallInt, 0, run.Field("FLevel"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FParent"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FGroup"));
  AddParameter(cmd, ado::adBoolean, 0, run.Field("FDetail"));
  AddParameter(cmd, ado::adSmallInt, 0, run.Field("FDC"));
  AddParameter(cmd, ado::adVarChar, 20, run.Field("FHelperCode"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FCurrencyID"));
  run.Execute(cmd, "t_Account");
}

}  // namespace opvgl
