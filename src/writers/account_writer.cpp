// Account writer (data type 2): inserts an account that the GL does not hold yet, with its root
// left at 0 for the account root fix-up; an existing account is never changed. A deleted source
// row only adds a recycle row.
#include "common/statement_builder.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteAccount(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText = InsertIfMissing(
      "t_Account", "FAccountID",
      {"FAccountID", "FNumber", "FName", "FLevel", "FParentID", "FRootID", "FGroupID", "FDetail",
       "FDC", "FHelperCode", "FCurrencyID"},
      {"?", "?", "?", "?", "?", "0", "?", "?", "?", "?", "?"}, {}, "INSERT INTO");

  if (ApplyDeleteRule(run, "t_Account", run.Field("FAccountID"))) return;

  AddFieldParameters(run, cmd,
                     {{"FAccountID", ado::adInteger, 0},
                      {"FAccountID", ado::adInteger, 0},
                      {"FNumber", ado::adVarChar, 80},
                      {"FName", ado::adVarWChar, 80},
                      {"FLevel", ado::adSmallInt, 0},
                      {"FParent", ado::adInteger, 0},
                      {"FGroup", ado::adInteger, 0},
                      {"FDetail", ado::adBoolean, 0},
                      {"FDC", ado::adSmallInt, 0},
                      {"FHelperCode", ado::adVarChar, 20},
                      {"FCurrencyID", ado::adInteger, 0}});
  run.Execute(cmd, "t_Account");
}

}  // namespace opvgl
