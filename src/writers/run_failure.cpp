#include "writers/run_failure.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "interfaces/ado.h"
#include "platform/automation/text.h"
#include "services/messages.h"
#include "writers/record_loop.h"

namespace opvgl {
namespace {

using automation::Variant;

constexpr const char* kNativeIDSource = "OPVGLImport.ImportData.GetNativeID";
constexpr size_t kMaxOffenders = 10;
constexpr size_t kShownChars = 40;

thread_local std::optional<RunFailure> tFailure;

// ---- the source row ------------------------------------------------------------------------

// The fields that identify a source row of a data type, in the order they are shown.
std::vector<const char*> KeyFields(int32_t iDataType) {
  switch (iDataType) {
    case kCurrency: return {"FCurrencyID", "FNumber"};
    case kAccount: return {"FAccountID", "FNumber"};
    case kVoucherGroup: return {"FGroupID", "FName"};
    case kSettleType: return {"FItemID", "FID"};
    case kMeasureUnit: return {"FItemID", "FNumber"};
    case kSupplier:
    case kMaterial:
    case kCustomer:
    case kEmployee:
    case kDepartment: return {"FItemID", "FFullNumber"};
    case kVoucher: return {"FInterID", "FNumber", "FEntryID"};
    default: return {"FInterID", "FBillNo", "FEntryID"};  // invoices and contracts
  }
}

// Puts the rows on position lRow (1-based). False when there is no such row.
bool MoveTo(const ado::RecordsetPtr& rs, int32_t lRow) {
  if (lRow <= 0 || lRow > rs->RecordCount()) return false;
  if (rs->AbsolutePosition() == lRow) return true;
  rs->MoveFirst();
  for (int32_t i = 1; i < lRow && !rs->Eof(); ++i) rs->MoveNext();
  return !rs->Eof();
}

std::vector<std::pair<std::string, Variant>> KeysOf(const ImportRun& run) {
  std::vector<std::pair<std::string, Variant>> keys;
  for (const char* sName : KeyFields(run.DataType)) {
    if (run.Rows->FieldIndex(sName) >= 0) keys.emplace_back(sName, run.Rows->Value(sName));
  }
  return keys;
}

std::string KeysText(const std::vector<std::pair<std::string, Variant>>& keys) {
  std::string sText;
  for (const auto& [sName, vValue] : keys) {
    sText += (sText.empty() ? "" : ", ") + sName + " = " + ShowValue(vValue);
  }
  return sText;
}

std::string DataTypeText(int32_t iDataType) {
  const DataTypeInfo* info = FindDataType(iDataType);
  return std::to_string(iDataType) + (info != nullptr ? std::string(" ") + info->sName : "");
}

// ---- the field at fault --------------------------------------------------------------------

struct Candidate {
  const ImportRun::FieldRead* read = nullptr;
  Variant value;
};

// The last field read (latest first) whose value passes the test.
template <class Test>
Candidate LastRead(const ImportRun& run, Test&& test) {
  for (auto it = run.Reads.rbegin(); it != run.Reads.rend(); ++it) {
    if (!MoveTo(run.Rows, it->Row) || run.Rows->FieldIndex(it->Name) < 0) continue;
    const Variant& vValue = run.Rows->Value(it->Name);
    if (test(*it, vValue)) return {&*it, vValue};
  }
  return {};
}

bool IsNonNumericText(const Variant& vValue) {
  if (!vValue.IsString()) return false;
  try {
    vValue.ToDouble();
    return false;
  } catch (const automation::Error&) {
    return true;
  }
}

double Magnitude(const Variant& vValue) {
  if (!vValue.IsNumeric()) return 0;
  try {
    return std::fabs(vValue.ToDouble());
  } catch (const automation::Error&) {
    return 0;
  }
}

// The number after "FExternID = " in GetNativeID's description.
std::optional<int64_t> ExternIDOf(const std::string& sDescription) {
  const std::string sMarker = "FExternID = ";
  const size_t lAt = sDescription.find(sMarker);
  if (lAt == std::string::npos) return std::nullopt;
  return std::strtoll(sDescription.c_str() + lAt + sMarker.size(), nullptr, 10);
}

bool IsMissingCurrency(const automation::Error& e) {
  const std::string& s = e.Description();
  return e.Number() == kErrInvalidData &&
         (s == "Invalid CurrencyID" ||
          (s.rfind("Currency ", 0) == 0 && s.find(" does not exist.") != std::string::npos));
}

std::string ParameterText(const ado::FailurePoint& point) {
  static const std::pair<ado::DataTypeEnum, const char*> kNames[] = {
      {ado::adSmallInt, "adSmallInt"}, {ado::adInteger, "adInteger"},
      {ado::adSingle, "adSingle"},     {ado::adDouble, "adDouble"},
      {ado::adCurrency, "adCurrency"}, {ado::adDate, "adDate"},
      {ado::adBoolean, "adBoolean"},   {ado::adChar, "adChar"},
      {ado::adVarChar, "adVarChar"},   {ado::adVarWChar, "adVarWChar"},
      {ado::adDBTimeStamp, "adDBTimeStamp"}};
  std::string sType = "type " + std::to_string(point.Type);
  for (const auto& [iType, sName] : kNames) {
    if (iType == point.Type) sType = sName;
  }
  if (point.Size > 0) sType += "(" + std::to_string(point.Size) + ")";
  return "parameter " + std::to_string(point.Parameter) + " (" + sType + ")";
}

// The field at fault, from what the ADO layer saw or from the kind of error.
Candidate FindField(const ImportRun& run, const automation::Error& e,
                    const ado::FailurePoint& point, std::string& sWhere) {
  if (point.Parameter > 0) {
    sWhere = ParameterText(point);
    return LastRead(run, [&](const auto&, const Variant& v) { return v == point.Value; });
  }
  if (!point.Column.empty()) {
    sWhere = "column " + point.Column;
    Candidate named = LastRead(run, [&](const ImportRun::FieldRead& read, const Variant&) {
      return automation::EqualsNoCase(read.Name, point.Column);
    });
    if (named.read != nullptr || e.Description().rfind("String or binary", 0) != 0) return named;
    // A text too long for its column: the longest text the writer read.
    Candidate longest;
    size_t lLongest = 0;
    for (const ImportRun::FieldRead& read : run.Reads) {
      if (!MoveTo(run.Rows, read.Row) || run.Rows->FieldIndex(read.Name) < 0) continue;
      const Variant& v = run.Rows->Value(read.Name);
      if (v.IsString() && v.Get<std::string>()->size() > lLongest) {
        lLongest = v.Get<std::string>()->size();
        longest = {&read, v};
      }
    }
    return longest;
  }
  switch (e.Number()) {
    case automation::kInvalidUseOfNull:
      return LastRead(run, [](const auto&, const Variant& v) { return v.IsNull(); });
    case automation::kTypeMismatch:
      return LastRead(run, [](const auto&, const Variant& v) { return IsNonNumericText(v); });
    case automation::kOverflow: {
      Candidate largest;
      for (const ImportRun::FieldRead& read : run.Reads) {
        if (!MoveTo(run.Rows, read.Row) || run.Rows->FieldIndex(read.Name) < 0) continue;
        const Variant& v = run.Rows->Value(read.Name);
        if (Magnitude(v) > 2147483647.0 && Magnitude(v) > Magnitude(largest.value)) {
          largest = {&read, v};
        }
      }
      return largest;
    }
    default:
      break;
  }
  if (IsMissingCurrency(e)) {
    // "Currency 9 does not exist." names the id: of a voucher's entries, the one that holds it.
    const size_t lAt = e.Description().find_first_of("0123456789");
    const bool bNamed = lAt != std::string::npos;
    const double dID = bNamed ? std::strtod(e.Description().c_str() + lAt, nullptr) : 0;
    return LastRead(run, [&](const ImportRun::FieldRead& read, const Variant& v) {
      return read.Name == "FCurrencyID" && (!bNamed || (v.IsNumeric() && Magnitude(v) == dID));
    });
  }
  if (e.Source() == kNativeIDSource) {
    const std::optional<int64_t> lID = ExternIDOf(e.Description());
    if (!lID) return {};
    return LastRead(run, [&](const auto&, const Variant& v) {
      return v.IsNumeric() && Magnitude(v) == std::fabs(static_cast<double>(*lID));
    });
  }
  return {};
}

// ---- fix-ups -------------------------------------------------------------------------------

std::string ItemKindOfClass(int32_t lClass) {
  for (const DataTypeInfo& info : DataTypes()) {
    if (info.lCode != kAnyItemClass && info.lCode != kSettleType &&
        ItemClassOfDataType(info.lCode) == lClass) {
      return info.sName;
    }
  }
  return lClass == ItemClassOfDataType(kSettleType) ? "settlement methods"
                                                    : "item class " + std::to_string(lClass);
}

// The number of the item or account one level up: the text before the last point.
std::string ParentNumber(const std::string& sNumber) {
  const size_t lDot = sNumber.rfind('.');
  return lDot == std::string::npos ? std::string() : sNumber.substr(0, lDot);
}

ado::RecordsetPtr Query(const ImportRun& run, const std::string& sSql) {
  ado::CommandPtr pCommand = run.NewCommand();
  pCommand->CommandText = sSql;
  return pCommand->Execute();
}

// The item rows behind the RP item rows (t_RP_ICItem holds the materials under their GL item
// ids): the same columns as read from t_Item.
constexpr const char* kRPItems =
    "t_RP_ICItem t2 Join t_Item i On i.FItemID = t2.FItemID";

// "<kind> FItemID = <source id> (FFullNumber '<number>')" of an item row read as
// (FItemClassID, FExternID, FNumber).
std::string ItemRowText(const ado::RecordsetPtr& rs) {
  return ItemKindOfClass(rs->Value(0).ToLong()) + " FItemID = " + rs->Value(1).ToString() +
         " (FFullNumber " + ShowValue(rs->Value(2)) + ")";
}

// Rows that share one number, one line per number: rs holds the number first and is ordered by
// it; fRow gives the text of its current row.
std::vector<std::string> SharedNumbers(const ado::RecordsetPtr& rs, const char* sNumberField,
                                       const std::function<std::string()>& fRow) {
  std::vector<std::string> offenders;
  std::string sNumber;
  for (; !rs->Eof() && offenders.size() <= kMaxOffenders; rs->MoveNext()) {
    const std::string sThis = rs->Value(0).ToString();
    const std::string sRow = fRow();
    if (offenders.empty() || sThis != sNumber) {
      offenders.push_back(sNumberField + (" " + ShowValue(Variant(sThis))) + ": " + sRow);
      sNumber = sThis;
    } else {
      offenders.back() += ", " + sRow;
    }
  }
  return offenders;
}

// The rows that make the fix-up of run.Step fail with e, read from the GL.
std::vector<std::string> FixUpOffenders(const ImportRun& run, bool bDuplicate) {
  std::vector<std::string> offenders;
  const std::string sStep = run.Step;
  const bool bAccounts = sStep == kAccountRootStep;
  const bool bItems = sStep == kItemParentStep;
  const bool bRPTop = sStep == kRPItemTopStep;
  const bool bRPParent = sStep == kRPItemParentStep;
  if (!bAccounts && !bItems && !bRPTop && !bRPParent) return offenders;
  // Item rows as t2 with their class and source id.
  const std::string sItems = bItems ? "t_Item t2" : kRPItems;
  const std::string sClass = bItems ? "t2.FItemClassID" : "i.FItemClassID";
  const std::string sExtern = bItems ? "t2.FExternID" : "i.FExternID";
  ado::RecordsetPtr rs;
  if (bDuplicate) {
    if (bAccounts) {
      rs = Query(run, "Select FNumber, FAccountID From t_Account Where FNumber In "
                      "(Select FNumber From t_Account Group By FNumber "
                      "Having Count(*) > 1) Order By FNumber, FAccountID");
      return SharedNumbers(rs, "FNumber",
                           [&] { return "FAccountID = " + rs->Value(1).ToString(); });
    }
    const std::string sTable = bItems ? "t_Item" : "t_RP_ICItem";
    rs = Query(run, "Select t2.FNumber, " + sClass + ", " + sExtern + " From " + sItems +
                        " Where t2.FNumber In (Select FNumber From " + sTable +
                        " Group By FNumber Having Count(*) > 1) Order By t2.FNumber, " + sClass +
                        ", " + sExtern);
    return SharedNumbers(rs, "FFullNumber", [&] {
      return ItemKindOfClass(rs->Value(1).ToLong()) + " FItemID = " + rs->Value(2).ToString();
    });
  }
  if (bAccounts) {
    rs = Query(run, "Select t2.FAccountID, t2.FNumber From t_Account t2 "
                    "Where t2.FRootID = 0 And t2.FAccountID > 0 And t2.FLevel > 1 "
                    "And Not Exists (Select 1 From t_Account t1 "
                    "Where t2.FNumber LIKE t1.FNumber + '.%' And t1.FLevel = 1) "
                    "Order By t2.FNumber");
    for (; !rs->Eof() && offenders.size() < kMaxOffenders; rs->MoveNext()) {
      const std::string sNumber = rs->Value(1).ToString();
      offenders.push_back("FAccountID = " + rs->Value(0).ToString() + " (FNumber " +
                          ShowValue(Variant(sNumber)) + "): no level-1 account " +
                          ShowValue(Variant(sNumber.substr(0, sNumber.find('.')))));
    }
    return offenders;
  }
  // Items (of every kind) and RP items (materials) whose parent or level-1 top is missing.
  const std::string sParentTable = bItems ? "t_Item" : "t_RP_ICItem";
  const std::string sMissing =
      bRPTop ? "t2.FTopID = 0 And t2.FItemID > 0 And t2.FLevel > 1 And Not Exists (Select 1 "
               "From t_RP_ICItem t1 Where t2.FNumber LIKE t1.FNumber + '.%' And t1.FLevel = 1)"
             : "t2.FParentID = 0 And t2.FLevel > 1 And Not Exists (Select 1 From " +
                   sParentTable + " t1 Where t2.FNumber LIKE t1.FNumber + '.%' "
                   "And t2.FLevel - 1 = t1.FLevel)";
  rs = Query(run, "Select " + sClass + ", " + sExtern + ", t2.FNumber From " + sItems +
                      " Where " + sMissing + " Order By " + sClass + ", t2.FNumber");
  const std::string sKind = bItems ? "item" : "material";
  for (; !rs->Eof() && offenders.size() < kMaxOffenders; rs->MoveNext()) {
    const std::string sNumber = rs->Value(2).ToString();
    const std::string sRoot = sNumber.substr(0, sNumber.find('.'));
    const std::string sMissingRow =
        bRPTop ? "no level-1 " + sKind + " " + ShowValue(Variant(sRoot))
               : "no " + sKind + " " + ShowValue(Variant(ParentNumber(sNumber))) + " one level up";
    offenders.push_back(ItemRowText(rs) + ": " + sMissingRow);
  }
  return offenders;
}

// ---- hints ---------------------------------------------------------------------------------

std::string Hint(const RunFailure& f, const automation::Error& e, bool bDuplicate,
                 bool bNullColumn) {
  const bool bAccounts = f.Step == kAccountRootStep;
  const bool bMaterials = f.Step == kRPItemTopStep || f.Step == kRPItemParentStep;
  const bool bItems = f.Step == kItemParentStep || bMaterials;
  if (bMaterials && bDuplicate) {
    return "two materials carry one number: give each material its own FFullNumber in the source";
  }
  if (bMaterials && bNullColumn) {
    return "a material's parent or level-1 top is not a material (materials keep a tree of their "
           "own): add the material whose FFullNumber begins this one's (31 for 31.001) to the "
           "source, or correct FFullNumber and FLevel";
  }
  if ((bAccounts || bItems) && bDuplicate) {
    return bAccounts
               ? "two accounts carry one number: give each account its own FNumber in the source"
               : "two items carry one number (the parent search runs over items of every kind): "
                 "give each item its own FFullNumber, and each kind its own number range "
                 "(e.g. suppliers 21..., materials 31...)";
  }
  if ((bAccounts || bItems) && bNullColumn) {
    return bAccounts
               ? "an account has no level-1 account above it: add the account whose FNumber "
                 "begins this one's (1002 for 1002.01) to the source, or correct FNumber and FLevel"
               : "an item's parent is missing: add the item one level up whose FFullNumber begins "
                 "this one's (21 for 21.001) to the source, with or before its children, or "
                 "correct FFullNumber and FLevel";
  }
  if (IsMissingCurrency(e)) {
    return "FCurrencyID names a currency the GL does not hold: add the currency to the source "
           "and import the currencies (data type 1) first, or correct FCurrencyID";
  }
  if (e.Source() == kNativeIDSource) {
    const size_t lAt = e.Description().find("FItemClassID = ");
    const int32_t lClass =
        lAt == std::string::npos ? 0 : std::atoi(e.Description().c_str() + lAt + 15);
    const std::optional<int64_t> lID = ExternIDOf(e.Description());
    const std::string sField = f.Field && !f.Field->Name.empty() ? f.Field->Name : "the reference";
    return "the source has no " + (lClass == 0 ? std::string("item of any kind")
                                               : "item among its " + ItemKindOfClass(lClass)) +
           " with FItemID " + (lID ? std::to_string(*lID) : std::string("?")) +
           " (the on-demand import did not bring one): add it to the source, or correct " +
           sField + " on this row";
  }
  return "";
}

}  // namespace

std::string ShowValue(const Variant& vValue) {
  if (vValue.IsNull()) return "Null";
  if (vValue.IsEmpty()) return "Empty";
  if (vValue.IsString()) {
    const std::string& sText = *vValue.Get<std::string>();
    const size_t lChars = automation::CharLength(sText);
    if (lChars <= kShownChars) return "'" + sText + "'";
    return "'" + automation::CharSubstr(sText, 0, kShownChars) + "...' (" +
           std::to_string(lChars) + " characters)";
  }
  try {
    return vValue.ToString();
  } catch (const automation::Error&) {
    return "(a value that has no text form)";
  }
}

void NoteRunFailure(ImportRun& run, const automation::Error& error) {
  // Read before any statement of our own replaces it.
  const ado::FailurePoint point = ado::LastFailurePoint();
  try {
    if (tFailure && tFailure->Number == error.Number() && tFailure->Source == error.Source() &&
        tFailure->Description == error.Description() && tFailure->DataType != 0) {
      // A nested run noted it already: this run is the one it was started from.
      const int32_t lRow = run.Rows->AbsolutePosition();
      tFailure->During.push_back("the on-demand import for " + DataTypeText(run.DataType) +
                                 ", source row " + std::to_string(lRow) + " of " +
                                 std::to_string(run.Rows->RecordCount()) + " (" +
                                 KeysText(KeysOf(run)) + ")");
      return;
    }
    RunFailure f;
    f.Number = error.Number();
    f.Source = error.Source();
    f.Description = error.Description();
    f.DataType = run.DataType;
    f.Step = run.Step;
    f.RowCount = run.Rows->RecordCount();
    f.Column = point.Column.empty() ? ""
                                    : (point.Table.empty() ? "" : point.Table + ".") + point.Column;
    tFailure = f;  // what is known so far stands even if the rest fails

    const bool bDuplicate = error.Description().rfind("Subquery returned more than 1 value", 0) == 0;
    const bool bNullColumn = error.Description().rfind("Cannot insert the value NULL", 0) == 0;
    if (f.Step.empty()) {
      const int32_t lCurrent = run.Rows->AbsolutePosition();
      std::string sWhere;
      Candidate field = FindField(run, error, point, sWhere);
      if (field.read != nullptr) {
        f.Field = FailedField{field.read->Name, field.value, sWhere};
        f.Row = field.read->Row;
      } else if (point.Parameter > 0) {
        f.Field = FailedField{"", point.Value, sWhere};
      }
      if (f.Row == 0) f.Row = lCurrent;
      if (MoveTo(run.Rows, f.Row)) f.Keys = KeysOf(run);
    } else {
      f.Offenders = FixUpOffenders(run, bDuplicate);
    }
    f.Hint = Hint(f, error, bDuplicate, bNullColumn);
    tFailure = std::move(f);
  } catch (...) {
    // The note is a courtesy: the error itself goes on unchanged.
  }
}

const RunFailure* RunFailureOf(const automation::Error& error) {
  if (!tFailure || tFailure->Number != error.Number() || tFailure->Source != error.Source() ||
      tFailure->Description != error.Description()) {
    return nullptr;
  }
  return &*tFailure;
}

void ClearRunFailure() { tFailure.reset(); }

std::vector<std::string> DescribeRunFailure(const RunFailure& f) {
  std::vector<std::string> lines;
  lines.push_back("data type: " + DataTypeText(f.DataType));
  if (!f.Step.empty()) {
    lines.push_back("failed in: " + f.Step + ", after the last of " +
                    std::to_string(f.RowCount) + " source rows");
  } else if (f.Row > 0) {
    std::string sRow = "source row: " + std::to_string(f.Row) + " of " + std::to_string(f.RowCount);
    if (!f.Keys.empty()) sRow += " (" + KeysText(f.Keys) + ")";
    lines.push_back(sRow);
  }
  if (f.Field) {
    std::string sField = "field: " + (f.Field->Name.empty() ? std::string("(not a source field)")
                                                            : f.Field->Name) +
                         " = " + ShowValue(f.Field->Value);
    if (!f.Field->Where.empty()) sField += ", as " + f.Field->Where;
    lines.push_back(sField);
  }
  if (!f.Column.empty() && (!f.Field || f.Field->Where.find(f.Column) == std::string::npos)) {
    lines.push_back("column: " + f.Column);
  }
  for (const std::string& sOffender : f.Offenders) lines.push_back("rows at fault: " + sOffender);
  for (const std::string& sDuring : f.During) lines.push_back("during: " + sDuring);
  if (!f.Hint.empty()) lines.push_back("hint: " + f.Hint);
  return lines;
}

}  // namespace opvgl
