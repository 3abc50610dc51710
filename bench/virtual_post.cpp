// virtual_post: the virtual post of a year of unposted vouchers against one hand-written SQLite
// GROUP BY that computes the same closing balances, side by side.
//
// The ledger: a three-level account tree (10 summary roots, 50 summary accounts below them, 200
// detail accounts), 12 periods, N unposted vouchers (default 10,000) of 4 entries each spread
// over the periods. (a) VirtualPost computes the balance tables of periods 1 to 12 (every
// account level, each currency and all currencies); (b) one raw SQLite statement computes the
// closing balance of every account level, currency and period from the same rows. Usage:
// virtual_post [N]. Target: (a) / (b) <= 5.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "posting/virtual_post.h"

int main(int argc, char** argv) {
  using automation::Variant;
  using bench::Clock;
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  bench::Ledger ledger("virtual_post_bench");
  const ado::ConnectionPtr& cn = ledger.Connection();
  cn->Execute("UPDATE t_SystemProfile SET FValue='12' WHERE FCategory='GL' AND FKey='CurrentPeriod'");

  // Accounts: roots 1001..1010, then .01..05, then .01..04 below those.
  std::string sql;
  int id = 0;
  std::vector<int> leaves;
  for (int r = 1; r <= 10; ++r) {
    const std::string root = std::to_string(1000 + r);
    sql += "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel) VALUES (" + std::to_string(++id) +
           ", '" + root + "', 'a', 0, 1) ";
    for (int m = 1; m <= 5; ++m) {
      const std::string mid = root + ".0" + std::to_string(m);
      sql += "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel) VALUES (" + std::to_string(++id) +
             ", '" + mid + "', 'a', 0, 2) ";
      for (int l = 1; l <= 4; ++l) {
        sql += "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FLevel) VALUES (" +
               std::to_string(++id) + ", '" + mid + ".0" + std::to_string(l) + "', 'a', 1, 3) ";
        leaves.push_back(id);
      }
    }
  }
  cn->Execute(sql);
  for (int v = 1; v <= n; v += 250) {
    std::string batch;
    for (int k = v; k < v + 250 && k <= n; ++k) {
      const int period = 1 + k % 12;
      batch += "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2026-01-01', 2026, " +
               std::to_string(period) + ", 1, " + std::to_string(k) + ") ";
      for (int e = 1; e <= 4; ++e) {
        const int account = leaves[(k * 7 + e * 13) % leaves.size()];
        const std::string amount = std::to_string(10 + (k + e) % 90) + ".25";
        batch += "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount, "
                 "FAmountFor) VALUES (" + std::to_string(k) + ", " + std::to_string(e) + ", " + std::to_string(account) +
                 ", 1, " + std::to_string(e <= 2 ? 1 : 0) + ", " + amount + ", " + amount + ") ";
      }
    }
    cn->Execute(batch);
  }

  // (a) the virtual post.
  opvgl::KeyedDictionary params;
  params.SetValue("lngStartYear", Variant(int32_t{2026}));
  params.SetValue("lngStartPeriod", Variant(int32_t{1}));
  params.SetValue("lngEndYear", Variant(int32_t{2026}));
  params.SetValue("lngEndPeriod", Variant(int32_t{12}));
  params.SetValue("bPostBalance", Variant(true));
  Clock::time_point start = Clock::now();
  opvgl::KeyedDictionaryPtr tables = opvgl::posting::VirtualPost(ledger.Dsn(), cn, params);
  const double virtualSeconds = bench::SecondsSince(start);
  ado::RecordsetPtr rows = cn->Execute("SELECT COUNT(*) FROM " + tables->Value("#Balance").ToString());
  const long virtualRows = static_cast<long>(rows->Value(0).ToLong());
  opvgl::posting::DropVirtualTables(cn, *tables);

  // (b) one GROUP BY on the same rows, in raw SQLite: net movements per detail account,
  // currency and period first; then every account level (the account itself and its parents by
  // number prefix) and every period up to the last.
  double baselineSeconds = 0;
  const long baselineRows = ledger.RawCount(
      "CREATE TEMP TABLE p (n INTEGER PRIMARY KEY); INSERT INTO p VALUES (1),(2),(3),(4),(5),(6),(7),(8),"
      "(9),(10),(11),(12)",
      "SELECT COUNT(*) FROM (SELECT a.FAccountID, m.FCurrencyID, p.n, SUM(m.net) "
      "FROM (SELECT e.FAccountID, e.FCurrencyID, v.FPeriod, "
      "SUM(CASE WHEN e.FDC = 1 THEN e.FAmount ELSE -e.FAmount END) AS net "
      "FROM t_VoucherEntry e JOIN t_Voucher v ON v.FVoucherID = e.FVoucherID WHERE v.FYear = 2026 "
      "GROUP BY e.FAccountID, e.FCurrencyID, v.FPeriod) m "
      "JOIN t_Account d ON d.FAccountID = m.FAccountID "
      "JOIN t_Account a ON a.FAccountID = d.FAccountID OR d.FNumber LIKE a.FNumber || '.%' "
      "JOIN p ON m.FPeriod <= p.n "
      "GROUP BY a.FAccountID, m.FCurrencyID, p.n)",
      baselineSeconds);

  std::printf("vouchers %d (entries %d), periods 12, accounts %d\n", n, 4 * n, id);
  std::printf("(a) VirtualPost          %8.3f s  (%ld virtual rows)\n", virtualSeconds, virtualRows);
  std::printf("(b) SQLite GROUP BY      %8.3f s  (%ld closing balances)\n", baselineSeconds, baselineRows);
  std::printf("ratio (a)/(b)            %8.2f   (target <= 5)\n", virtualSeconds / baselineSeconds);
  return 0;
}
