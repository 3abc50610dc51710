// Period and date helpers (see period_helpers.h).
#include "ledger_utils/period_helpers.h"

#include "interfaces/complus.h"
#include "interfaces/period_date.h"
#include "ledger_utils/call_context.h"
#include "platform/automation/error.h"
#include "posting/post_context.h"
#include "services/messages.h"
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Date;
using automation::Variant;

int32_t ProfileLong(const CDataSource& oDataSource, const char* sKey) {
  return GetSystemProfile(oDataSource, sKey, "GL").ToLong();
}

}  // namespace

// Works on a copy so that lYear keeps its value when the calendar component raises; only a
// successful lookup writes the year back.
int32_t PeriodFromDate(const CDataSource& oDataSource, Date dDate, int32_t& lYear) {
  try {
    int32_t lFoundYear = lYear;
    int32_t lPeriod = 0;
    posting::GetPeriodByDate(ledger::PropsStringOf(oDataSource), dDate, lFoundYear, lPeriod);
    lYear = lFoundYear;
    return lPeriod;
  } catch (const automation::Error& error) {
    // The number and description stay as they were, and this routine's name is appended to the
    // source so the error shows the call chain.
    automation::Raise(error.Number(), error.Source() + "   Globals::PeriodFromDate()", error.Description());
  }
}

int32_t QueryPeriodFromDate(const CDataSource& oDataSource, Date dDate, int32_t& lFirst) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(oDataSource.Connection());
  pCommand->CommandType = ado::adCmdStoredProc;
  // A command timeout of 0 lets the procedure run with no time limit.
  pCommand->CommandTimeout = 0;
  pCommand->CommandText = "sp_PeriodFromDate";
  pCommand->Append(ado::Command::CreateParameter("", ado::adDBTimeStamp, ado::adParamInput, 0, Variant(dDate)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamOutput));
  pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamOutput));
  pCommand->Execute();
  // Parameter positions follow the Append order above: 0 is the date, 1 the first output (the
  // year) and 2 the second (the period).
  lFirst = pCommand->ParameterAt(1)->Value.ToLong();
  return pCommand->ParameterAt(2)->Value.ToLong();
}

void PeriodDatesByNumber(int32_t lPeriodNumber, Date& dStart, Date& dEnd,
                         const ado::ConnectionPtr& pConnection, ado::RecordsetPtr& pRows,
                         int32_t lYear) {
  ado::RecordsetPtr pCount =
      pConnection->Execute("select count(fperiod) from T_PeriodDate where FYear=" + std::to_string(lYear));
  // A year without rows counts as 0, which skips the roll-over and queries the number as given.
  const int32_t lCount = ledger::HasRow(pCount) ? pCount->Value(0).ToLong() : 0;
  int32_t lPeriod = lPeriodNumber;
  if (lCount > 0 && lPeriodNumber > lCount) {
    // A whole multiple of the count is the last period of its year, not a period 0.
    lYear += (lPeriodNumber - 1) / lCount;
    // With 12 periods a year, number 25 gives year + 2 and period 1, and number 24 gives year + 1
    // and period 12.
    lPeriod = (lPeriodNumber - 1) % lCount + 1;
  }
  pRows = pConnection->Execute("select FStartDate,FEndDate from T_PeriodDate where fperiod=" +
                               std::to_string(lPeriod) + " and FYear=" + std::to_string(lYear));
  // Reads the current row without checking for one, so a period the calendar does not hold raises
  // here.
  dStart = pRows->Value("FStartDate").ToDate();
  dEnd = pRows->Value("FEndDate").ToDate();
}

int32_t LastPeriodNumber(const ado::ConnectionPtr& pConnection) {
  // Declared outside the try so the catch can return the period count as far as it was read, or 0
  // when reading it failed.
  int32_t lPeriodCount = 0;
  try {
    const int32_t lAdjustCheck = GetSystemProfile(pConnection, "AdjustPeriodCheck", "GL", Variant("0")).ToLong();
    lPeriodCount = GetSystemProfile(pConnection, "PeriodCount", "GL", Variant("12")).ToLong();
    if (lAdjustCheck != 1) return lPeriodCount;
    ado::RecordsetPtr pRows =
        pConnection->Execute("SELECT isnull(max(fnumber),0) as fmaxnumber FROM t_GlAdjustPeriod");
    if (!ledger::HasRow(pRows)) return lPeriodCount;
    const int32_t lMaxNumber = pRows->Value("fmaxnumber").ToLong();
    return lMaxNumber == 0 ? lPeriodCount : lMaxNumber;
  } catch (const automation::Error&) {
    return lPeriodCount;
  }
}

Date PeriodDate(const CDataSource& oDataSource, int32_t lYear, int32_t lPeriod, bool bStart) {
  // The defaults are filled in before the roll-over loop so that it steps from the actual current
  // period and year.
  if (lPeriod == 0) lPeriod = ProfileLong(oDataSource, "CurrentPeriod");
  const int32_t lLast = LastPeriodNumber(oDataSource.Connection());
  if (lYear == 0) lYear = ProfileLong(oDataSource, "CurrentYear");
  const int32_t lCount = GetSystemProfile(oDataSource, "PeriodCount", "GL", Variant("12")).ToLong();
  // A period is adjusting when it lies above the regular count and not above the last number; with
  // count 12 and last 14, that means periods 13 and 14.
  auto isAdjusting = [&](int32_t p) { return lCount < p && p <= lLast; };
  if (isAdjusting(lPeriod)) return GetLastDay(oDataSource, lYear);
  // Without a last period number (the settings could not be read) there is nothing to step by.
  while (lLast > 0 && lPeriod > lLast) {
    ++lYear;
    // With 12 regular periods and 13 as the last, period 26 becomes 13 of the next year, which is
    // adjusting and returns that year's last day.
    lPeriod -= lLast;
    if (isAdjusting(lPeriod)) return GetLastDay(oDataSource, lYear);
  }
  try {
    auto pCalendar = complus::GetObjectContext().CreateInstance<perioddate::clsPeriodDate>(
        perioddate::kPeriodDateProgId);
    Date dStart, dEnd;
    pCalendar->GetPeriodStartEnd(ledger::PropsStringOf(oDataSource), lPeriod, lYear, dStart, dEnd);
    return bStart ? dStart : dEnd;
  } catch (const automation::Error& error) {
    automation::Raise(error.Number(), error.Source() + "   clsPeriodDate::GetPeriodStartEnd()",
                      error.Description());
  }
}

double PeriodStartDate(const CDataSource& oDataSource, int32_t lYear, int32_t lPeriod) {
  return PeriodDate(oDataSource, lYear, lPeriod, true).Serial();
}

Date GetLastDay(const CDataSource& oDataSource, int32_t lYear) {
  try {
    ado::ConnectionPtr pConnection = oDataSource.Connection();
    ado::RecordsetPtr pRows = pConnection->Execute(
        "Select Max(FEndDate) as FEndDate from t_PeriodDate Where FYear=" + std::to_string(lYear));
    // The maximum has already been queried with the given year, so CurrentYear only shapes the 31
    // December fallback.
    if (lYear <= 0) lYear = ProfileLong(oDataSource, "CurrentYear");
    Date dLastDay = Date::FromParts(lYear, 12, 31);
    if (ledger::HasRow(pRows)) {
      // An aggregate returns one row even for a year with no periods, and that shows as a Null end
      // date.
      if (!pRows->Value("FEndDate").IsNull()) return pRows->Value("FEndDate").ToDate();
      ado::RecordsetPtr pFirst = pConnection->Execute("Select Min(FStartDate) as FStartDate from t_PeriodDate");
      if (ledger::HasRow(pFirst) && !pFirst->Value("FStartDate").IsNull()) {
        // One serial day before the calendar's first start, so a calendar beginning 1 April gives
        // 31 March.
        return Date(pFirst->Value("FStartDate").ToDate().Serial() - 1);
      }
    }
    return dLastDay;
  } catch (const automation::Error& error) {
    const std::string sLanguage = ledger::LanguageOf(oDataSource);
    // The new source replaces the error's source instead of extending it.
    automation::Raise(error.Number(), "\r\nOPVGLLedger.Ledger.GetLastDay",
                      TranslateText(error.Description(), sLanguage));
  }
}

}  // namespace opvgl
