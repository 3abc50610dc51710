// Currency writer (data type 1): inserts a currency that the GL does not hold yet; an existing
// currency is never changed. A deleted source row only adds a recycle row.
#include "writers/record_loop.h"

namespace opvgl {

void WriteCurrency(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText = std::string("IF (Select FCurrencyID From t_Currency Where FCurrencyID = ?) IS NULL ") +
                     " Insert t_Currency (FCurrencyID,FNumber,FName,FOperator,FExchangeRate) Values(?,?,?,?,?)";

  if (ApplyDeleteRule(run, "t_Currency", run.Field("FCurrencyID"))) return;

  AddParameter(cmd, ado::adInteger, 0, run.Field("FCurrencyID"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FCurrencyID"));
  AddParameter(cmd, ado::adVarChar, 3, run.Field("FNumber"));
  AddParameter(cmd, ado::adVarChar, 40, run.Field("FName"));
  AddParameter(cmd, ado::adChar, 1, run.Field("FOperator"));
  AddParameter(cmd, ado::adDouble, 0, run.Field("FExchangeRate"));
  run.Execute(cmd, "t_Currency");
}

}  // namespace opvgl
