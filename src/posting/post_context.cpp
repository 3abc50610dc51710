// Posting context, period arithmetic, temporary table names and the trace (see post_context.h).
#include "posting/post_context.h"

#include <sys/random.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

#include "interfaces/complus.h"
#include "interfaces/period_date.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "services/messages.h"
#include "services/system_profile.h"

namespace opvgl::posting {

using automation::Variant;

bool IsRealTable(const std::string& sTableName, const std::string& sRealTable) {
  return automation::EqualsNoCase(automation::Trim(sTableName), sRealTable);
}

bool IsBlankTable(const std::string& sTableName) { return automation::Trim(sTableName).empty(); }

PostModule& PostState() {
  thread_local PostModule state;
  return state;
}

void InitPostContext(const std::string& sDsn) {
  PostModule& state = PostState();
  state.Parse = std::make_shared<CParse>();
  bool bParsed = false;
  try {
    bParsed = state.Parse->ParseString(sDsn);
  } catch (const automation::Error&) {
    // The only way ParseString rejects a string (a duplicate key): reported as a parse failure.
    bParsed = false;
  }
  if (!bParsed) automation::Raise(kErrConversion, "ParseString", "");
  state.DataSource = std::make_shared<CDataSource>();
  state.DataSource->SetDirtyRead(true);
  state.DataSource->SetParseObject(state.Parse);
}

void ReleasePostContext() {
  PostModule& state = PostState();
  state.Parse.reset();
  state.DataSource.reset();
}

void LoadPeriodSettings(const ado::ConnectionPtr& pConnection) {
  PostModule& state = PostState();
  auto read = [&](const char* sKey, int32_t lDefault) {
    return GetSystemProfile(pConnection, sKey, "GL", Variant(lDefault)).ToLong();
  };
  state.CurrentYear = read("CurrentYear", -1);
  state.CurrentPeriod = read("CurrentPeriod", -1);
  state.PeriodCount = read("PeriodCount", 12);
  state.StartYear = read("StartYear", -1);
  state.StartPeriod = read("StartPeriod", -1);
}

void StepPeriod(int32_t lYear, int32_t lPeriod, int32_t iDirection, int32_t lLastPeriod,
                int32_t& lOutYear, int32_t& lOutPeriod) {
  if (iDirection == 1) {
    if (lPeriod == lLastPeriod) {
      lOutYear = lYear + 1;
      lOutPeriod = 1;
    } else {
      lOutYear = lYear;
      lOutPeriod = lPeriod + 1;
    }
  } else if (iDirection == -1) {
    if (lPeriod == 1) {
      lOutYear = lYear - 1;
      lOutPeriod = lLastPeriod;
    } else {
      lOutYear = lYear;
      lOutPeriod = lPeriod - 1;
    }
  }
}

int32_t GetPeriodByDate(const std::string& sDsn, const automation::Date& dDate,
                        int32_t& lOutYear, int32_t& lOutPeriod) {
  auto pPeriodDate = complus::GetObjectContext().CreateInstance<perioddate::clsPeriodDate>(
      perioddate::kPeriodDateProgId);
  int32_t lPeriod = lOutPeriod;
  Variant vYear = pPeriodDate->GetPeriod(sDsn, dDate, lPeriod);
  lOutPeriod = lPeriod;
  lOutYear = vYear.ToLong();
  return 0;
}

std::string NewGuidString() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "";
  // A version 4 (random) GUID: Data3's top digit is 4, Data4[0]'s top bits are 10.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // Data1 (bytes 0..3), Data2 (4..5) and Data3 (6..7) print as numbers, most significant digit
  // first; with the bytes taken in that order, every byte prints as two digits in turn.
  std::string sGuid;
  sGuid.reserve(32);
  char digits[3];
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    sGuid += digits;
  }
  return sGuid;
}

std::string GetTempTableName(const std::string& sPrefix) {
  std::string sName = automation::Trim(sPrefix).empty() ? "##tmp_Access" : sPrefix;
  std::string sGuid = NewGuidString();
  if (!sGuid.empty() && sGuid.size() == 32) return sName + sGuid;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::mt19937 random(static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  int64_t lRandom = std::uniform_int_distribution<int64_t>(0, 99'999'999)(random);
  int64_t lSeconds = static_cast<int64_t>(local.tm_mday) * 86400 + local.tm_hour * 3600 +
                     local.tm_min * 60 + local.tm_sec;
  return sName + std::to_string(lSeconds) + std::to_string(lRandom);
}

void TraceToFile(const std::string& sText) {
  const char* sPath = std::getenv("GLIMPORT_TRACE_FILE");
  if (sPath == nullptr || *sPath == '\0') return;
  try {
    std::ofstream out(sPath, std::ios::binary | std::ios::app);
    if (!out) return;
    out << automation::Date::Now().ToString() << "\r\n" << sText << "\r\n\r\n";
  } catch (...) {
    // A debugging aid: a trace that cannot be written is dropped.
  }
}

int32_t DictLong(const KeyedDictionary& oDict, const std::string& sKey, int32_t lDefault) {
  return oDict.ValueOrDefault(sKey, Variant(lDefault)).ToLong();
}

bool DictBool(const KeyedDictionary& oDict, const std::string& sKey, bool bDefault) {
  return oDict.ValueOrDefault(sKey, Variant(bDefault)).ToBool();
}

std::string DictText(const KeyedDictionary& oDict, const std::string& sKey,
                     const std::string& sDefault) {
  return oDict.ValueOrDefault(sKey, Variant(sDefault)).ToString();
}

}  // namespace opvgl::posting
