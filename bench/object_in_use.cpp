// object_in_use: the object-in-use check of a batch of account ids against one hand-written
// SQLite statement that finds the same used ids, side by side.
//
// The ledger: N accounts (default 10,000) in pairs of a summary account and a detail account
// below it, 2,000 vouchers of 4 entries on detail accounts, and settlement methods that name
// accounts. (a) ObjectInUsedBatch checks the ids 1 to B (default 5,000) for accounts, through
// every place the catalogs register; (b) one raw SQLite statement marks the same ids from the
// same places (the union of the referencing columns). Usage: object_in_use [B [N]]. Target: (a) well under a second; the ratio shows
// what the batched statements cost beside the plain query.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_ledger.h"
#include "context/data_source.h"
#include "context/parse.h"
#include "ledger_utils/object_in_use.h"

int main(int argc, char** argv) {
  const int batch = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  bench::Ledger ledger("object_in_use_bench");
  const ado::ConnectionPtr& cn = ledger.Connection();

  // Odd ids are summary accounts, each even id a detail account below the odd id before it.
  for (int first = 1; first <= accounts; first += 500) {
    std::string sql;
    for (int id = first; id < first + 500 && id <= accounts; ++id) {
      const bool bDetail = id % 2 == 0;
      sql += "INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail, FParentID) VALUES (" + std::to_string(id) +
             ", '" + std::to_string(bDetail ? id - 1 : id) + (bDetail ? ".01" : "") + "', 'a', " +
             (bDetail ? "1, " + std::to_string(id - 1) : std::string("0, 0")) + ") ";
    }
    cn->Execute(sql);
  }
  const int vouchers = 2000;
  for (int first = 1; first <= vouchers; first += 250) {
    std::string sql;
    for (int v = first; v < first + 250 && v <= vouchers; ++v) {
      sql += "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) VALUES ('2026-01-01', 2026, 1, 1, " +
             std::to_string(v) + ") ";
      for (int e = 1; e <= 4; ++e) {
        const int account = 2 * (1 + (v * 7 + e * 131) % (accounts / 2));
        sql += "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FCurrencyID, FDC, FAmount) VALUES (" +
               std::to_string(v) + ", " + std::to_string(e) + ", " + std::to_string(account) + ", 1, " +
               std::to_string(e % 2) + ", 10) ";
      }
    }
    cn->Execute(sql);
  }
  for (int s = 1; s <= 50; ++s) {
    cn->Execute("INSERT INTO t_Item (FItemClassID, FNumber, FName) VALUES (8, 'S" + std::to_string(s) + "', 's') "
                "INSERT INTO t_Settle (FItemID, FAccountID) SELECT MAX(FItemID), " + std::to_string(4 * s) +
                " FROM t_Item");
  }

  // (a) the object-in-use check.
  opvgl::CDataSource dataSource;
  auto parse = std::make_shared<opvgl::CParse>();
  parse->ParseString(ledger.Dsn());
  dataSource.SetParseObject(parse);
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= batch; ++id) ids.push_back(id);
  const bench::Clock::time_point start = bench::Clock::now();
  ado::RecordsetPtr used = opvgl::ObjectInUsedBatch(dataSource, opvgl::kObjectAccount, ids, 0);
  const double checkSeconds = bench::SecondsSince(start);
  const long checkUsed = used ? static_cast<long>(used->RecordCount()) : -1;

  // (b) one statement over the same places, in raw SQLite.
  double baselineSeconds = 0;
  const long baselineUsed = ledger.RawCount(
      "",
      "SELECT COUNT(*) FROM (SELECT FAccountID id FROM t_VoucherEntry UNION SELECT FAccountID2 FROM t_VoucherEntry "
      "UNION SELECT FParentID FROM t_Account UNION SELECT FAccountID FROM t_Settle) WHERE id BETWEEN 1 AND " +
          std::to_string(batch),
      baselineSeconds);

  std::printf("accounts %d, entries %d, batch %d ids\n", accounts, 4 * vouchers, batch);
  std::printf("(a) ObjectInUsedBatch     %8.3f s  (%ld used)\n", checkSeconds, checkUsed);
  std::printf("(b) SQLite UNION query    %8.3f s  (%ld used)\n", baselineSeconds, baselineUsed);
  std::printf("ratio (a)/(b)             %8.2f   (target: (a) well under 1 s)\n", checkSeconds / baselineSeconds);
  return checkUsed == baselineUsed ? 0 : 1;
}
