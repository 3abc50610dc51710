// Preset guard and small ledger lookups (see preset_lookups.h).
#include "ledger_utils/preset_lookups.h"

#include "common/sql_text.h"
#include "interfaces/ado.h"
#include "ledger_utils/call_context.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "platform/automation/variant_change.h"
#include "services/messages.h"

namespace opvgl {
namespace {

using automation::Date;
using automation::Variant;

// One guarded operation: the query prefix that the object id is appended to, the untranslated
// message and the error source.
struct PresetRule {
  const char* sQuery;
  const char* sMessage;
  const char* sSource;
};

// Indexed by operation minus 1, so the order must match PresetOperation 1 to 4.
const PresetRule kPresetRules[] = {
    {"Select FControl From t_MeasureUnit where FMeasureUnitID =", "集团预设计量单位不允许修改",
     "OPVGLUnit.MeasureUnitUpdate.Update"},
    {"Select FControl From t_MeasureUnit where FMeasureUnitID =", "集团预设计量单位不允许删除",
     "OPVGLUnit.MeasureUnitUpdate.Delete"},
    {"Select FControl From t_Settle where FItemID =", "集团预设结算方式不允许修改",
     "OPVGLSettType.SettTypeUpdate.Update"},
    {"Select FControl From t_Settle where FItemID =", "集团预设结算方式不允许删除",
     "OPVGLSettType.SettTypeUpdate.Delete"},
};

// The date of a year, month and day with the calendar's roll-over (29 February of a year
// without it is 1 March).
Date DateSerial(int year, int month, int day) {
  // Starts from the first of the month and adds day - 1 serial days, so a day past the month's end
  // spills over: 2021, 2, 29 gives 1 March 2021.
  return Date(Date::FromParts(year, month, 1).Serial() + (day - 1));
}

int YearOf(Date dDate) {
  int year, month, day, hour, minute, second;
  dDate.Parts(year, month, day, hour, minute, second);
  return year;
}

}  // namespace

void CheckPresetControl(const CDataSource& oDataSource, int32_t lObjectID, int32_t iOperation) {
  // The range check comes before the table lookup, which keeps the index within the four rules.
  if (iOperation < kUpdateMeasureUnit || iOperation > kDeleteSettleType) {
    automation::RaiseRuntime(automation::kInvalidProcedureCall, "OPVGL.Globals.CheckPresetControl");
  }
  const PresetRule& rule = kPresetRules[iOperation - 1];
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  ado::RecordsetPtr pRows = pConnection->Execute(rule.sQuery + std::to_string(lObjectID));
  // Reads the current row without an EOF check, so an id with no row raises at this read.
  if (pRows->Value("FControl").ToLong() != 1) return;
  const std::string sLanguage = ledger::LanguageOf(oDataSource);
  automation::Raise(kErrNoRight, rule.sSource, TranslateText(rule.sMessage, sLanguage));
}

int32_t GetICMaxInterID(const CDataSource& oDataSource, const std::string& sTableName) {
  try {
    ado::CommandPtr pCommand = ado::Command::Create();
    pCommand->SetActiveConnection(oDataSource.Connection());
    pCommand->CommandType = ado::adCmdStoredProc;
    pCommand->CommandText = "GetICMaxNum";
    pCommand->Append(ado::Command::CreateParameter("@TableName", ado::adVarChar, ado::adParamInput,
                                                   50, Variant(sTableName)));
    pCommand->Append(ado::Command::CreateParameter("@FInterID", ado::adInteger, ado::adParamOutput));
    pCommand->Execute();
    // The output is converted to text, trimmed and read as a number before the 32-bit conversion;
    // any conversion error is caught below like a database error.
    const std::string sValue = automation::Trim(pCommand->ParameterAt(1)->Value.ToString());
    return Variant(automation::Val(sValue)).ToLong();
  } catch (const automation::Error&) {
    return -1;
  }
}

bool IsDetailAccount(const CDataSource& oDataSource, int32_t lAccountID) {
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  pConnection->CursorLocation = ado::adUseClient;
  ado::RecordsetPtr pRows = pConnection->Execute("SELECT Fdetail from t_Account " +
                                                 std::string("Where  FAccountID = ") +
                                                 std::to_string(lAccountID));
  // No EOF check is made here, so a missing account raises on this read before Close is reached.
  const bool bDetail = pRows->Value("FDETAIL").ToBool();
  pRows->Close();
  return bDetail;
}

std::string AccountNumberCondition(const CDataSource& oDataSource, int32_t lAccountID) {
  ado::ConnectionPtr pConnection = oDataSource.Connection();
  ado::RecordsetPtr pRows = pConnection->Execute("Select FNumber FROM T_Account where FAccountID=" +
                                                 std::to_string(lAccountID));
  if (!ledger::HasRow(pRows)) return "";
  // Both literals use the quoted number; the '.%' pattern takes the accounts below it, so 1001
  // matches 1001.01 but not 10011.
  const std::string sNumber = QuoteSQL(pRows->Value("FNumber").ToString());
  return " (a.FNumber = '" + sNumber + "' OR a.FNumber Like '" + sNumber + ".%') ";
}

bool UserTableExists(const CDataSource& oDataSource, const std::string& sTableName) {
  try {
    ado::ConnectionPtr pConnection = oDataSource.Connection();
    ado::RecordsetPtr pRows = pConnection->Execute("select id from sysobjects where Name = '" +
                                                   QuoteSQL(sTableName) + "' and Xtype = 'U'");
    pConnection->Close();  // the recordset stays readable without its connection
    return ledger::HasRow(pRows);
  } catch (const automation::Error&) {
    return false;
  }
}

std::vector<std::string> SplitTrimmed(const std::string& sText, const Variant& vDelimiter) {
  const std::string sDelimiter = vDelimiter.ToString();
  std::vector<std::string> pieces;
  std::string sRest = sText;
  // An empty delimiter skips the loop entirely, and the whole trimmed text becomes a single piece.
  while (!sDelimiter.empty()) {
    // Trimming before each search drops the blanks around a delimiter, so a piece made only of
    // blanks comes out empty.
    sRest = automation::Trim(sRest);
    size_t at = sRest.find(sDelimiter);
    if (at == std::string::npos) break;
    pieces.push_back(automation::Trim(sRest.substr(0, at)));
    // For "a, ,b," with "," this yields "a", "" and "b"; the rest left after the final comma is
    // empty and is dropped below.
    sRest = sRest.substr(at + sDelimiter.size());
  }
  sRest = automation::Trim(sRest);
  if (!sRest.empty()) pieces.push_back(sRest);
  return pieces;
}

int32_t WholeYearsBetween(Date dStart, Date dEnd) {
  int year, month, day, hour, minute, second;
  // Only the start's month and day are kept, and each step rebuilds the date from them.
  dStart.Parts(year, month, day, hour, minute, second);
  Date dRunning = dStart;
  int32_t lCount = 0;
  if (dEnd < dRunning) {
    while (dEnd < dRunning) {
      dRunning = DateSerial(YearOf(dRunning) - 1, month, day);
      ++lCount;
    }
    // From 1 June 2020 to 31 May 2019 the loop steps to 1 June 2019 and then to 1 June 2018,
    // giving -2.
    return -lCount;
  }
  if (dEnd == dRunning) return 0;
  while (dEnd > dRunning) {
    dRunning = DateSerial(YearOf(dRunning) + 1, month, day);
    ++lCount;
  }
  // An overshoot means the last step passed dEnd and is not a whole year: 1 June 2020 to 31 May
  // 2021 reaches 1 June 2021 and gives 0.
  return dRunning > dEnd ? lCount - 1 : lCount;
}

}  // namespace opvgl
