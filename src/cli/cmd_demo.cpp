// glimport demo: the whole job end to end, in a fresh folder.
//
// In the folder DIR (an engine server directory; it must not hold a "gl" or "psi" database yet)
// the demo:
//   1. makes the GL database "gl" (as `glimport init`) and a source database "psi" with
//      generated data (as `glimport demo-source`), and points the ledger at the source (as
//      `glimport set-connect`);
//   2. imports every data type in dependency order, each in a transaction of its own, and prints
//      per data type the rows read and written and the time taken, then the watermarks and the
//      rows of every GL table (as `glimport status`);
//   3. imports again: nothing new arrives (the base data types 1 to 4 are read in full on every
//      import, as they have no watermark, but write nothing new; rows the source marks deleted
//      are recorded in t_Recycle again), and no document is read again: not even the vouchers,
//      whose ledger ids the first import reported back to the source;
//   4. changes a few source rows (renames a material, raises the lines of a sales invoice,
//      edits a voucher the ledger already holds, adds a new voucher) and imports once more:
//      the renamed material, the replaced invoice and the new voucher arrive, and the edited
//      voucher is not imported twice;
//   5. prints the trial balance of the imported vouchers, which the import leaves unposted,
//      computed as if they were posted (`glimport ledger balances --include-unposted`).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/databases.h"
#include "cli/options.h"
#include "common/data_types.h"
#include "interfaces/ado.h"
#include "platform/complus/host.h"
#include "platform/automation/variant.h"
#include "writers/record_loop.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport demo [--dir DIR] [--scale N]\n\n"
    "Runs the whole job in the folder DIR (default: demo): makes a GL database \"gl\" and a\n"
    "source database \"psi\" with generated data, configures the import source, imports every\n"
    "data type in dependency order and prints a summary (rows per GL table, watermarks, time\n"
    "taken); then imports again (nothing new arrives), changes a few source rows and imports\n"
    "once more (the changes arrive), and prints the trial balance of the imported vouchers\n"
    "as if they were posted. DIR must not hold a gl or psi database yet.\n";

const OptionTable kOptions = {
    {"dir", true, "", "DIR", "the folder of both databases (created when missing)"},
    {"scale", true, "", "N", "1 to 10000 (default 1): size of the generated source data"}};

using Clock = std::chrono::steady_clock;

// What the runs of one round report.
class RoundLog : public opvgl::RunObserver {
 public:
  void OnRunStart(int32_t iDataType, int32_t lRowCount) override { read_[iDataType] += lRowCount; }
  void OnRowsWritten(const std::string& sTable, int64_t lRows) override {
    written_[current_][sTable] += lRows;
  }
  void Begin(int32_t iDataType) { current_ = iDataType; }
  int32_t Read(int32_t iDataType) const {
    auto found = read_.find(iDataType);
    return found == read_.end() ? 0 : found->second;
  }
  // "t_Item 12, t_RP_CompanyInfo 12" for the rows written while iDataType was imported.
  std::string Written(int32_t iDataType) const {
    auto found = written_.find(iDataType);
    if (found == written_.end()) return "-";
    std::string sText;
    for (const auto& [sTable, lRows] : found->second) {
      sText += (sText.empty() ? "" : ", ") + sTable + " " + std::to_string(lRows);
    }
    return sText;
  }
  // The tables written in the whole round.
  std::map<std::string, int64_t> WrittenTables() const {
    std::map<std::string, int64_t> tables;
    for (const auto& [iDataType, byTable] : written_) {
      for (const auto& [sTable, lRows] : byTable) tables[sTable] += lRows;
    }
    return tables;
  }

 private:
  int32_t current_ = 0;
  std::map<int32_t, int32_t> read_;
  std::map<int32_t, std::map<std::string, int64_t>> written_;
};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Step(const char* sTitle) { std::printf("\n== %s\n", sTitle); }

int RunCommand(const char* sName, const std::vector<std::string>& args) {
  const CommandInfo* command = FindCommand(sName);
  if (command == nullptr) throw std::runtime_error(std::string("no command ") + sName);
  std::fflush(stdout);
  const int status = RunCommandLine(*command, args);
  std::fflush(stdout);
  if (status != 0) throw std::runtime_error(std::string(sName) + " failed");
  return status;
}

// Imports every data type once; prints one line per data type and the round's time.
RoundLog ImportRound(const std::string& sDsn) {
  RoundLog log;
  opvgl::RunObserver* pPrevious = opvgl::SetRunObserver(&log);
  std::printf("%-5s %-20s %9s %10s  %s\n", "type", "data", "rows read", "ms", "rows written");
  const Clock::time_point start = Clock::now();
  try {
    for (const opvgl::DataTypeInfo& info : opvgl::DataTypes()) {
      log.Begin(info.lCode);
      const Clock::time_point typeStart = Clock::now();
      auto pImport = CreateImportData();
      complus::Host::Call(pImport, [&] { return pImport->Import(sDsn, info.lCode); });
      std::printf("%-5d %-20s %9d %10.1f  %s\n", info.lCode, info.sName, log.Read(info.lCode),
                  Milliseconds(Clock::now() - typeStart), log.Written(info.lCode).c_str());
    }
  } catch (...) {
    opvgl::SetRunObserver(pPrevious);
    throw;
  }
  opvgl::SetRunObserver(pPrevious);
  std::printf("time taken: %.1f ms\n", Milliseconds(Clock::now() - start));
  return log;
}

// The demo checks what it shows: a round that does not behave as described ends it with an
// error (exit status 1).
void Expect(bool bHolds, const std::string& sWhat) {
  std::fflush(stdout);
  if (!bHolds) throw std::runtime_error("the demo expected " + sWhat);
  std::printf("  ok: %s\n", sWhat.c_str());
}

ado::ConnectionPtr Open(const std::string& sConnectString) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  return pConnection;
}

std::string Scalar(const ado::ConnectionPtr& pConnection, const std::string& sQuery) {
  ado::RecordsetPtr rs = pConnection->Execute(sQuery);
  if (rs->State() != ado::adStateOpen || rs->Eof()) return "(none)";
  return rs->Value(0).IsNull() ? "NULL" : rs->Value(0).ToString();
}

// The source changes of the third round. Each statement is fixed text: the rows are chosen by
// the source's own ids.
const char* const kSourceChanges[] = {
    // A material is renamed.
    "UPDATE ps_Material SET FName = FName + ' (renamed)' "
    "WHERE FItemID = (SELECT MIN(FItemID) FROM ps_Material)",
    // The lines of the first sales invoice are raised by 100 each.
    "UPDATE ps_SaleInvoiceEntry SET FAmount = FAmount + 100 "
    "WHERE FInterID = (SELECT MIN(FInterID) FROM ps_SaleInvoice)",
    // A voucher that the ledger holds is edited: it must not arrive a second time.
    "UPDATE ps_Voucher SET FExplanation = 'edited after the import' "
    "WHERE FInterID = (SELECT MIN(FInterID) FROM ps_Voucher)",
    // A new voucher, a copy of the first one's entries.
    "INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup, FReference, "
    "FExplanation, FAttachments) "
    "SELECT MAX(FInterID) + 1, MAX(FNumber) + 1, MAX(FDate), MIN(FPeriod), MIN(FGroup), "
    "'DEMO', 'added by the demo', 0 FROM ps_Voucher",
    "INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FExplanation, FAccountID, FCurrencyID, "
    "FExchangeRate, FDC, FAmount, FAmountFor, FPrice, FSettleTypeID, FTransID, FItemID) "
    "SELECT (SELECT MAX(FInterID) FROM ps_Voucher), FEntryID, FExplanation, FAccountID, "
    "FCurrencyID, FExchangeRate, FDC, FAmount, FAmountFor, FPrice, FSettleTypeID, FTransID, "
    "FItemID FROM ps_VoucherEntry WHERE FInterID = (SELECT MIN(FInterID) FROM ps_Voucher)",
};

// The ledger values that the third round changes.
struct Watched {
  std::string sMaterial;
  std::string sInvoiceAmount;
  std::string sVouchers;
};

Watched ShowWatchedRows(const std::string& sGLConnect) {
  ado::ConnectionPtr gl = Open(sGLConnect);
  Watched watched{
      Scalar(gl, "SELECT FName FROM t_Item WHERE FItemClassID = 48 AND FExternID = "
                 "(SELECT MIN(FExternID) FROM t_Item WHERE FItemClassID = 48)"),
      Scalar(gl, "SELECT FAmountFor FROM STInvoice WHERE FInvoiceID = "
                 "(SELECT MIN(FInvoiceID) FROM STInvoice)"),
      Scalar(gl, "SELECT COUNT(*) FROM t_Voucher")};
  gl->Close();
  std::printf("  first material:       %s\n", watched.sMaterial.c_str());
  std::printf("  first sales invoice:  FAmountFor %s\n", watched.sInvoiceAmount.c_str());
  std::printf("  vouchers:             %s\n", watched.sVouchers.c_str());
  return watched;
}

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  // The folder as an absolute path: a bare name would be looked up under the data root.
  const std::string sDir =
      std::filesystem::absolute(options.GetOr("dir", "demo")).lexically_normal().string();
  const std::string sScale = options.GetOr("scale", "1");
  for (const char* sCatalog : {"gl", "psi"}) {
    if (DatabaseExists(sDir, sCatalog)) {
      throw UsageError(sDir + " already holds a database '" + sCatalog +
                       "'; give a fresh folder with --dir");
    }
  }
  const std::vector<std::string> glArgs = {"--server", sDir, "--database", "gl"};
  const Clock::time_point start = Clock::now();

  Step("1. a new GL database, a source database with generated data, the import source");
  RunCommand("init", glArgs);
  RunCommand("demo-source", {"--server", sDir, "--database", "psi", "--scale", sScale});
  std::vector<std::string> connectArgs = glArgs;
  connectArgs.insert(connectArgs.end(), {"--source-server", sDir, "--source-database", "psi"});
  RunCommand("set-connect", connectArgs);
  // Built once the ledger exists: it carries the caller's user id from t_User.
  const std::string sDsn = BuildDsn(ParseOptions(glArgs, DsnOptionSpecs()));
  const std::string sGLConnect = LedgerConnectString(sDsn);

  Step("2. import every data type in dependency order");
  ImportRound(sDsn);
  std::printf("\n");
  RunCommand("status", glArgs);

  Step("3. import again: nothing new arrives");
  {
    const RoundLog again = ImportRound(sDsn);
    bool bOnlyRecycle = true;
    for (const auto& [sTable, lRows] : again.WrittenTables()) {
      bOnlyRecycle = bOnlyRecycle && sTable == "t_Recycle";
    }
    Expect(bOnlyRecycle, "no new or changed rows in the ledger (rows the source marks deleted "
                         "are recorded in t_Recycle on every import)");
    int32_t lDocumentsRead = 0;
    for (int32_t lCode : {111, 112, 121, 122}) lDocumentsRead += again.Read(lCode);
    Expect(lDocumentsRead == 0, "no invoice or contract read again (the watermarks hold)");
    Expect(again.Read(101) == 0,
           "no voucher read again (reporting their ledger ids back left the source vouchers "
           "unchanged)");
  }

  Step("4. change a few source rows and import once more: the changes arrive");
  std::printf("before:\n");
  const Watched before = ShowWatchedRows(sGLConnect);
  int64_t lFirstVoucherEntries = 0;
  {
    ado::ConnectionPtr source =
        Open(EngineConnectString(sDir, "psi"));
    for (const char* sChange : kSourceChanges) source->Execute(sChange);
    lFirstVoucherEntries = std::stoll(
        Scalar(source, "SELECT COUNT(*) FROM ps_VoucherEntry "
                       "WHERE FInterID = (SELECT MIN(FInterID) FROM ps_Voucher)"));
    source->Close();
  }
  std::printf("source changed: a material renamed, a sales invoice's lines raised by 100 each,\n"
              "an imported voucher edited, a new voucher added\n\n");
  const RoundLog changed = ImportRound(sDsn);
  std::printf("after:\n");
  const Watched after = ShowWatchedRows(sGLConnect);
  Expect(after.sMaterial == before.sMaterial + " (renamed)", "the material's new name arrived");
  Expect(automation::Variant(after.sInvoiceAmount).ToCurrency() >
             automation::Variant(before.sInvoiceAmount).ToCurrency(),
         "the sales invoice was replaced with its raised lines");
  Expect(std::stoll(after.sVouchers) == std::stoll(before.sVouchers) + 1,
         "the new voucher arrived, and the edited one was not imported twice");
  Expect(changed.Read(53) == 1 && changed.Read(101) == 2 * lFirstVoucherEntries,
         "only the changed rows were read again (one material; the edited and the new voucher)");

  Step("5. the trial balance of the imported vouchers, counted as if they were posted");
  {
    ado::ConnectionPtr gl = Open(sGLConnect);
    const std::string sFrom = Scalar(gl, "SELECT CAST(MIN(FYear) AS varchar(4)) + '/' + "
                                         "CAST(MIN(FPeriod) AS varchar(2)) FROM t_Voucher "
                                         "WHERE FYear = (SELECT MIN(FYear) FROM t_Voucher)");
    const std::string sTo = Scalar(gl, "SELECT CAST(MAX(FYear) AS varchar(4)) + '/' + "
                                       "CAST(MAX(FPeriod) AS varchar(2)) FROM t_Voucher "
                                       "WHERE FYear = (SELECT MAX(FYear) FROM t_Voucher)");
    gl->Close();
    std::vector<std::string> balanceArgs = {"balances"};
    balanceArgs.insert(balanceArgs.end(), glArgs.begin(), glArgs.end());
    balanceArgs.insert(balanceArgs.end(), {"--from", sFrom, "--to", sTo, "--include-unposted"});
    RunCommand("ledger", balanceArgs);
  }

  std::printf("\ndemo finished in %.1f s; databases in %s (try: glimport status --server %s "
              "--database gl)\n",
              Milliseconds(Clock::now() - start) / 1000.0, sDir.c_str(), sDir.c_str());
  return 0;
}

const CommandRegistrar kRegistrar{
    {"demo", "run the whole job end to end in a fresh folder", kHelp, Run, 90, kOptions}};

}  // namespace
}  // namespace glimport
