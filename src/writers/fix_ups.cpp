// The set-based fix-ups that run after the last row of a data type: they fill the columns that
// the writers leave at 0 (account roots, item parents, RP item tops and parents) from the
// dotted numbers and levels of all rows, old and new.
#include "writers/record_loop.h"

namespace opvgl {
namespace {

const char* const kAccountRoot =
    "UPDATE t_Account SET FRootID = "
    "(SELECT FAccountID From t_Account t1 "
    "Where (t2.FNumber LIKE t1.FNumber +'.%'"
    " AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber))"
    " FROM t_Account t2"
    " Where t2.FRootID = 0 And t2.FAccountID > 0";

const char* const kItemParent =
    "UPDATE t_Item SET FParentID = "
    "(SELECT FItemID From t_Item t1 "
    "Where t2.FNumber LIKE t1.FNumber +'.%'"
    " AND t2.FLevel -1 =t1.FLevel)"
    " FROM t_Item t2"
    " Where t2.FParentID = 0 And t2.FLevel > 1";

const char* const kRPItemTop =
    "UPDATE t_RP_ICItem SET FTopID = "
    "(SELECT FItemID From t_RP_ICItem t1 "
    "Where (t2.FNumber LIKE t1.FNumber +'.%'"
    " AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber))"
    " FROM t_RP_ICItem t2"
    " Where t2.FTopID = 0 And t2.FItemID > 0";

const char* const kRPItemParent =
    "UPDATE t_RP_ICItem SET FParentID = "
    "(SELECT FItemID From t_RP_ICItem t1 "
    "Where t2.FNumber LIKE t1.FNumber +'.%'"
    " AND t2.FLevel -1 =t1.FLevel)"
    " FROM t_RP_ICItem t2"
    " Where t2.FParentID = 0 And t2.FLevel > 1";

// Fix-ups complete rows that the writers already counted, so they report nothing themselves.
// run.Step names the fix-up while it runs (what a failure note says, writers/run_failure.h).
void Run(ImportRun& run, const ado::CommandPtr& pCommand, const char* sSql) {
  if (sSql == kAccountRoot) run.Step = kAccountRootStep;
  if (sSql == kItemParent) run.Step = kItemParentStep;
  if (sSql == kRPItemTop) run.Step = kRPItemTopStep;
  if (sSql == kRPItemParent) run.Step = kRPItemParentStep;
  pCommand->CommandText = sSql;
  run.Execute(pCommand);
}

}  // namespace

void RunFixUps(ImportRun& run) {
  ado::CommandPtr pCommand = run.NewCommand();
  switch (run.DataType) {
    case kAccount:
      Run(run, pCommand, kAccountRoot);
      break;
    case kMaterial:
      Run(run, pCommand, kItemParent);
      Run(run, pCommand, kRPItemTop);
      Run(run, pCommand, kRPItemParent);
      break;
    case kSupplier:
    case kCustomer:
    case kEmployee:
    case kDepartment:
      Run(run, pCommand, kItemParent);
      break;
    default:
      break;
  }
}

}  // namespace opvgl
