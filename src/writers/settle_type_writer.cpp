// Settlement method writer (data type 4): a settlement method becomes an item of class 8 with
// the source id in FExternID and the source's FID as its number. An existing item of class 8
// with the same external id is never changed. A deleted source row only adds a recycle row
// ("t_Item8", FID).
#include "writers/record_loop.h"

namespace opvgl {
namespace {
constexpr int32_t kSettleTypeClass = 8;
}

void WriteSettleType(ImportRun& run) {
  const ado::CommandPtr& cmd = run.MainCommand;
  cmd->CommandType = ado::adCmdText;
  cmd->CommandText =
      "IF (Select FExternID From t_Item Where FExternID = ? AND FItemClassID = " +
      std::to_string(kSettleTypeClass) +
      ") IS NULL Insert t_Item (FItemClassID,FExternID,FName,FNumber,FParentID,FLevel,FDetail) " +
      "Values(8,?,?,?,0,1,1)";

  if (ApplyDeleteRule(run, "t_Item" + std::to_string(kSettleTypeClass), run.Field("FID"))) return;

  AddFieldParameters(run, cmd,
                     {{"FItemID", ado::adInteger, 0},
                      {"FItemID", ado::adInteger, 0},
                      {"FName", ado::adVarChar, 80},
                      {"FID", ado::adVarChar, 80}});
  run.Execute(cmd, "t_Item");
}

}  // namespace opvgl
