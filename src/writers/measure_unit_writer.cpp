// Unit group and measure unit writer (data type 52): every source unit gets a unit group of its
// own (same id and name, the unit as default unit) and is inserted or updated in that group.
// The group is always written before the unit. A deleted source row only adds a recycle row.
#include "writers/record_loop.h"

namespace opvgl {

void WriteMeasureUnit(ImportRun& run) {
  if (ApplyDeleteRule(run, "t_MeasureUnit", run.Field("FItemID"))) return;

  const ado::CommandPtr& group = run.SecondCommand;
  group->CommandType = ado::adCmdText;
  group->CommandText =
      std::string("IF (Select FUnitGroupID From t_UnitGroup Where FUnitGroupID = ?) IS NULL ") +
      " Insert t_UnitGroup (FUnitGroupID,FName,FDefaultUnitID) Values(?,?,?)" +
      " Else Update t_UnitGroup Set FName = ? Where FUnitGroupID = ?";
  AddParameter(group, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(group, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(group, ado::adVarChar, 80, run.Field("FName"));
  AddParameter(group, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(group, ado::adVarChar, 80, run.Field("FName"));
  AddParameter(group, ado::adInteger, 0, run.Field("FItemID"));
  run.Execute(group, "t_UnitGroup");

  const ado::CommandPtr& unit = run.MainCommand;
  unit->CommandType = ado::adCmdText;
  unit->CommandText =
      std::string(
          "IF (Select FMeasureUnitID From t_MeasureUnit Where FMeasureUnitID = ?) IS NULL ") +
      " Insert t_MeasureUnit (FMeasureUnitID,FNumber,FName,FUnitGroupID) Values(?,?,?,?)" +
      " Else Update t_MeasureUnit Set FNumber = ?,FName = ?,FUnitGroupID = ? Where FMeasureUnitID = ?";
  AddParameter(unit, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(unit, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(unit, ado::adVarChar, 30, run.Field("FNumber"));
  AddParameter(unit, ado::adVarChar, 80, run.Field("FName"));
  AddParameter(unit, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(unit, ado::adVarChar, 30, run.Field("FNumber"));
  AddParameter(unit, ado::adVarChar, 80, run.Field("FName"));
  AddParameter(unit, ado::adInteger, 0, run.Field("FItemID"));
  AddParameter(unit, ado::adInteger, 0, run.Field("FItemID"));
  run.Execute(unit, "t_MeasureUnit");
}

}  // namespace opvgl
