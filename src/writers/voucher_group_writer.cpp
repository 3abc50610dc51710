// Voucher group writer (data type 3): inserts a group that the GL does not hold yet; an existing
// group is never changed. Groups are never deleted: every row is written.
#include "writers/record_loop.h"

namespace opvgl {

void WriteVoucherGroup(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText =
      std::string("IF (Select FGroupID From t_VoucherGroup") + " Where FGroupID = ?) IS NULL" +
      " Insert t_VoucherGroup (FGroupID,FName,FDRange,FCRange,FDCRange,FNDRange,FNCRange,FNDCRange,"
      "FGroupType)" +
      " Values(?,?,?,?,?,?,?,?,?) ";

  AddFieldParameters(run, cmd,
                     {{"FGroupID", ado::adInteger, 0},
                      {"FGroupID", ado::adInteger, 0},
                      {"FName", ado::adVarWChar, 10},
                      {"FDRange", ado::adVarChar, 50},
                      {"FCRange", ado::adVarChar, 50},
                      {"FDCRange", ado::adVarChar, 50},
                      {"FNDRange", ado::adVarChar, 50},
                      {"FNCRange", ado::adVarChar, 50},
                      {"FNDCRange", ado::adVarChar, 50},
                      {"FGroupType", ado::adInteger, 0}});
  run.Execute(cmd, "t_VoucherGroup");
}

}  // namespace opvgl
