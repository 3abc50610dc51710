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

  AddParameter(cmd, ado::adInteger, 0, run.Field("FGroupID"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FGroupID"));
  AddParameter(cmd, ado::adVarWChar, 10, run.Field("FName"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FDRange"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FCRange"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FDCRange"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FNDRange"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FNCRange"));
  AddParameter(cmd, ado::adVarChar, 50, run.Field("FNDCRange"));
  AddParameter(cmd, ado::adInteger, 0, run.Field("FGroupType"));
  run.Execute(cmd, "t_VoucherGroup");
}

}  // namespace opvgl
