// The delete rule shared by the currency, account, settlement method and measure unit writers.
#include "writers/record_loop.h"

namespace opvgl {

bool ApplyDeleteRule(ImportRun& run, const std::string& sTableName,
                     const automation::Variant& vDeletedID) {
  run.SecondCommand->CommandType = ado::adCmdText;
  run.SecondCommand->CommandText = "Insert t_Recycle (FTableName,FDeletedID) values(?,?)";

  const automation::Variant& vDeleted = run.Field("FDeleted");
  if (!vDeleted.IsNull() && vDeleted.ToDouble() == 0) return false;

  AddParameter(run.SecondCommand, ado::adVarChar, 30, automation::Variant(sTableName));
  AddParameter(run.SecondCommand, ado::adInteger, 0, vDeletedID);
  run.Execute(run.SecondCommand, "t_Recycle");
  return true;
}

}  // namespace opvgl
