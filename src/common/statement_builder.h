// Builders of the statement shapes that several writers send: lists of columns, values and
// assignments, the replace guard and the identity insert of a document header, the totals
// update, and the insert-if-missing of a keyed row.
//
// The builders only join the pieces they are given, in a fixed order and with fixed spacing;
// they add no quoting. Every value text must already be fit for a built statement (numbers
// printed by sql_text.h, texts through QuoteSQL and between apostrophes) and every table and
// column name must be one the code chose or checked (sql_names.h). Where a statement keeps
// irregular spacing of its own, the piece carries it ("FImport =1", a trailing blank), so that
// the texts stay exactly as the ledger has always received them. Pure; any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace opvgl {

// Items joined by "," without blanks: a column list, a value list, a select list of
// "column = value" items or the SET list of an UPDATE.
class SqlList {
 public:
  SqlList() = default;
  SqlList(std::initializer_list<std::string_view> items);

  // Appends the item as written ("FTax=0", "?").
  SqlList& Add(std::string_view sItem);
  // Appends "sColumn = sValue".
  SqlList& Assign(std::string_view sColumn, std::string_view sValue);
  // `lCount` question marks.
  static SqlList Marks(int lCount);

  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

// The replace guard of a document that a later import replaces:
//   "IF NOT (Select <key> From <table> Where <key> = <id><condition>) IS NULL Begin
//    Delete From <lineTable> Where <key> = <id> Delete From <table> Where <key> = <id> End"
// (on one line). sCondition is appended to the key test as written.
std::string ReplaceGuard(std::string_view sTable, std::string_view sKey,
                         std::string_view sLineTable, std::string_view sID,
                         std::string_view sCondition = {});

// A document header written with its own id:
//   "Set Identity_Insert <table> ON Insert Into <table>(<columns>)  Select <select>
//    Set Identity_Insert <table> OFF" (on one line).
std::string IdentityInsertSelect(std::string_view sTable, const SqlList& columns,
                                 const SqlList& select);

// "Insert Into <table>(<columns>) Select <select>".
std::string InsertSelect(std::string_view sTable, const SqlList& columns, const SqlList& select);

// "Update <table> Set <assignments> Where <condition>".
std::string UpdateSet(std::string_view sTable, const SqlList& assignments,
                      std::string_view sWhere);

// A row inserted when its key is missing, keyed by one parameter:
//   "IF (Select <key> From <table> Where <key> = ?) IS NULL  <insert> <table> (<columns>)
//    Values(<values>)" (on one line),
// followed, when `update` is not empty, by " Else Update <table> Set <update> Where <key> = ?".
// `sInsert` is the insert keyword as the statement spells it ("Insert", "INSERT INTO").
std::string InsertIfMissing(std::string_view sTable, std::string_view sKey,
                            const SqlList& columns, const SqlList& values,
                            const SqlList& update = {}, std::string_view sInsert = "Insert");

// A row inserted when missing and updated otherwise, with its values in the text:
//   "IF (Select <key> From <table>  Where <condition>) IS NULL  Insert Into <table>(<columns>)
//    Values(<values>) ElSE Update <table> Set <update> Where <where>" (on one line).
std::string InsertElseUpdate(std::string_view sTable, std::string_view sKey,
                             std::string_view sCondition, const SqlList& columns,
                             const SqlList& values, const SqlList& update,
                             std::string_view sWhere);

}  // namespace opvgl
