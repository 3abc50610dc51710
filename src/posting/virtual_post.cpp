// The virtual post (see virtual_post.h).
#include "posting/virtual_post.h"

#include <cctype>

#include "platform/automation/date.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"
#include "posting/adjust_periods.h"
#include "posting/entry_details.h"
#include "posting/period_accumulation.h"
#include "posting/post_context.h"
#include "services/system_profile.h"
#include "services/utility/converter.h"

namespace opvgl::posting {
namespace {

using automation::Variant;

constexpr const char* kCrLf = "\r\n";
constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);

// True for a real calendar date written "YYYY-MM-DD".
bool IsIsoDate(const std::string& sText) {
  if (sText.size() != 10 || sText[4] != '-' || sText[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!std::isdigit(static_cast<unsigned char>(sText[i]))) return false;
  }
  try {
    return automation::Date::FromString(sText).ToString() == sText;
  } catch (const automation::Error&) {
    return false;
  }
}

// strStartDate or strEndDate of date mode: today when absent; refused unless a real date, since
// the text goes into the statement as it stands.
std::string RangeDate(const KeyedDictionary& params, const char* sKey, const char* sRoutine) {
  int y, m, d, h, mi, se;
  automation::Date::Now().Parts(y, m, d, h, mi, se);
  const std::string sToday = automation::Date::FromParts(y, m, d).ToString();
  const std::string sDate = DictText(params, sKey, sToday);
  if (!IsIsoDate(sDate)) {
    automation::Raise(kErrInvalidData, std::string("OPVGLImport.modAdjustVoucherPost.") + sRoutine,
                      std::string(sKey) + " \"" + sDate + "\" is not a date written YYYY-MM-DD.");
  }
  return sDate;
}

std::string Num(int32_t lValue) { return std::to_string(lValue); }

// The condition of one range, without "Where": date texts or the four period keys, which must
// be numbers (a missing or non-numeric key raises the conversion error).
struct Range {
  bool bDates = false;
  std::string sStart, sEnd;           // date mode
  int32_t sy = 0, sp = 0, ey = 0, ep = 0;  // period mode
};

Range ReadRange(const KeyedDictionary& params, bool bDefaultMinusOne, const char* sRoutine) {
  Range r;
  r.bDates = DictLong(params, kLngType, kDefaultLngType) == 1;
  if (r.bDates) {
    r.sStart = RangeDate(params, kStrStartDate, sRoutine);
    r.sEnd = RangeDate(params, kStrEndDate, sRoutine);
    return r;
  }
  auto key = [&](const char* sKey) {
    if (!bDefaultMinusOne && !params.Contains(sKey)) {
      automation::Raise(kErrInvalidData, std::string("OPVGLImport.modAdjustVoucherPost.") + sRoutine,
                        std::string("The range key ") + sKey + " is missing.");
    }
    return DictLong(params, sKey, -1);
  };
  r.sy = key(kLngStartYear);
  r.sp = key(kLngStartPeriod);
  r.ey = key(kLngEndYear);
  r.ep = key(kLngEndPeriod);
  return r;
}

// The full range condition of the entry union: " Where ( <range> )  and <unposted>".
std::string EntryRangeCondition(const Range& r) {
  std::string sCondition;
  if (r.bDates) {
    sCondition = std::string(" v.FDate >='") + r.sStart + "' " + " And v.FDate <='" + r.sEnd + "'";
  } else if (r.ey == r.sy) {
    sCondition = " v.FYear= " + Num(r.sy) + " and v.FPeriod >=" + Num(r.sp) +
                 " and v.FPeriod <= " + Num(r.ep);
  } else {
    sCondition = "( v.FYear= " + Num(r.sy) + " and v.FPeriod >=" + Num(r.sp) +
                 ") or ( v.FYear > " + Num(r.sy) + " and v.FYear < " + Num(r.ey) +
                 " ) or ( v.FYear = " + Num(r.ey) + " and v.FPeriod <=" + Num(r.ep) + " ) ";
  }
  return std::string(" Where ") + " ( " + sCondition + " ) " + " and Isnull(v.FPosted,0) =0  ";
}

std::string UnionMember(const std::string& sFirst, const std::string& sFrom,
                        const std::string& sRange) {
  return sFirst + kCrLf + " e.FEntryID,e.FDC,e.FAmountFor,e.FAmount,e.FMeasureUnitID,e.FQuantity," +
         kCrLf + " McLdgNoCal=CASE WHEN (ISNULL(e.FInternalInd,'#')='McLdgNoCal') THEN 1 ELSE 0 END ," +
         kCrLf + " TransferPL = CASE WHEN (ISNULL(v.FInternalInd,'#')='TransferPL') THEN 1 ELSE 0 END," +
         kCrLf + " FYear, FPeriod " + kCrLf + sFrom + kCrLf +
         " INNER JOIN t_VoucherEntry e ON v.FVoucherID=e.FVoucherID" + kCrLf + sRange;
}

// The unposted entries of the range: adjusting, ordinary and (on request) voided vouchers.
std::string EntryUnion(const std::string& sRange, bool bBlankout) {
  const std::string sFirst = "SELECT e.FVoucherID,e.FAccountID,e.FDetailID,e.FCurrencyID,";
  std::string sUnion = UnionMember(sFirst, " FROM  t_VoucherAdjust v", sRange) + " Union All  " +
                       kCrLf + UnionMember(sFirst, " FROM t_Voucher v", sRange);
  if (bBlankout) {
    sUnion += std::string(kCrLf) + kCrLf + " Union All  " + kCrLf + kCrLf +
              UnionMember(" " + sFirst, " FROM t_VoucherBlankout v", sRange);
  }
  return sUnion;
}

KeyedDictionaryPtr RealTables() {
  auto tables = std::make_shared<KeyedDictionary>();
  tables->SetValue(kBalance, Variant(kRealBalance));
  tables->SetValue(kQtyBalance, Variant(kRealQtyBalance));
  tables->SetValue(kProfitAndLoss, Variant(kRealProfitAndLoss));
  return tables;
}

void SetPeriods(KeyedDictionary& tables, int32_t y, int32_t p, int32_t ny, int32_t np) {
  tables.SetValue(kLngYear, Variant(y));
  tables.SetValue(kLngPeriod, Variant(p));
  tables.SetValue(kLngNextYear, Variant(ny));
  tables.SetValue(kLngNextPeriod, Variant(np));
}

// The last period number of a year: the largest adjusting period, else "PeriodCount".
int32_t LastPeriodNumber(const ado::ConnectionPtr& cn) {
  Variant vCount = GetSystemProfile(cn, "PeriodCount", "GL", Variant(int32_t{12}));
  ado::RecordsetPtr rs = cn->Execute("select max(FNumber) as FPERIOD from t_GlAdjustPeriod");
  if (rs->Eof() || rs->Bof()) return vCount.ToLong();
  return ValueOrDefault(rs->Value("FPERIOD"), vCount).ToLong();
}

// The body of VirtualPost; sEntryTable and the virtual-table names are made by the caller so
// that a failure can drop them.
void RunVirtualPost(const std::string& sDsn, const ado::ConnectionPtr& cn, KeyedDictionary& params,
                    const KeyedDictionary& virt, const std::string& sEntryTable, bool& bMade) {
  PostModule& state = PostState();
  const Range range = ReadRange(params, false, "VirtualPost");
  if (range.bDates) {
    int32_t y = 0, p = 0;
    GetPeriodByDate(sDsn, automation::Date::FromString(range.sStart), y, p);
    params.SetValue(kLngStartYear, Variant(y));
    params.SetValue(kLngStartPeriod, Variant(p));
    GetPeriodByDate(sDsn, automation::Date::FromString(range.sEnd), y, p);
    params.SetValue(kLngEndYear, Variant(y));
    params.SetValue(kLngEndPeriod, Variant(p));
  }
  const std::string sUnion =
      EntryUnion(EntryRangeCondition(range), DictBool(params, kBIncVchBlankout, false));

  const std::string sBalance = virt.Value(kBalance).ToString();
  const std::string sQty = virt.Value(kQtyBalance).ToString();
  const std::string sPL = virt.Value(kProfitAndLoss).ToString();
  bMade = true;
  cn->Execute(std::string(" select * into ") + sBalance + " from t_balance where 1=0 " + kCrLf +
              " select * into " + sQty + " from t_QuantityBalance where 1=0 " + kCrLf +
              " select * into " + sPL + " from t_ProfitAndLoss where 1=0 " + kCrLf);
  // SELECT INTO copies no key: without one, every period's search for its missing rows and the
  // update of its movements scan the whole virtual table, which grows period by period.
  std::string sKeys;
  for (const std::string* pTable : {&sBalance, &sQty, &sPL}) {
    sKeys += " CREATE INDEX IX_Key ON " + *pTable + " (FYear,FPeriod,FAccountID,FDetailID,FCurrencyID) ";
  }
  cn->Execute(sKeys);

  const int32_t L = LastPeriodNumber(cn);
  params.SetValue(kLMaxAdjustPeriod, Variant(L));

  // Opens the adjusting periods in the real tables, which PrepareAdjustPeriods never trims.
  PrepareAdjustPeriods(cn, params, *RealTables());

  const int32_t sy = params.Value(kLngStartYear).ToLong();
  const int32_t sp = params.Value(kLngStartPeriod).ToLong();
  const int32_t ey = params.Value(kLngEndYear).ToLong();
  const int32_t ep = params.Value(kLngEndPeriod).ToLong();
  const int32_t cy = state.CurrentYear;
  const int32_t cp = state.CurrentPeriod;

  KeyedDictionaryPtr seed;
  if (DictBool(params, kBAddCurrBalance, false) && ey * 100 + ep > cy * 100 + cp) {
    seed = virt.Copy();
    if (cy * 100 + cp < sy * 100 + sp) {
      SetPeriods(*seed, cy, cp, sy, sp);
    } else {
      int32_t ny = 0, np = 0;
      StepPeriod(cy, cp, 1, L, ny, np);
      SetPeriods(*seed, cy, cp, ny, np);
    }
    seed->SetValue(kBalanceFrom, Variant("t_Balance"));
    seed->SetValue(kQtyBalanceFrom, Variant("t_quantityBalance"));
    seed->SetValue(kProfitAndLossFrom, Variant("t_ProfitAndLoss"));
  }

  int32_t y = sy, p = sp, py = sy, pp = sp;
  if (sy * 1000 + sp < cy * 1000 + cp) {
    ado::RecordsetPtr rs =
        cn->Execute(" select min(fyear * 1000 + fperiod ) As FPeriod from (" + sUnion + " ) A ");
    if (!rs->Eof() && !rs->Value("FPeriod").IsNull()) {
      const int32_t v = rs->Value("FPeriod").ToLong();
      if (v <= cy * 1000 + cp) {
        y = v / 1000;
        p = v % 1000;
      }
    }
  }

  cn->Execute(" SELECT * into " + sEntryTable + kCrLf + " from (" + sUnion + " ) A Where 1=0 ");

  const bool bBalance = DictBool(params, kBPostBalance, false);
  const bool bQty = DictBool(params, kBPostQtyBalance, false);
  const bool bPL = DictBool(params, kBPostProfitAndLoss, false);
  const int32_t E = ey * 100 + ep;
  while (E >= y * 100 + p) {
    cn->Execute(std::string(kCrLf) + " insert into " + sEntryTable + kCrLf + " SELECT *  from (" +
                sUnion + " ) A " + kCrLf + " where FYear=" + Num(y) + " And FPeriod=" + Num(p));
    MapEntryDetails(cn, sEntryTable);
    if (bBalance) AddPeriodBalance(cn, y, p, sEntryTable, sBalance);
    if (bQty) AddPeriodQtyBalance(cn, y, p, sEntryTable, sQty);
    if (bPL) AddPeriodProfitAndLoss(cn, y, p, sEntryTable, sPL);
    if (seed && y == seed->Value(kLngNextYear).ToLong() &&
        p == seed->Value(kLngNextPeriod).ToLong() && py * 100 + pp >= cy * 100 + cp) {
      CarryToNextPeriod(cn, *seed);
      seed.reset();
    }
    py = y;
    pp = p;
    StepPeriod(py, pp, 1, L, y, p);
    if (py * 100 + pp < E) {
      KeyedDictionaryPtr carry = virt.Copy();
      SetPeriods(*carry, py, pp, y, p);
      CarryToNextPeriod(cn, *carry);
    }
    cn->Execute("TRUNCATE TABLE " + sEntryTable);
  }
  cn->Execute("drop table " + sEntryTable);
}

// Drops a table of the connection, ignoring every error (it may not exist).
void DropQuietly(const ado::ConnectionPtr& cn, const std::string& sTable) {
  try {
    cn->Execute("drop table " + sTable);
  } catch (...) {
  }
}

}  // namespace

KeyedDictionaryPtr VirtualPost(const std::string& sDsn, const ado::ConnectionPtr& cn,
                               KeyedDictionary& params) {
  // Date texts are checked before anything is made.
  ReadRange(params, false, "VirtualPost");
  auto virt = std::make_shared<KeyedDictionary>();
  std::string sEntryTable;
  bool bMade = false;
  try {
    InitPostContext(sDsn);
    LoadPeriodSettings(cn);
    virt->SetValue(kBalance, Variant(GetTempTableName("#Balance")));
    virt->SetValue(kQtyBalance, Variant(GetTempTableName("#QtyBalance")));
    virt->SetValue(kProfitAndLoss, Variant(GetTempTableName("#ProfitAndLoss")));
    sEntryTable = GetTempTableName("#TempVoucherEntry");
    RunVirtualPost(sDsn, cn, params, *virt, sEntryTable, bMade);
  } catch (...) {
    // The caller gets no table names with an error, so nothing made here may stay behind.
    if (bMade) {
      DropQuietly(cn, sEntryTable);
      DropVirtualTables(cn, *virt);
    }
    ReleasePostContext();
    throw;
  }
  ReleasePostContext();
  return virt->Copy();
}

bool HasUnpostedVouchers(const ado::ConnectionPtr& cn, const KeyedDictionary& params) {
  const Range r = ReadRange(params, true, "HasUnpostedVouchers");
  std::string sCondition;
  if (r.bDates) {
    sCondition = " FDate >='" + r.sStart + "' And FDate <='" + r.sEnd + "'";
  } else if (r.ey == r.sy) {
    sCondition = " FYear= " + Num(r.sy) + " and FPeriod >=" + Num(r.sp) + " and FPeriod <= " + Num(r.ep);
  } else {
    sCondition = "( FYear= " + Num(r.sy) + " and FPeriod >=" + Num(r.sp) + ") or ( FYear > " +
                 Num(r.sy) + kCrLf + " and FYear < " + Num(r.ey) + " ) or ( FYear = " + Num(r.ey) +
                 " and FPeriod <=" + Num(r.ep) + " ) ";
  }
  const std::string c = std::string(" ( ") + sCondition + " ) " + " and Isnull(FPosted,0) =0 ";
  auto member = [&](const char* sFrom) {
    return std::string("SELECT FVoucherID ") + kCrLf + sFrom + kCrLf +
           " Where isnull(FPosted,0)=0 and " + c;
  };
  std::string sql = member(" FROM t_VoucherAdjust ") + " Union All " + kCrLf + member(" FROM t_Voucher ");
  if (DictBool(params, kBIncVchBlankout, false)) {
    sql += std::string(" Union All ") + kCrLf + member(" FROM t_VoucherBlankout ");
  }
  return cn->Execute(sql)->RecordCount() > 0;
}

void DropVirtualTables(const ado::ConnectionPtr& cn, const KeyedDictionary& tables) {
  const std::pair<const char*, const char*> kinds[] = {
      {kBalance, "t_balance"}, {kQtyBalance, "t_QuantityBalance"}, {kProfitAndLoss, "t_ProfitAndLoss"}};
  for (const auto& [sKey, sReal] : kinds) {
    try {
      const std::string sName = DictText(tables, sKey, "");
      if (IsBlankTable(sName) || IsRealTable(sName, sReal)) continue;
      cn->Execute(std::string(" TRUNCATE TABLE  ") + sName + kCrLf + " DROP TABLE " + sName);
    } catch (...) {
    }
  }
}

}  // namespace opvgl::posting
