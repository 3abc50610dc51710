// The set-based fix-ups that run after the last row of a data type: they fill the columns that
// the writers leave at 0 (account roots, item parents, RP item tops and parents) from the
// dotted numbers and levels of all rows, old and new.
#include "writers/record_loop.h"

namespace opvgl {
namespace {

// The top of each row whose top is still 0: the level-1 row whose number starts the row's
// dotted number (a row of level 1 is its own top).
std::string TopFixUp(const std::string& sTable, const std::string& sTopColumn,
                     const std::string& sKey) {
  return "UPDATE " + sTable + " SET " + sTopColumn + " = (SELECT " + sKey + " From " + sTable +
         " t1 Where (t2.FNumber LIKE t1.FNumber +'.%' AND t1.FLevel = 1 AND t2.FLevel > 1)"
         " OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber)) FROM " + sTable + " t2 Where t2." +
         sTopColumn + " = 0 And t2." + sKey + " > 0";
}

// The parent of each row below level 1 whose parent is still 0: the row one level up whose
// number starts the row's dotted number.
std::string ParentFixUp(const std::string& sTable) {
  return "UPDATE " + sTable + " SET FParentID = (SELECT FItemID From " + sTable +
         " t1 Where t2.FNumber LIKE t1.FNumber +'.%' AND t2.FLevel -1 =t1.FLevel) FROM " + sTable +
         " t2 Where t2.FParentID = 0 And t2.FLevel > 1";
}

// Fix-ups complete rows that the writers already counted, so they report nothing themselves.
// run.Step names the fix-up while it runs (what a failure note says, writers/run_failure.h).
void Run(ImportRun& run, const ado::CommandPtr& pCommand, const char* sStep,
         const std::string& sSql) {
  run.Step = sStep;
  pCommand->CommandText = sSql;
  run.Execute(pCommand);
}

}  // namespace

void RunFixUps(ImportRun& run) {
  ado::CommandPtr pCommand = run.NewCommand();
  switch (run.DataType) {
    case kAccount:
      Run(run, pCommand, kAccountRootStep, TopFixUp("t_Account", "FRootID", "FAccountID"));
      break;
    case kMaterial:
      Run(run, pCommand, kItemParentStep, ParentFixUp("t_Item"));
      Run(run, pCommand, kRPItemTopStep, TopFixUp("t_RP_ICItem", "FTopID", "FItemID"));
      Run(run, pCommand, kRPItemParentStep, ParentFixUp("t_RP_ICItem"));
      break;
    case kSupplier:
    case kCustomer:
    case kEmployee:
    case kDepartment:
      Run(run, pCommand, kItemParentStep, ParentFixUp("t_Item"));
      break;
    default:
      break;
  }
}

}  // namespace opvgl
