// Currency writer (data type 1): inserts a currency that the GL does not hold yet; an existing
// currency is never changed. A deleted source row only adds a recycle row.
#include "common/statement_builder.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteCurrency(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText =
      InsertIfMissing("t_Currency", "FCurrencyID",
                      {"FCurrencyID", "FNumber", "FName", "FOperator", "FExchangeRate"},
                      SqlList::Marks(5));

  if (ApplyDeleteRule(run, "t_Currency", run.Field("FCurrencyID"))) return;

  AddFieldParameters(run, cmd,
                     {{"FCurrencyID", ado::adInteger, 0},
                      {"FCurrencyID", ado::adInteger, 0},
                      {"FNumber", ado::adVarChar, 3},
                      {"FName", ado::adVarChar, 40},
                      {"FOperator", ado::adChar, 1},
                      {"FExchangeRate", ado::adDouble, 0}});
  run.Execute(cmd, "t_Currency");
}

}  // namespace opvgl
