// Unit group and measure unit writer (data type 52): every source unit gets a unit group of its
// own (same id and name, the unit as default unit) and is inserted or updated in that group.
// The group is always written before the unit. A deleted source row only adds a recycle row.
#include "common/statement_builder.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteMeasureUnit(ImportRun& run) {
  if (ApplyDeleteRule(run, "t_MeasureUnit", run.Field("FItemID"))) return;

  const ado::CommandPtr& group = run.SecondCommand;
  group->CommandType = ado::adCmdText;
  group->CommandText =
      InsertIfMissing("t_UnitGroup", "FUnitGroupID", {"FUnitGroupID", "FName", "FDefaultUnitID"},
                      SqlList::Marks(3), SqlList().Assign("FName", "?"));
  AddFieldParameters(run, group,
                     {{"FItemID", ado::adInteger, 0},
                      {"FItemID", ado::adInteger, 0},
                      {"FName", ado::adVarChar, 80},
                      {"FItemID", ado::adInteger, 0},
                      {"FName", ado::adVarChar, 80},
                      {"FItemID", ado::adInteger, 0}});
  run.Execute(group, "t_UnitGroup");

  const ado::CommandPtr& unit = run.MainCommand;
  unit->CommandType = ado::adCmdText;
  unit->CommandText = InsertIfMissing(
      "t_MeasureUnit", "FMeasureUnitID", {"FMeasureUnitID", "FNumber", "FName", "FUnitGroupID"},
      SqlList::Marks(4),
      SqlList().Assign("FNumber", "?").Assign("FName", "?").Assign("FUnitGroupID", "?"));
  AddFieldParameters(run, unit,
                     {{"FItemID", ado::adInteger, 0},
                      {"FItemID", ado::adInteger, 0},
                      {"FNumber", ado::adVarChar, 30},
                      {"FName", ado::adVarChar, 80},
                      {"FItemID", ado::adInteger, 0},
                      {"FNumber", ado::adVarChar, 30},
                      {"FName", ado::adVarChar, 80},
                      {"FItemID", ado::adInteger, 0},
                      {"FItemID", ado::adInteger, 0}});
  run.Execute(unit, "t_MeasureUnit");
}

}  // namespace opvgl
