// Statement builders (see statement_builder.h).
#include "common/statement_builder.h"

namespace opvgl {

SqlList::SqlList(std::initializer_list<std::string_view> items) {
  for (std::string_view sItem : items) Add(sItem);
}

SqlList& SqlList::Add(std::string_view sItem) {
  if (!text_.empty()) text_ += ',';
  text_ += sItem;
  return *this;
}

SqlList& SqlList::Assign(std::string_view sColumn, std::string_view sValue) {
  if (!text_.empty()) text_ += ',';
  text_.append(sColumn).append(" = ").append(sValue);
  return *this;
}

SqlList SqlList::Marks(int lCount) {
  SqlList marks;
  for (int i = 0; i < lCount; ++i) marks.Add("?");
  return marks;
}

std::string ReplaceGuard(std::string_view sTable, std::string_view sKey,
                         std::string_view sLineTable, std::string_view sID,
                         std::string_view sCondition) {
  std::string s = "IF NOT (Select ";
  s.append(sKey).append(" From ").append(sTable).append(" Where ").append(sKey).append(" = ");
  s.append(sID).append(sCondition).append(") IS NULL Begin Delete From ").append(sLineTable);
  s.append(" Where ").append(sKey).append(" = ").append(sID);
  s.append(" Delete From ").append(sTable).append(" Where ").append(sKey).append(" = ");
  s.append(sID).append(" End");
  return s;
}

std::string IdentityInsertSelect(std::string_view sTable, const SqlList& columns,
                                 const SqlList& select) {
  std::string s = "Set Identity_Insert ";
  s.append(sTable).append(" ON Insert Into ").append(sTable).append("(");
  s.append(columns.Text()).append(")  Select ").append(select.Text());
  s.append(" Set Identity_Insert ").append(sTable).append(" OFF");
  return s;
}

std::string InsertSelect(std::string_view sTable, const SqlList& columns, const SqlList& select) {
  std::string s = "Insert Into ";
  s.append(sTable).append("(").append(columns.Text()).append(") Select ").append(select.Text());
  return s;
}

std::string UpdateSet(std::string_view sTable, const SqlList& assignments,
                      std::string_view sWhere) {
  std::string s = "Update ";
  s.append(sTable).append(" Set ").append(assignments.Text()).append(" Where ").append(sWhere);
  return s;
}

std::string InsertIfMissing(std::string_view sTable, std::string_view sKey,
                            const SqlList& columns, const SqlList& values,
                            const SqlList& update, std::string_view sInsert) {
  std::string s = "IF (Select ";
  s.append(sKey).append(" From ").append(sTable).append(" Where ").append(sKey);
  s.append(" = ?) IS NULL  ").append(sInsert).append(" ").append(sTable).append(" (");
  s.append(columns.Text());
  s.append(") Values(").append(values.Text()).append(")");
  if (!update.Empty()) {
    s.append(" Else Update ").append(sTable).append(" Set ").append(update.Text());
    s.append(" Where ").append(sKey).append(" = ?");
  }
  return s;
}

std::string InsertElseUpdate(std::string_view sTable, std::string_view sKey,
                             std::string_view sCondition, const SqlList& columns,
                             const SqlList& values, const SqlList& update,
                             std::string_view sWhere) {
  std::string s = "IF (Select ";
  s.append(sKey).append(" From ").append(sTable).append("  Where ").append(sCondition);
  s.append(") IS NULL  Insert Into ").append(sTable).append("(").append(columns.Text());
  s.append(")  Values(").append(values.Text()).append(") ElSE Update ").append(sTable);
  s.append(" Set ").append(update.Text()).append(" Where ").append(sWhere);
  return s;
}

}  // namespace opvgl
