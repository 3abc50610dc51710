// What the routines of the adjusting-period posting library share: the posting context and the
// period settings (module state), period arithmetic, names of temporary tables, the keys of the
// parameter and table dictionaries, and a debugging trace.
//
// Library routines: they run on the caller's open connection and inside the caller's
// transaction, and never begin, commit or roll back one. Database and component errors pass to
// the caller unchanged unless a routine says otherwise.
//
// Module state lives per thread, as the module data of an apartment-threaded component does:
// each thread sees its own posting context and period settings, and two calls on one thread
// overwrite each other's. Nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "context/data_source.h"
#include "context/parse.h"
#include "interfaces/ado.h"
#include "platform/automation/date.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl::posting {

// ---- Keys of the parameter dictionary (spelt as stored dictionaries and callers spell them) --
inline constexpr const char* kLngType = "lngType";  // 1 = range by dates, else by periods (2)
inline constexpr const char* kStrStartDate = "strStartDate";  // "YYYY-MM-DD"; default today
inline constexpr const char* kStrEndDate = "strEndDate";      // "YYYY-MM-DD"; default today
inline constexpr const char* kLngStartYear = "lngStartYear";
inline constexpr const char* kLngStartPeriod = "lngStartPeriod";
inline constexpr const char* kLngEndYear = "lngEndYear";
inline constexpr const char* kLngEndPeriod = "lngEndPeriod";
inline constexpr const char* kBIncVchBlankout = "bIncVchBlankout";        // default False
inline constexpr const char* kBPostBalance = "bPostBalance";              // default False
inline constexpr const char* kBPostQtyBalance = "bPostQtyBalance";        // default False
inline constexpr const char* kBPostProfitAndLoss = "bPostProfitAndLoss";  // default False
inline constexpr const char* kBAddCurrBalance = "bAddCurrBalance";        // default False
inline constexpr const char* kBVirtualPostAgain = "bVirtualPostAgain";    // default True
// Misspelt on purpose: stored dictionaries and callers use this spelling.
inline constexpr const char* kBVirturalPost = "bVirturalPost";  // default False
inline constexpr const char* kLMaxAdjustPeriod = "lMaxAdjustPeriod";
inline constexpr const char* kLngPost = "lngPost";  // 1 = post, else unpost
inline constexpr const char* kLngUserID = "lngUserID";
inline constexpr const char* kLngAdjustYear = "lngAdjustYear";
inline constexpr const char* kLngVirtEndYear = "lngVirtEndYear";
inline constexpr const char* kLngVirtEndPeriod = "lngVirtEndPeriod";

// Defaults of the parameter dictionary's options that have one.
inline constexpr int32_t kDefaultLngType = 2;
inline constexpr bool kDefaultBVirtualPostAgain = true;

// ---- Keys of the table dictionary (also kept in the parameter dictionary by report sources) --
inline constexpr const char* kBalance = "#Balance";
inline constexpr const char* kQtyBalance = "#QtyBalance";
inline constexpr const char* kProfitAndLoss = "#ProfitAndLoss";
inline constexpr const char* kBalanceFrom = "#BalanceFrom";
inline constexpr const char* kQtyBalanceFrom = "#QtyBalanceFrom";
inline constexpr const char* kProfitAndLossFrom = "#ProfitAndLossFrom";
inline constexpr const char* kLngYear = "lngYear";
inline constexpr const char* kLngPeriod = "lngPeriod";
inline constexpr const char* kLngNextYear = "lngNextYear";
inline constexpr const char* kLngNextPeriod = "lngNextPeriod";

// The real tables, as the table dictionary names them.
inline constexpr const char* kRealBalance = "t_Balance";
inline constexpr const char* kRealQtyBalance = "t_quantityBalance";
inline constexpr const char* kRealProfitAndLoss = "t_ProfitAndLoss";

// True when sTableName, trimmed, equals sRealTable compared in upper case: the name of the real
// table rather than a virtual one.
bool IsRealTable(const std::string& sTableName, const std::string& sRealTable);
// True when sTableName is empty or all blanks: the dictionary names no table.
bool IsBlankTable(const std::string& sTableName);

// ---- Module state -------------------------------------------------------------------------

// The posting context and the period settings of the current thread.
struct PostModule {
  std::shared_ptr<CParse> Parse;            // set by InitPostContext
  std::shared_ptr<CDataSource> DataSource;  // dirty reads; set by InitPostContext
  int32_t CurrentYear = -1;                 // the rest is set by LoadPeriodSettings
  int32_t CurrentPeriod = -1;
  int32_t PeriodCount = 12;
  int32_t StartYear = -1;
  int32_t StartPeriod = -1;
};

// The module state of the calling thread.
PostModule& PostState();

// Parses sDsn into a new CParse held by the context, then builds the context's data source over
// it with dirty reads on. A property string that ParseString rejects (it raises on a duplicate
// key) raises &H80044044 with source "ParseString" and no description; the new parse object
// then stays in the context and the data source is left as it was.
void InitPostContext(const std::string& sDsn);

// Drops the context's parse object and data source.
void ReleasePostContext();

// Reads "CurrentYear" (-1), "CurrentPeriod" (-1), "PeriodCount" (12), "StartYear" (-1) and
// "StartPeriod" (-1) of category "GL" on pConnection, in that order, into PostState(); the
// defaults apply to missing rows. A value that is not a 32-bit integer raises the conversion
// error (13, 6 or 94 for Null) and leaves the settings read before it changed.
void LoadPeriodSettings(const ado::ConnectionPtr& pConnection);

// The period next to (lYear, lPeriod): iDirection 1 gives the following one (after
// lLastPeriod comes period 1 of the next year), -1 the preceding one (before period 1 comes
// lLastPeriod of the year before). Any other direction leaves lOutYear and lOutPeriod as they
// are. Never raises.
void StepPeriod(int32_t lYear, int32_t lPeriod, int32_t iDirection, int32_t lLastPeriod,
                int32_t& lOutYear, int32_t& lOutPeriod);

// The fiscal year and period of dDate in the calendar of the ledger that sDsn names, from the
// component "PeriodDate.clsPeriodDate" created through the object context. Returns 0. The
// component's errors (also 429 when it is not registered) pass through; the outputs are then
// left as they were.
int32_t GetPeriodByDate(const std::string& sDsn, const automation::Date& dDate,
                        int32_t& lOutYear, int32_t& lOutPeriod);

// 32 upper-case hexadecimal digits of a new random GUID (Data1, Data2, Data3, then the eight
// bytes of Data4), or "" when the system cannot give random bytes. Never raises.
std::string NewGuidString();

// A temporary table name: the prefix ("##tmp_Access" when the trimmed prefix is empty, else the
// prefix untouched) followed by NewGuidString(); "#Balance" thus gives a 40-character name of a
// connection-local table. Without a GUID, the prefix is followed by the decimal seconds since
// the start of the month (day × 86400 + hour × 3600 + minute × 60 + second) and a random number
// below 100,000,000.
std::string GetTempTableName(const std::string& sPrefix);

// Appends the current date and time, CR LF, sText and two CR LF to the file named by the
// setting GLIMPORT_TRACE_FILE. Writes nothing when the setting is unset or empty. Never raises.
void TraceToFile(const std::string& sText);

// ---- Reading the dictionaries ---------------------------------------------------------------

// The value under sKey as a 32-bit integer, or lDefault when the key is absent. A value that
// does not convert raises the conversion error.
int32_t DictLong(const KeyedDictionary& oDict, const std::string& sKey, int32_t lDefault);
// The same for Boolean options.
bool DictBool(const KeyedDictionary& oDict, const std::string& sKey, bool bDefault);
// The value under sKey as text, or sDefault when the key is absent.
std::string DictText(const KeyedDictionary& oDict, const std::string& sKey,
                     const std::string& sDefault = "");

}  // namespace opvgl::posting
