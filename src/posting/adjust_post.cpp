// Posting of adjusting vouchers (see adjust_post.h).
#include "posting/adjust_post.h"

#include <string>
#include <vector>

#include "posting/adjust_periods.h"
#include "posting/post_context.h"
#include "services/utility/converter.h"

namespace opvgl::posting {
namespace {

using automation::Variant;

// Statements are built as lists of pieces and joined by this separator, so several statements can
// travel in one batch.
constexpr const char* kCrLf = "\r\n";

// Selects the balance, quantity or profit-and-loss variant of every builder below; one
// PostAdjustKind run uses one kind throughout.
enum class Kind { Balance, Qty, PL };

std::string Num(int32_t lValue) { return std::to_string(lValue); }

// Pieces joined with a CR LF after each.
std::string Lines(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece + kCrLf;
  return text;
}

// Balance and Qty share the scratch name "#Balance", so a run must drop its scratch table before
// the next kind creates it again with SELECT INTO, which fails when the table exists.
const char* Scratch(Kind kind) { return kind == Kind::PL ? "#ProfitAndLoss" : "#Balance"; }

// The four debit and credit pieces of an entry row (the last one ending with a comma).
const std::vector<std::string> kCasePieces = {
    "         FDebit = CASE WHEN ve.FDC = 1 THEN FAmount ELSE 0 END,",
    "         FCredit = CASE WHEN ve.FDC = 0 THEN FAmount ELSE 0 END,",
    "         FDebitFor = CASE WHEN ve.FDC = 1 THEN FAmountFor ELSE 0 END,",
    "         FCreditFor = CASE WHEN ve.FDC = 0 THEN FAmountFor ELSE 0 END,"};

// The sums and zero columns that follow the keys in the rows added to the scratch table at
// account, parent and all-currency level (bAll: the all-currency sums).
std::vector<std::string> LevelValues(Kind kind, bool bAll) {
  // The INSERTs that use this list give no column list, so its order must match the columns that
  // Movements' SELECT INTO created: keys, movements, FYear, FPeriod, then the cumulative columns.
  // With bAll, the foreign-currency columns take the local sums, because the FCurrencyID 0 row
  // adds up several currencies and only local amounts can be added.
  switch (kind) {
    case Kind::Balance:
      return {"     FDebit = SUM(FDebit),FCredit = SUM(FCredit),",
              bAll ? "     FDebitFor = SUM(FDebit),FCreditFor = SUM(FCredit),"
                   : "     FDebitFor = SUM(FDebitFor),FCreditFor = SUM(FCreditFor),",
              "     FYear,FPeriod,",
              "     0.0 as FBeginBalance,0.0 as FBeginBalanceFor,0.0 as FYtdDebit,0.0 as FYtdDebitFor,",
              "     0.0 as FYtdCredit,0.0 as FYtdCreditFor,0.0 as FEndBalance,0.0 as FEndBalanceFor"};
    case Kind::Qty:
      return {"     FDebitQty = SUM(FDebitQty),FCreditQty = SUM(FCreditQty),",
              "     0.0 as FBeginQty,0.0 as FYtdDebitQty,0.0 as FYtdCreditQty,0.0 as FEndQty,",
              "     FYear,FPeriod"};
    case Kind::PL:
      return {"     FAmount = SUM(FAmount),",
              bAll ? "     FAmountFor = SUM(FAmount)," : "     FAmountFor = SUM(FAmountFor),",
              "     0.0 as FYtdAmountFor,0.0 as FYtdAmount,", "     FYear,FPeriod"};
  }
  // Reached only for a value outside the three enumerators; the caller then gets an empty list.
  return {};
}

// Step 1: the year's movements per key and period at every row level, in the scratch table.
std::string Movements(Kind kind, int32_t Y) {
  std::vector<std::string> p = {"SELECT e.FAccountID,e.FDetailID,e.FCurrencyID,"};
  if (kind == Kind::Balance) {
    p.insert(p.end(),
             {"     FDebit = SUM(FDebit),FCredit = SUM(FCredit),",
              "     FDebitFor = SUM(FDebitFor),FCreditFor = SUM(FCreditFor),", "     e.FYear,e.FPeriod,",
              "     FBeginBalance=cast(0 as decimal(23,10)),FBeginBalanceFor=cast(0 as decimal(23,10)), ",
              "     FYtdDebit=cast(0 as decimal(23,10)),FYtdDebitFor=cast(0 as decimal(23,10)),",
              "     FYtdCredit=cast(0 as decimal(23,10)),FYtdCreditFor=cast(0 as decimal(23,10)),",
              "     FEndBalance=cast(0 as decimal(23,10)),FEndBalanceFor=cast(0 as decimal(23,10)) "});
  } else if (kind == Kind::Qty) {
    p.insert(p.end(),
             {"     FDebitQty = SUM(FDebitQty),FCreditQty = SUM(FCreditQty),",
              "     FBeginQty =cast(0 as decimal(23,10)),FYtdDebitQty =cast(0 as decimal(23,10)),",
              "     FYtdCreditQty = cast(0 as decimal(23,10)),FEndQty = cast(0 as decimal(23,10)),",
              "     e.FYear,e.FPeriod"});
  } else {
    // Profit and loss keeps one net amount per row: debit minus credit.
    p.insert(p.end(),
             {"     FAmount = SUM(FDebit-FCredit),", "     FAmountFor = SUM(FDebitFor-FCreditFor),",
              "     FYtdAmountFor= cast(0 as decimal(23,10)) ,FYtdAmount=cast(0 as decimal(23,10)),",
              "     e.FYear,e.FPeriod"});
  }
  p.insert(p.end(), {std::string(" INTO ") + Scratch(kind), " FROM", " (",
                     "     SELECT ve.FAccountID,ve.FDetailID,ve.FCurrencyID,"});
  if (kind == Kind::Qty) {
    // Quantities are converted by the unit's coefficient and taken only for accounts kept in
    // quantities, with a unit id above 0 and a nonzero quantity; the inner joins drop entries
    // whose account or unit is not found.
    p.insert(p.end(),
             {"         FDebitQty =  CASE WHEN ve.FDC = 1 THEN ve.FQuantity * u.FCoefficient ELSE 0 END,",
              "         FCreditQty = CASE WHEN ve.FDC = 0 THEN ve.FQuantity * u.FCoefficient ELSE 0 END,",
              "         FYear,FPeriod", "     FROM #Entry ve",
              "     INNER JOIN t_Account a ON ve.FAccountID = a.FAccountID",
              "     INNER JOIN t_MeasureUnit u ON ve.FMeasureUnitID = u.FMeasureUnitID",
              "     WHERE a.FQuantities = 1 AND u.FMeasureUnitID>0 AND ve.FQuantity<>0 AND FYear=" + Num(Y),
              " ) e"});
  } else {
    // FDC 1 fills the debit side and FDC 0 the credit side; any other FDC value gives zero on
    // both.
    p.insert(p.end(), kCasePieces.begin(), kCasePieces.end());
    p.push_back("         FYear,FPeriod");
    if (kind == Kind::Balance) {
      p.insert(p.end(), {"     FROM #Entry ve", "     WHERE FYear=" + Num(Y), " ) e"});
    } else {
      // Transfer and McLdgNoCal entries are left out, and only accounts whose FGroupID lies from
      // 400 to 600 inclusive are kept.
      p.insert(p.end(),
               {"     FROM #Entry ve Where TransferPL = 0 AND McLdgNoCal=0 AND FYear=" + Num(Y), " ) e",
                " INNER JOIN t_Account a ON e.FAccountID=a.FAccountID",
                " WHERE a.FGroupID >= " + Num(400) + " AND a.FGroupID <= " + Num(600)});
    }
  }
  p.push_back(" GROUP BY e.FAccountID,e.FDetailID,e.FCurrencyID,FYear,FPeriod");

  const std::string sInsert = std::string(" INSERT INTO ") + Scratch(kind);
  // Account-total rows (FDetailID 0) sum the item rows only; rows posted directly at FDetailID 0
  // are already in the scratch table and are not added again.
  std::vector<std::string> totals = {sInsert, " SELECT FAccountID,FDetailID = 0,FCurrencyID,"};
  for (const std::string& v : LevelValues(kind, false)) totals.push_back(v);
  totals.insert(totals.end(), {std::string(" FROM ") + Scratch(kind), " WHERE FDetailID <> 0",
                               " GROUP BY FAccountID,FCurrencyID,FYear,FPeriod"});

  // Rolls every FDetailID 0 row, including the totals just added, into each ancestor whose number
  // is a prefix followed by a dot: an entry on 1001.01.02 reaches 1001.01 and 1001. Only
  // non-detail parents (for quantities, parents kept in quantities) get rows. This must follow the
  // totals insert so item-only movements reach the parents.
  std::vector<std::string> parents = {sInsert, " SELECT ap.FAccountID,FDetailID = 0,lst.FCurrencyID,"};
  for (const std::string& v : LevelValues(kind, false)) parents.push_back(v);
  parents.insert(parents.end(),
                 {std::string(" FROM ") + Scratch(kind) + " lst",
                  " INNER JOIN t_Account a ON lst.FAccountID = a.FAccountID",
                  " INNER JOIN t_Account ap ON a.FNumber LIKE ap.FNumber+'.%'",
                  kind == Kind::Qty ? " WHERE ap.FQuantities =1 AND ap.FDetail = 0 AND lst.FDetailID = 0"
                                    : " WHERE ap.FDetail = 0 AND lst.FDetailID = 0",
                  " GROUP BY ap.FAccountID,lst.FCurrencyID,FYear,FPeriod"});

  // Runs last, so the FCurrencyID 0 rows also cover the totals and parent rows.
  std::vector<std::string> all = {sInsert, " SELECT DISTINCT FAccountID,FDetailID,FCurrencyID = 0,"};
  for (const std::string& v : LevelValues(kind, true)) all.push_back(v);
  all.insert(all.end(), {std::string(" FROM ") + Scratch(kind), " GROUP BY FAccountID,FDetailID,FYear,FPeriod"});

  return Lines(p) + Lines(totals) + Lines(parents) + Lines(all);
}

// Step 3: the cumulative values up to period i.
std::vector<std::string> CumulativePieces(Kind kind, int32_t i) {
  switch (kind) {
    case Kind::Balance:
      return {"   FBeginBalance= SUM(Case When FPeriod = " + Num(i) + " then 0 Else FDebit - FCredit End ),",
              "   FBeginBalanceFor= SUM(Case When FPeriod = " + Num(i) +
                  " then 0 Else FDebitFor - FCreditFor End ),",
              "   FYtdDebit= SUM(FDebit),", "   FYtdDebitFor= SUM(FDebitFor),", "   FYtdCredit= SUM(FCredit),",
              "   FYtdCreditFor= SUM(FCreditFor),", "   FEndBalance=SUM(FDebit - FCredit),",
              "   FEndBalanceFor=SUM(FDebitFor - FCreditFor)"};
    case Kind::Qty:
      return {"   FBeginQty= SUM(Case When FPeriod = " + Num(i) + " then 0 Else FDebitQty - FCreditQty End ),",
              "   FYtdDebitQty= SUM(FDebitQty),", "   FYtdCreditQty= SUM(FCreditQty),",
              "   FEndQty=SUM(FDebitQty - FCreditQty)"};
    case Kind::PL:
      return {"   FYtdAmountFor= SUM(FAmountFor),", "   FYtdAmount= SUM(FAmount)"};
  }
  return {};
}

// Same order and names as CumulativePieces; used to build the SET list that copies those sums.
std::vector<std::string> CumulativeColumns(Kind kind) {
  switch (kind) {
    case Kind::Balance:
      return {"FBeginBalance", "FBeginBalanceFor", "FYtdDebit", "FYtdDebitFor",
              "FYtdCredit",    "FYtdCreditFor",    "FEndBalance", "FEndBalanceFor"};
    case Kind::Qty:
      return {"FBeginQty", "FYtdDebitQty", "FYtdCreditQty", "FEndQty"};
    case Kind::PL:
      return {"FYtdAmountFor", "FYtdAmount"};
  }
  return {};
}

// The select list (after the keys) of step 3's zero rows for (Y, i), in scratch column order.
std::vector<std::string> ZeroRowValues(Kind kind, int32_t Y, int32_t i) {
  // The period values are literals, so every inserted row lands in (Y, i) whatever the source
  // row's period.
  const std::string sPeriod = "     FYear=" + Num(Y) + ",FPeriod=" + Num(i);
  switch (kind) {
    case Kind::Balance:
      return {"     FDebit = 0.0,FCredit = 0.0,", "     FDebitFor = 0.0,FCreditFor = 0.0,", sPeriod + ",",
              "     0.0 as FBeginBalance,0.0 as FBeginBalanceFor,0.0 as FYtdDebit,0.0 as FYtdDebitFor,",
              "     0.0 as FYtdCredit,0.0 as FYtdCreditFor,0.0 as FEndBalance,0.0 as FEndBalanceFor"};
    case Kind::Qty:
      return {"     FDebitQty = 0.0,FCreditQty = 0.0,",
              "     0.0 as FBeginQty,0.0 as FYtdDebitQty,0.0 as FYtdCreditQty,0.0 as FEndQty,", sPeriod};
    case Kind::PL:
      return {"     FAmount = 0.0,FAmountFor = 0.0,", "     0.0 as FYtdAmountFor,0.0 as FYtdAmount,", sPeriod};
  }
  return {};
}

// For period i, first inserts a zero row for each key that moved in an earlier period of Y but has
// no row at i, then sets every (Y, i) row's cumulative columns. Called once per period from P1
// upward, so each key gets a continuous run of rows. Traced with the example above: i = 14 adds a
// zero row whose opening and closing become 100.
std::string Cumulate(Kind kind, int32_t Y, int32_t i) {
  const std::string sScratch = Scratch(kind);
  const std::string sGroup = " Group By FAccountID, FDetailID, FCurrencyID ";
  std::vector<std::string> p = {" INSERT INTO " + sScratch, " SELECT FAccountID,FDetailID ,FCurrencyID,"};
  for (const std::string& v : ZeroRowValues(kind, Y, i)) p.push_back(v);
  p.insert(p.end(), {" from (", " Select FAccountID, FDetailID, FCurrencyID,FYear=" + Num(Y) +
                                    ",FPeriod=" + Num(i) + ","});
  for (const std::string& v : CumulativePieces(kind, i)) p.push_back(v);
  // The derived table only supplies the set of keys; its sums are not inserted, the UPDATE below
  // writes them. NOT EXISTS keeps a key's existing row at i from being duplicated.
  p.insert(p.end(),
           {" from " + sScratch + " where FYear = " + Num(Y) + " And FPeriod <= " + Num(i - 1) + sGroup,
            ") lst ", " WHERE NOT EXISTS", " (", "     SELECT 1 FROM " + sScratch + " b",
            "     WHERE b.FAccountID = lst.FAccountID AND b.FDetailID = lst.FDetailID AND b.FCurrencyID = lst.FCurrencyID",
            "         AND b.FYear=" + Num(Y) + " AND b.FPeriod=" + Num(i) + " )"});
  p.push_back(" Update " + sScratch + " Set ");
  const std::vector<std::string> columns = CumulativeColumns(kind);
  for (size_t c = 0; c < columns.size(); ++c) {
    // Comma after each column but the last, which gets a space before FROM.
    p.push_back("   " + columns[c] + "= a." + columns[c] + (c + 1 < columns.size() ? "," : " "));
  }
  p.insert(p.end(), {" from " + sScratch + " b ", " Inner Join ( ", " Select FAccountID, FDetailID, FCurrencyID, "});
  for (const std::string& v : CumulativePieces(kind, i)) p.push_back(v);
  // Here the period filter includes i, unlike the insert above, so period i's own movements enter
  // year-to-date and closing.
  p.insert(p.end(),
           {" from " + sScratch + " where FYear = " + Num(Y) + " And FPeriod <= " + Num(i) + sGroup, " ) a ",
            " On a.FAccountID=b.FAccountID and a.FDetailID=b.FDetailID and a.FCurrencyID=b.FCurrencyID ",
            " where b.FYear = " + Num(Y) + " And b.FPeriod = " + Num(i)});
  return Lines(p);
}

// Step 4's column pieces of the target and their zero values.
std::vector<std::string> TargetColumns(Kind kind) {
  switch (kind) {
    case Kind::Balance:
      return {"     FYear,FPeriod,FAccountID,fdetailid,FCurrencyID,",
              "     FBeginBalanceFor,FDebitFor,FCreditFor,FYtdDebitFor,FYtdCreditFor,FEndBalanceFor,",
              "     FBeginBalance , FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance,FFrameWorkID,FIsAdjustPeriod"};
    case Kind::Qty:
      return {"     FYear,FPeriod,FAccountID,fdetailid,FCurrencyID,",
              "     FBeginQty , FDebitQty, FCreditQty, FYtdDebitQty, FYtdCreditQty, FEndQty,FFrameWorkID,FIsAdjustPeriod"};
    case Kind::PL:
      return {"     fyear,fperiod,FAccountID,fdetailid,FCurrencyID,",
              "     FAmountFor , FYtdAmountFor, FAmount, FYtdAmount,FFrameWorkID, FIsAdjustPeriod"};
  }
  return {};
}

// Each "column = 0" is a select-list alias; new rows get FFrameWorkID 0 and FIsAdjustPeriod 0.
std::vector<std::string> ZeroValues(Kind kind) {
  switch (kind) {
    case Kind::Balance:
      return {"     FBeginBalanceFor = 0,FDebitFor = 0,FCreditFor = 0,FYtdDebitFor = 0,FYtdCreditFor = 0,FEndBalanceFor = 0,",
              "     FBeginBalance = 0,FDebit = 0,FCredit = 0,FYtdDebit = 0, FYtdCredit = 0,FEndBalance = 0,FFrameWorkID=0,FIsAdjustPeriod=0"};
    case Kind::Qty:
      return {"     FBeginQty = 0,FDebitQty = 0,FCreditQty = 0,FYtdDebitQty = 0,FYtdCreditQty = 0,FEndQty = 0,FFrameWorkID=0,FIsAdjustPeriod=0"};
    case Kind::PL:
      return {"     FAmountFor = 0,FYtdAmountFor =0,FAmount = 0,FYtdAmount = 0,FFrameWorkID=0,FIsAdjustPeriod=0"};
  }
  return {};
}

// Columns of the target that step 4 changes by the scratch values.
std::vector<std::string> MergedColumns(Kind kind) {
  switch (kind) {
    case Kind::Balance:
      return {"FDebitFor",    "FCreditFor",    "FDebit",    "FCredit",        "FBeginBalance", "FBeginBalanceFor",
              "FYtdDebitFor", "FYtdCreditFor", "FYtdDebit", "FYtdCredit",     "FEndBalanceFor", "FEndBalance"};
    case Kind::Qty:
      return {"FDebitQty", "FCreditQty", "FBeginQty", "FYtdDebitQty", "FYtdCreditQty", "FEndQty"};
    case Kind::PL:
      return {"FAmountFor", "FAmount", "FYtdAmountFor", "FYtdAmount"};
  }
  return {};
}

// Key match of the NOT EXISTS probe; each caller appends its own year and period condition, which
// also closes the parenthesis.
const char* kKeyMatch =
    "     WHERE b.FAccountID = lst.FAccountID AND b.FDetailID = lst.FDetailID AND b.FCurrencyID = lst.FCurrencyID";

// Inserts the zero rows of the target that sSource (a table or a derived table) lacks for
// (sYear, sPeriod): both are texts of the statement (a number or a column).
std::vector<std::string> MissingRows(Kind kind, const std::string& T, const std::string& sSelect,
                                     const std::string& sSource, const std::string& sYearMatch) {
  std::vector<std::string> p = {" INSERT INTO " + T + " ("};
  for (const std::string& c : TargetColumns(kind)) p.push_back(c);
  p.back() += " ";
  p.insert(p.end(), {" )", sSelect});
  for (const std::string& v : ZeroValues(kind)) p.push_back(v);
  p.insert(p.end(), {sSource, " WHERE NOT EXISTS", " (", "     SELECT 1 FROM " + T + " b", kKeyMatch, sYearMatch});
  return p;
}

// Step 4: creates zero rows in T for every scratch row it lacks at the same year and period, then
// adds (s " + ") or subtracts (" - ") the scratch values. Example: an existing opening of 500 and
// a scratch opening of 100 become 600 on posting and return to 500 on unposting.
std::string Merge(Kind kind, const std::string& T, const std::string& s) {
  std::vector<std::string> p = MissingRows(
      kind, T, " SELECT FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,",
      std::string(" FROM ") + Scratch(kind) + " lst", "         AND b.FYear=lst.FYear AND b.FPeriod=lst.FPeriod )");
  p.push_back(" UPDATE " + T + " SET");
  const std::vector<std::string> columns = MergedColumns(kind);
  for (size_t c = 0; c < columns.size(); ++c) {
    p.push_back("     " + columns[c] + " = b." + columns[c] + " " + s + " e." + columns[c] +
                (c + 1 < columns.size() ? "," : ""));
  }
  p.push_back(" FROM " + T + " b");
  // The balance join keeps year and period in ON, the others in WHERE; for an inner join both
  // select the same rows.
  if (kind == Kind::Balance) {
    p.insert(p.end(), {" INNER JOIN #Balance e ON b.FAccountID = e.FAccountID AND b.fdetailid = e.fdetailid ",
                       "     AND b.FCurrencyID = e.FCurrencyID AND b.FYear = e.FYear AND b.FPeriod = e.FPeriod "});
  } else {
    p.push_back(std::string(" INNER JOIN ") + Scratch(kind) +
                " e ON b.FAccountID = e.FAccountID AND b.fdetailid = e.fdetailid AND b.FCurrencyID = e.FCurrencyID");
    p.push_back(kind == Kind::Qty ? " WHERE b.FYear = e.FYear AND b.FPeriod = e.FPeriod"
                                  : " WHERE b.fyear=e.fyear AND b.fperiod=e.fperiod");
  }
  return Lines(p);
}

// The year's total movements per key (the text A).
std::string YearTotals(Kind kind) {
  std::vector<std::string> p = {" Select FAccountID, FDetailID, FCurrencyID, "};
  switch (kind) {
    case Kind::Balance:
      p.insert(p.end(), {"     FDebit= SUM(FDebit),", "     FCredit= SUM(FCredit),", "     FDebitFor= SUM(FDebitFor),",
                         "     FCreditFor= SUM(FCreditFor) "});
      break;
    case Kind::Qty:
      p.insert(p.end(), {"     FDebitQty= SUM(FDebitQty),", "     FCreditQty= SUM(FCreditQty) "});
      break;
    case Kind::PL:
      // Profit-and-loss sums are named after the year-to-date columns because LaterPeriodSet adds
      // them to those columns.
      p.insert(p.end(), {"     FYtdAmountFor= SUM(FAmountFor),", "     FYtdAmount= SUM(FAmount)"});
      break;
  }
  p.insert(p.end(), {std::string(" from ") + Scratch(kind) + " ", " Group By FAccountID, FDetailID, FCurrencyID "});
  std::string text;
  for (size_t i = 0; i < p.size(); ++i) text += p[i] + (i + 1 < p.size() ? kCrLf : "");
  return text;
}

// The set list of a later period: bSameYear adds the year-to-date columns.
std::vector<std::string> LaterPeriodSet(Kind kind, const std::string& s, bool bSameYear) {
  switch (kind) {
    case Kind::Balance: {
      std::vector<std::string> p = {"   FBeginBalance= b.FBeginBalance " + s + " (a.FDebit - a.FCredit),",
                                    "   FBeginBalanceFor= b.FBeginBalanceFor " + s + " (a.FDebitFor - a.FCreditFor),"};
      if (bSameYear) {
        p.insert(p.end(), {"   FYtdDebitFor = b.FYtdDebitFor " + s + " a.FDebitFor,",
                           "   FYtdCreditFor = b.FYtdCreditFor " + s + " a.FCreditFor,",
                           "   FYtdDebit = b.FYtdDebit " + s + " a.FDebit,",
                           "   FYtdCredit = b.FYtdCredit " + s + " a.FCredit,"});
      }
      p.insert(p.end(), {"   FEndBalance= b.FEndBalance " + s + " (a.FDebit - a.FCredit),",
                         "   FEndBalanceFor= b.FEndBalanceFor " + s + " (a.FDebitFor - a.FCreditFor)"});
      return p;
    }
    case Kind::Qty: {
      std::vector<std::string> p = {"   FBeginQty= b.FBeginQty " + s + " (a.FDebitQty - a.FCreditQty),"};
      if (bSameYear) {
        p.insert(p.end(), {"   FYtdDebitQty = b.FYtdDebitQty " + s + " a.FDebitQty,",
                           "   FYtdCreditQty = b.FYtdCreditQty " + s + " a.FCreditQty,"});
      }
      p.push_back("   FEndQty= b.FEndQty " + s + " (a.FDebitQty - a.FCreditQty)");
      return p;
    }
    case Kind::PL:
      return {"   FYtdAmountFor= b.FYtdAmountFor " + s + " a.FYtdAmountFor,",
              "   FYtdAmount= b.FYtdAmount " + s + " a.FYtdAmount "};
  }
  return {};
}

// The insert of missing rows and the update of one later period (y, k).
std::string LaterPeriod(Kind kind, const std::string& T, const std::string& s, int32_t Y,
                        int32_t y, int32_t k) {
  const std::string A = YearTotals(kind);
  std::vector<std::string> p =
      MissingRows(kind, T, " SELECT " + Num(y) + "," + Num(k) + ",FAccountID,FDetailID,FCurrencyID,",
                  std::string(" FROM ") + " ( " + A + ") lst ",
                  "         AND b.FYear=" + Num(y) + " AND b.FPeriod=" + Num(k) + " )");
  p.push_back(" Update " + T + " Set ");
  for (const std::string& v : LaterPeriodSet(kind, s, y == Y)) p.push_back(v);
  p.insert(p.end(), {" from " + T + " b ", " Inner Join ( " + A + " ) a ",
                     " On a.FAccountID=b.FAccountID and a.FDetailID=b.FDetailID and a.FCurrencyID=b.FCurrencyID ",
                     y == Y ? " where b.FYear = " + Num(y) + " And b.FPeriod = " + Num(k)
                            : " where b.FYear = " + Num(y) + " AND FPeriod=" + Num(k)});
  return Lines(p);
}

void PostAdjustKind(Kind kind, const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                    const KeyedDictionary& tables) {
  // The period settings must have been loaded by LoadPeriodSettings beforehand; PostAdjustVouchers
  // does this.
  const PostModule& state = PostState();
  const char* sKey = kind == Kind::Balance ? kBalance : kind == Kind::Qty ? kQtyBalance : kProfitAndLoss;
  const std::string T = tables.Value(sKey).ToString();
  const int32_t Y = params.Value(kLngAdjustYear).ToLong();
  const int32_t L = params.Value(kLMaxAdjustPeriod).ToLong();
  // Any lngPost other than 1 subtracts.
  const std::string s = params.Value(kLngPost).ToLong() == 1 ? " + " : " - ";
  const bool f = DictBool(params, kBVirturalPost, false);
  // Without bVirturalPost the end defaults to the current year and period.
  const int32_t vey = f ? params.Value(kLngVirtEndYear).ToLong() : DictLong(params, kLngVirtEndYear, state.CurrentYear);
  const int32_t vep = f ? params.Value(kLngVirtEndPeriod).ToLong() : DictLong(params, kLngVirtEndPeriod, state.CurrentPeriod);

  cn->Execute(Movements(kind, Y));
  // MIN and MAX without GROUP BY return one row even when the scratch table is empty; their Nulls
  // then fall back to PeriodCount, and the builders that follow change nothing.
  int32_t P1 = state.PeriodCount, P2 = state.PeriodCount;
  ado::RecordsetPtr rs = cn->Execute(std::string("Select Min(FPeriod) as MinPeriod,Max(FPeriod) as MaxPeriod FROM ") +
                                     Scratch(kind) + " ");
  if (!rs->Eof()) {
    P1 = ValueOrDefault(rs->Value("MinPeriod"), Variant(state.PeriodCount)).ToLong();
    P2 = ValueOrDefault(rs->Value("MaxPeriod"), Variant(state.PeriodCount)).ToLong();
  }
  // One batch per period, in ascending order, because each insert relies on the rows made for
  // earlier periods.
  for (int32_t i = P1; i <= P2; ++i) cn->Execute(Cumulate(kind, Y, i));
  cn->Execute(Merge(kind, T, s));

  // All later-period statements are collected into one batch, which stays empty when L is not
  // above P2 and no later year applies.
  std::string later;
  for (int32_t q = P2 + 1; q <= L; ++q) {
    if (f && vey == Y && q > vep) break;
    later += LaterPeriod(kind, T, s, Y, Y, q);
  }
  // Profit-and-loss year-to-date values restart each year, so nothing reaches years after Y.
  if (kind != Kind::PL) {
    for (int32_t y = Y + 1; y <= vey; ++y) {
      // k runs over the ordinary periods and the adjusting periods up to L.
      for (int32_t k = 1; k <= L; ++k) {
        // In the start year, periods 2 to StartPeriod - 1 are skipped; period 1 and StartPeriod
        // onward are kept.
        if (y == state.StartYear && 1 < k && k < state.StartPeriod) continue;
        // Past the current year this break ends each year's loop at k = 1, so no rows are written
        // there.
        if (!f && ((y == state.CurrentYear && k > state.CurrentPeriod) || y > state.CurrentYear)) break;
        if (f && y == vey && k > vep) break;
        later += LaterPeriod(kind, T, s, Y, y, k);
      }
    }
  }
  if (!later.empty()) cn->Execute(later);
  // Dropping the scratch table lets the next kind, or the next year, create it again.
  cn->Execute(std::string(" DROP TABLE ") + Scratch(kind));
}

}  // namespace

void PostAdjustBalance(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                       const KeyedDictionary& tables) {
  PostAdjustKind(Kind::Balance, cn, params, tables);
}

void PostAdjustQtyBalance(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                          const KeyedDictionary& tables) {
  PostAdjustKind(Kind::Qty, cn, params, tables);
}

void PostAdjustProfitAndLoss(const ado::ConnectionPtr& cn, const KeyedDictionary& params,
                             const KeyedDictionary& tables) {
  PostAdjustKind(Kind::PL, cn, params, tables);
}

void PostAdjustVouchers(const ado::ConnectionPtr& cn, KeyedDictionary& params) {
  // Fills the state PostState returns, which PrepareAdjustPeriods and PostAdjustKind read.
  LoadPeriodSettings(cn);
  const PostModule& state = PostState();
  const int32_t lPost = params.Value(kLngPost).ToLong();
  const int32_t lUserID = params.Value(kLngUserID).ToLong();

  // An empty "#Entry" yields Nulls, so both bounds fall back to the current year.
  int32_t Y1 = state.CurrentYear, Y2 = state.CurrentYear;
  ado::RecordsetPtr rs = cn->Execute("SELECT MIN(FYear) as FMinYear,MAX(FYear) as FMaxYear FROM #Entry ");
  if (!rs->Eof()) {
    Y1 = ValueOrDefault(rs->Value("FMinYear"), Variant(state.CurrentYear)).ToLong();
    Y2 = ValueOrDefault(rs->Value("FMaxYear"), Variant(state.CurrentYear)).ToLong();
  }
  // Without adjusting periods L stays -1, so no later-period statements are built.
  int32_t L = -1;
  rs = cn->Execute("select max(FNumber) as FPERIOD from t_GlAdjustPeriod");
  if (!rs->Eof() && !rs->Bof()) L = ValueOrDefault(rs->Value("FPERIOD"), Variant(int32_t{-1})).ToLong();

  // These keys feed PrepareAdjustPeriods and PostAdjustKind; with bVirturalPost False the virtual
  // end is read only as the current year and period.
  params.SetValue(kLMaxAdjustPeriod, Variant(L));
  params.SetValue(kLngStartYear, Variant(Y1));
  params.SetValue(kLngEndYear, Variant(Y2));
  params.SetValue(kLngVirtEndYear, Variant(state.CurrentYear));
  params.SetValue(kLngVirtEndPeriod, Variant(state.CurrentPeriod));
  KeyedDictionary tables;
  tables.SetValue(kBalance, Variant(kRealBalance));
  tables.SetValue(kQtyBalance, Variant(kRealQtyBalance));
  tables.SetValue(kProfitAndLoss, Variant(kRealProfitAndLoss));
  params.SetValue(kBPostBalance, Variant(true));
  params.SetValue(kBPostQtyBalance, Variant(true));
  params.SetValue(kBPostProfitAndLoss, Variant(true));
  params.SetValue(kBVirturalPost, Variant(false));

  // Runs before posting because opening a period sets its existing rows to the carried values and
  // drops their movements; once marked opened, the posted amounts are never reset.
  PrepareAdjustPeriods(cn, params, tables);
  // Balance, quantity and profit and loss run in turn per year; each drops its scratch table
  // before the next creates one.
  for (int32_t Y = Y1; Y <= Y2; ++Y) {
    params.SetValue(kLngAdjustYear, Variant(Y));
    PostAdjustBalance(cn, params, tables);
    PostAdjustQtyBalance(cn, params, tables);
    PostAdjustProfitAndLoss(cn, params, tables);
  }

  // Unposting clears the poster to -1 whatever user is passed.
  std::string sql = "UPDATE t_VoucherAdjust SET FPosted=" + Num(lPost == 1 ? 1 : 0) +
                    ",FPosterID=" + Num(lPost == 1 ? lUserID : -1) +
                    " WHERE FVoucherID IN (SELECT FVoucherID FROM #Voucher)";
  // Flags rows after PeriodCount only within years Y1 to Y2, including the zero rows Merge and
  // LaterPeriod inserted with FIsAdjustPeriod 0.
  for (const char* T : {kRealBalance, kRealQtyBalance, kRealProfitAndLoss}) {
    sql += std::string(kCrLf) + " Update " + T + " set FIsAdjustPeriod=1 " + kCrLf + " where FYear>=" +
           Num(Y1) + " and FYear<=" + Num(Y2) + " and FPeriod >" + Num(state.PeriodCount);
  }
  // The voucher update and the three flag updates go in one batch.
  cn->Execute(sql);
}

}  // namespace opvgl::posting
