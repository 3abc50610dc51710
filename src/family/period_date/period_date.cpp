// The fiscal calendar stand-in (see period_date.h).
#include "family/period_date/period_date.h"

#include <cmath>

#include "family/security/security_info.h"
#include "interfaces/ado.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::Variant;

constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);

ado::RecordsetPtr Query(const std::string& sDsn, const std::string& sText,
                        std::vector<ado::ParameterPtr> parameters) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(ConnectStringOfDsn(sDsn));
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = sText;
  for (auto& parameter : parameters) pCommand->Append(std::move(parameter));
  return pCommand->Execute();
}

ado::ParameterPtr IntegerParameter(int32_t lValue) {
  return ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lValue));
}

ado::ParameterPtr DateParameter(const automation::Date& dValue) {
  return ado::Command::CreateParameter("", ado::adDBTimeStamp, ado::adParamInput, 0,
                                       Variant(dValue));
}

}  // namespace

Variant PeriodDateStandIn::GetPeriod(const std::string& sDsn, const automation::Date& dDate,
                                     int32_t& lPeriod) {
  // The calendar's dates are whole days: compare the day the date falls on.
  automation::Date dDay(std::floor(dDate.Serial()));
  ado::RecordsetPtr pRows =
      Query(sDsn,
            "SELECT FYear, FPeriod FROM t_PeriodDate WHERE FStartDate <= ? AND FEndDate >= ? "
            "ORDER BY FYear, FPeriod",
            {DateParameter(dDay), DateParameter(dDay)});
  if (pRows->State() != ado::adStateOpen || pRows->Eof()) {
    automation::Raise(kErrInvalidData, "PeriodDate.clsPeriodDate.GetPeriod",
                      "The date " + dDate.ToString() + " lies outside the fiscal calendar.");
  }
  lPeriod = pRows->Value("FPeriod").ToLong();
  return Variant(pRows->Value("FYear").ToLong());
}

void PeriodDateStandIn::GetPeriodStartEnd(const std::string& sDsn, int32_t& lPeriod,
                                          int32_t& lYear, automation::Date& dStart,
                                          automation::Date& dEnd) {
  ado::RecordsetPtr pRows =
      Query(sDsn, "SELECT FStartDate, FEndDate FROM t_PeriodDate WHERE FYear = ? AND FPeriod = ?",
            {IntegerParameter(lYear), IntegerParameter(lPeriod)});
  if (pRows->State() != ado::adStateOpen || pRows->Eof()) {
    automation::Raise(kErrInvalidData, "PeriodDate.clsPeriodDate.GetPeriodStartEnd",
                      "The fiscal calendar holds no period " + std::to_string(lPeriod) +
                          " of the year " + std::to_string(lYear) + ".");
  }
  dStart = pRows->Value("FStartDate").ToDate();
  dEnd = pRows->Value("FEndDate").ToDate();
}

Variant PeriodDateStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  auto is = [&](const char* member) { return automation::EqualsNoCase(name, member); };
  if (is("GetPeriod") && args.size() == 3) {
    int32_t lPeriod = args[2].IsEmpty() ? 0 : args[2].ToLong();
    Variant vYear = GetPeriod(args[0].ToString(), args[1].ToDate(), lPeriod);
    args[2] = Variant(lPeriod);
    return vYear;
  }
  if (is("GetPeriodStartEnd") && args.size() == 5) {
    int32_t lPeriod = args[1].ToLong();
    int32_t lYear = args[2].ToLong();
    automation::Date dStart;
    automation::Date dEnd;
    GetPeriodStartEnd(args[0].ToString(), lPeriod, lYear, dStart, dEnd);
    args[1] = Variant(lPeriod);
    args[2] = Variant(lYear);
    args[3] = Variant(dStart);
    args[4] = Variant(dEnd);
    return Variant();
  }
  return automation::Object::InvokeByName(name, args);
}

void RegisterPeriodDate() {
  automation::RegisterClass(perioddate::kPeriodDateProgId,
                            [] { return std::make_shared<PeriodDateStandIn>(); });
}

}  // namespace family
