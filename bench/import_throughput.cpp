// Import throughput against a raw-SQLite baseline.
//
//   import_throughput [N]      (default N = 1000)
//   import_throughput --scaling-only [N]   only the scaling line
//
// Imports N generated materials (data type 53) and N generated vouchers of 4 entries each
// (data type 101) into a new GL database through the whole stack (ImportData through the host,
// record loop, writers, voucher service stand-ins, T-SQL engine, SQLite), with the source rows
// generated page by page by an export component registered for the benchmark, so only the
// ledger side is timed and only the ledger side takes memory. The baseline performs the same writes (t_Item, t_ICItem, t_RP_ICItem and the
// fix-up of the top ids; t_Voucher and t_VoucherEntry) through the SQLite C API with prepared
// statements in one transaction, on tables with the GL's indexes. It prints time per source row
// of both, their ratio, and the peak resident memory of the process.
//
// Then the scaling line: N and 8N materials and vouchers imported, each size in a process of its
// own, with the time per row at 8N over the time per row at N (1.0 = linear) and the memory the
// import adds at both sizes (peak resident memory of the process minus its resident memory before
// the import). Times are CPU times of the process.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "family/exporter/paged_recordset.h"
#include "family/resloader/resource_loader.h"
#include "family/ledger_schema/ledger_schema.h"
#include "family/security/security_info.h"
#include "family/voucher/voucher_service.h"
#include "import/import_data.h"
#include "import/source_login.h"
#include "interfaces/ado.h"
#include "interfaces/data_export.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "platform/engine/engine.h"

namespace {

using automation::Variant;

constexpr int32_t kEntriesPerVoucher = 4;

// The CPU time of the process: on a machine shared with other work, the figure that work
// changes least (the import and the baseline run on this thread and write without a sync).
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Variant Version(uint64_t lValue) {
  Variant::Bytes bytes(8);
  for (int i = 7; i >= 0; --i, lValue >>= 8) bytes[static_cast<size_t>(i)] = lValue & 0xFF;
  return Variant(std::move(bytes));
}

// ---- Generated source rows ----------------------------------------------------------------

using Fields = std::vector<std::pair<const char*, ado::DataTypeEnum>>;
using Row = family::PagedRecordset::Row;

// lRows rows made by `row` (from the row's 0-based index, values in field order), generated
// page by page as the import reads them: the benchmark's own source rows take no memory that
// grows with N, so the peak memory is the import's.
ado::RecordsetPtr Generated(const Fields& spec, int32_t lRows, std::function<Row(int32_t)> row) {
  std::vector<ado::Field> fields;
  for (const auto& [sName, iType] : spec) {
    const bool bSized = iType == ado::adVarChar || iType == ado::adVarBinary;
    fields.emplace_back(sName, iType, bSized ? 255 : 0);
  }
  auto start = [=]() -> family::PagedRecordset::NextPage {
    auto next = std::make_shared<int32_t>(0);
    return [=](std::vector<Row>& rows) {
      for (int32_t k = 0; k < 256 && *next < lRows; ++k) rows.push_back(row((*next)++));
      return *next < lRows;
    };
  };
  return std::make_shared<family::PagedRecordset>(std::move(fields), lRows, start);
}

ado::RecordsetPtr Materials(int32_t lCount) {
  return Generated({{"FOperDate", ado::adVarBinary}, {"FItemID", ado::adInteger},
                    {"FFullNumber", ado::adVarChar}, {"FName", ado::adVarChar},
                    {"FLevel", ado::adSmallInt}, {"FDetail", ado::adBoolean},
                    {"FUnitID", ado::adInteger}},
                   lCount, [](int32_t k) {
                     const int32_t i = k + 1;
                     return Row{Version(static_cast<uint64_t>(i)), Variant(2000 + i),
                                Variant("M" + std::to_string(100000 + i)),
                                Variant("Material " + std::to_string(i)), Variant(int16_t{0}),
                                Variant(true), Variant::Null()};
                   });
}

ado::RecordsetPtr Vouchers(int32_t lCount) {
  const automation::Date date = automation::Date::FromParts(2026, 1, 15);
  return Generated(
      {{"FOperDate", ado::adVarBinary}, {"FEntryCount", ado::adInteger},
       {"FGLInterID", ado::adInteger}, {"FDate", ado::adDate}, {"FPeriod", ado::adInteger},
       {"FGroup", ado::adInteger}, {"FReference", ado::adVarChar},
       {"FExplanation", ado::adVarChar}, {"FAttachments", ado::adInteger},
       {"FEntryID", ado::adInteger}, {"FExplanationExt", ado::adVarChar},
       {"FAccountID", ado::adInteger}, {"FCurrencyID", ado::adInteger},
       {"FExchangeRate", ado::adDouble}, {"FDC", ado::adSmallInt}, {"FAmount", ado::adCurrency},
       {"FAmountFor", ado::adCurrency}, {"FPrice", ado::adCurrency},
       {"FSettleTypeID", ado::adInteger}, {"FTransID", ado::adVarChar},
       {"FItemID", ado::adInteger}, {"FInterID", ado::adInteger}, {"FNumber", ado::adInteger}},
      lCount * kEntriesPerVoucher, [date](int32_t k) {
        const int32_t v = k / kEntriesPerVoucher + 1;
        const int32_t e = k % kEntriesPerVoucher + 1;
        const Variant amount(automation::Currency::FromInt(10 + v % 7));
        return Row{Version(static_cast<uint64_t>(v)), Variant(kEntriesPerVoucher), Variant::Null(),
                   Variant(date), Variant(int32_t{1}), Variant(int32_t{1}), Variant(std::string("REF")),
                   Variant(std::string("generated")), Variant(int32_t{0}), Variant(e),
                   Variant(std::string("entry")), Variant(e <= 2 ? 1001 : 2001), Variant(int32_t{1}),
                   Variant(1.0), Variant(static_cast<int16_t>(e <= 2 ? 1 : 0)), amount, amount,
                   Variant(automation::Currency()), Variant::Null(), Variant::Null(), Variant::Null(),
                   Variant(v), Variant(v)};
      });
}

// Serves the generated rows; accepts every reported voucher.
class MemoryExporter : public q9iexp::DataExport {
 public:
  ado::RecordsetPtr GetData(std::string&, int32_t& lDataType, const std::string&, int32_t&,
                            int32_t&) override {
    if (lDataType == 53) return materials;
    if (lDataType == 101) return vouchers;
    return nullptr;
  }
  bool ReturnID(std::string&, const Variant&, const Variant&, const Variant&,
                const Variant&) override {
    return true;
  }
  ado::RecordsetPtr materials;
  ado::RecordsetPtr vouchers;
};

// ---- The ledger -------------------------------------------------------------------------------

std::string ReadFile(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + sPath);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}


ado::ConnectionPtr Open(const std::string& sConnectString) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  return pConnection;
}

struct Ledger {
  std::string sConnect;
  std::string sDsn;
};

Ledger MakeLedger(const std::string& sServer) {
  engine::CreateCatalog({sServer, "gl"});
  Ledger ledger;
  ledger.sConnect = "Provider=SQLOLEDB.1;Data Source=" + sServer + ";Initial Catalog=gl";
  ledger.sDsn = "ConnectString={" + ledger.sConnect +
                "};DBMS Name=Microsoft SQL Server;UserID=16;UserName=bench;LANGUAGE=CHS";
  ado::ConnectionPtr gl = Open(ledger.sConnect);
  family::RunLedgerSchema(gl, ReadFile(GLIMPORT_SOURCE_DIR "/schema/gl.sql"),
                          GLIMPORT_SOURCE_DIR "/schema");
  family::AddLedgerAdministrator(gl, family::CurrentAccountLogin());
  gl->Execute("Insert Into t_VoucherGroup (FGroupID, FName) Values (1, 'G') "
              "Insert Into t_Account (FAccountID, FNumber, FName, FDetail) Values (1001, '1001', "
              "'Cash', 1) "
              "Insert Into t_Account (FAccountID, FNumber, FName, FDetail) Values (2001, '2001', "
              "'Payables', 1)");
  ado::CommandPtr pSource = ado::Command::Create();
  pSource->SetActiveConnection(gl);
  pSource->CommandText =
      "Update t_SystemProfile Set FValue = ? Where FCategory = 'GL' And FKey = "
      "'ImportConnectString'";
  pSource->Append(ado::Command::CreateParameter(
      "", ado::adVarChar, ado::adParamInput, 255,
      Variant(opvgl::BuildStoredImportConnectString(sServer, "psi"))));
  pSource->Execute();
  gl->Close();
  family::SetSecurityLedger(ledger.sConnect);
  return ledger;
}

double ImportSeconds(const Ledger& ledger, int32_t iDataType) {
  auto pImport = automation::CreateObject<opvgl::ImportData>(opvgl::kImportDataProgId);
  const double dStart = CpuSeconds();
  complus::Host::Call(pImport, [&] { return pImport->Import(ledger.sDsn, iDataType); });
  return CpuSeconds() - dStart;
}

// ---- The raw-SQLite baseline ------------------------------------------------------------------

class Sqlite {
 public:
  explicit Sqlite(const std::string& sPath) {
    if (sqlite3_open(sPath.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
  }
  ~Sqlite() { sqlite3_close(db_); }
  void Exec(const char* sSql) {
    char* sError = nullptr;
    if (sqlite3_exec(db_, sSql, nullptr, nullptr, &sError) != SQLITE_OK) {
      std::string s = sError ? sError : "?";
      sqlite3_free(sError);
      throw std::runtime_error(s);
    }
  }
  sqlite3_stmt* Prepare(const char* sSql) {
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(db_, sSql, -1, &pStatement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return pStatement;
  }
  void Step(sqlite3_stmt* pStatement) {
    if (sqlite3_step(pStatement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(pStatement);
  }
  int64_t LastRowID() const { return sqlite3_last_insert_rowid(db_); }

 private:
  sqlite3* db_ = nullptr;
};

double BaselineMaterials(const std::string& sPath, int32_t lCount) {
  Sqlite db(sPath);
  db.Exec("CREATE TABLE t_Item (FItemID INTEGER PRIMARY KEY, FItemClassID INT, FExternID INT, "
          "FNumber TEXT, FName TEXT, FParentID INT, FLevel INT, FDetail INT);"
          "CREATE INDEX ix_Item ON t_Item (FItemClassID, FExternID);"
          "CREATE INDEX ix_Item_ExternID ON t_Item (FExternID);"
          "CREATE INDEX ix_Item_Number ON t_Item (FNumber COLLATE NOCASE);"
          "CREATE TABLE t_ICItem (FItemID INTEGER PRIMARY KEY, FModel TEXT, FUnitID INT);"
          "CREATE TABLE t_RP_ICItem (FItemID INTEGER PRIMARY KEY, FNumber TEXT, FName TEXT, "
          "FLevel INT, FClass INT, FTopID INT, FParentID INT);"
          "CREATE INDEX ix_RP_ICItem_Number ON t_RP_ICItem (FNumber COLLATE NOCASE)");
  const double dStart = CpuSeconds();
  db.Exec("BEGIN");
  sqlite3_stmt* item = db.Prepare(
      "INSERT INTO t_Item (FItemClassID, FExternID, FNumber, FName, FParentID, FDetail, FLevel) "
      "VALUES (48, ?, ?, ?, 0, 1, 1)");
  sqlite3_stmt* classRow = db.Prepare("INSERT INTO t_ICItem (FItemID) VALUES (?)");
  sqlite3_stmt* rpItem = db.Prepare(
      "INSERT INTO t_RP_ICItem (FItemID, FNumber, FName, FLevel, FClass, FTopID, FParentID) "
      "VALUES (?, ?, ?, 1, 0, 0, 0)");
  for (int32_t i = 1; i <= lCount; ++i) {
    const std::string sNumber = "M" + std::to_string(100000 + i);
    const std::string sName = "Material " + std::to_string(i);
    sqlite3_bind_int(item, 1, 2000 + i);
    sqlite3_bind_text(item, 2, sNumber.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(item, 3, sName.c_str(), -1, SQLITE_TRANSIENT);
    db.Step(item);
    const int64_t lItemID = db.LastRowID();
    sqlite3_bind_int64(classRow, 1, lItemID);
    db.Step(classRow);
    sqlite3_bind_int64(rpItem, 1, lItemID);
    sqlite3_bind_text(rpItem, 2, sNumber.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(rpItem, 3, sName.c_str(), -1, SQLITE_TRANSIENT);
    db.Step(rpItem);
  }
  for (sqlite3_stmt* s : {item, classRow, rpItem}) sqlite3_finalize(s);
  // The top-id fix-up: a level-1 item is its own top.
  db.Exec("UPDATE t_RP_ICItem SET FTopID = (SELECT t1.FItemID FROM t_RP_ICItem t1 "
          "WHERE t1.FLevel = 1 AND t_RP_ICItem.FLevel = 1 AND t1.FNumber = t_RP_ICItem.FNumber) "
          "WHERE FTopID = 0 AND FItemID > 0");
  db.Exec("COMMIT");
  return CpuSeconds() - dStart;
}

double BaselineVouchers(const std::string& sPath, int32_t lCount) {
  Sqlite db(sPath);
  db.Exec("CREATE TABLE t_Voucher (FVoucherID INTEGER PRIMARY KEY, FDate TEXT, FYear INT, "
          "FPeriod INT, FGroupID INT, FNumber INT, FReference TEXT, FExplanation TEXT, "
          "FAttachments INT, FEntryCount INT, FDebitTotal INT, FCreditTotal INT, "
          "FInternalInd TEXT, FPreparerID INT);"
          "CREATE TABLE t_VoucherEntry (FVoucherID INT, FEntryID INT, FExplanation TEXT, "
          "FAccountID INT, FDetailID INT, FCurrencyID INT, FExchangeRate REAL, FDC INT, "
          "FAmountFor INT, FAmount INT, FUnitPrice REAL, FInternalInd TEXT, FSettleTypeID INT, "
          "FTransNo TEXT, PRIMARY KEY (FVoucherID, FEntryID));"
          "CREATE INDEX ix_Voucher_Number ON t_Voucher (FYear, FPeriod, FGroupID, FNumber)");
  const double dStart = CpuSeconds();
  db.Exec("BEGIN");
  sqlite3_stmt* voucher = db.Prepare(
      "INSERT INTO t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber, FReference, "
      "FExplanation, FAttachments, FEntryCount, FDebitTotal, FCreditTotal, FInternalInd, "
      "FPreparerID) VALUES ('2026-01-15', 2026, 1, 1, ?, 'REF', 'generated', 0, 4, ?, ?, "
      "'Q9', 16)");
  sqlite3_stmt* entry = db.Prepare(
      "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FExplanation, FAccountID, FDetailID, "
      "FCurrencyID, FExchangeRate, FDC, FAmountFor, FAmount, FUnitPrice, FInternalInd, "
      "FSettleTypeID, FTransNo) VALUES (?, ?, 'entry', ?, 0, 1, 1.0, ?, ?, ?, 0, 'Q9', 0, NULL)");
  for (int32_t v = 1; v <= lCount; ++v) {
    const int64_t lAmount = (10 + v % 7) * 10000LL;
    sqlite3_bind_int(voucher, 1, v);
    sqlite3_bind_int64(voucher, 2, 2 * lAmount);
    sqlite3_bind_int64(voucher, 3, 2 * lAmount);
    db.Step(voucher);
    const int64_t lVoucherID = db.LastRowID();
    for (int32_t e = 1; e <= kEntriesPerVoucher; ++e) {
      sqlite3_bind_int64(entry, 1, lVoucherID);
      sqlite3_bind_int(entry, 2, e);
      sqlite3_bind_int(entry, 3, e <= 2 ? 1001 : 2001);
      sqlite3_bind_int(entry, 4, e <= 2 ? 1 : 0);
      sqlite3_bind_int64(entry, 5, lAmount);
      sqlite3_bind_int64(entry, 6, lAmount);
      db.Step(entry);
    }
  }
  sqlite3_finalize(voucher);
  sqlite3_finalize(entry);
  db.Exec("COMMIT");
  return CpuSeconds() - dStart;
}

long PeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Report(const char* sWhat, int32_t lRows, double dEngine, double dBaseline) {
  const double dEngineUs = dEngine * 1e6 / lRows;
  const double dBaselineUs = dBaseline * 1e6 / lRows;
  std::printf("%-26s %8d %14.1f %14.2f %9.1fx\n", sWhat, lRows, dEngineUs, dBaselineUs,
              dEngineUs / dBaselineUs);
}

// The resident memory of the process now, in KB.
long ResidentKB() {
  std::ifstream statm("/proc/self/statm");
  long lPages = 0, lResident = 0;
  statm >> lPages >> lResident;
  return lResident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Measured {
  double dMaterials = 0;
  double dVouchers = 0;
  long lBeforeKB = 0;  // resident memory before the imports
  long lPeakKB = 0;    // peak resident memory after them
};

// Imports N materials and N vouchers into a new ledger under `dir`.
Measured MeasureImport(const std::filesystem::path& dir, int32_t lCount) {
  auto exporter = std::make_shared<MemoryExporter>();
  exporter->materials = Materials(lCount);
  exporter->vouchers = Vouchers(lCount);
  automation::ScopedRegistration registration(
      q9iexp::kDataExportProgId, [exporter] { return automation::ObjectPtr(exporter); });
  std::filesystem::create_directories(dir);
  const Ledger ledger = MakeLedger(dir.string());
  Measured measured;
  measured.lBeforeKB = ResidentKB();
  measured.dMaterials = ImportSeconds(ledger, 53);
  measured.dVouchers = ImportSeconds(ledger, 101);
  measured.lPeakKB = PeakResidentKB();
  return measured;
}

// MeasureImport in a process of its own (this program with --measure), so that the memory of one
// size does not hide that of the other.
Measured MeasureInChild(int32_t lCount) {
  const std::string sSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string sCommand = "'" + sSelf + "' --measure " + std::to_string(lCount);
  FILE* pipe = popen(sCommand.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + sCommand);
  Measured measured;
  const int iRead = std::fscanf(pipe, "%lf %lf %ld %ld", &measured.dMaterials, &measured.dVouchers,
                                &measured.lBeforeKB, &measured.lPeakKB);
  if (pclose(pipe) != 0 || iRead != 4) throw std::runtime_error("measurement failed: " + sCommand);
  return measured;
}

void ReportScaling(int32_t lCount) {
  const Measured small = MeasureInChild(lCount);
  const Measured large = MeasureInChild(8 * lCount);
  auto perRow = [](double dSeconds, int32_t lRows) { return dSeconds * 1e6 / lRows; };
  std::printf("\nscaling, N = %d and 8N = %d (1.0 = linear)\n\n", lCount, 8 * lCount);
  std::printf("%-26s %14s %14s %10s\n", "workload", "us/row at N", "us/row at 8N", "8N / N");
  const double dMaterialsN = perRow(small.dMaterials, lCount);
  const double dMaterials8N = perRow(large.dMaterials, 8 * lCount);
  std::printf("%-26s %14.1f %14.1f %10.2f\n", "materials (53)", dMaterialsN, dMaterials8N,
              dMaterials8N / dMaterialsN);
  const double dVouchersN = perRow(small.dVouchers, lCount * kEntriesPerVoucher);
  const double dVouchers8N = perRow(large.dVouchers, 8 * lCount * kEntriesPerVoucher);
  std::printf("%-26s %14.1f %14.1f %10.2f\n", "voucher entry rows (101)", dVouchersN, dVouchers8N,
              dVouchers8N / dVouchersN);
  const long lAddedN = std::max(0L, small.lPeakKB - small.lBeforeKB);
  const long lAdded8N = std::max(0L, large.lPeakKB - large.lBeforeKB);
  std::printf("%-26s %12.1f MB %12.1f MB %10.2f\n", "memory the import adds", lAddedN / 1024.0,
              lAdded8N / 1024.0, lAddedN > 0 ? static_cast<double>(lAdded8N) / lAddedN : 0.0);
  std::printf("%-26s %12.1f MB %12.1f MB %10.2f\n", "peak resident memory", small.lPeakKB / 1024.0,
              large.lPeakKB / 1024.0, static_cast<double>(large.lPeakKB) / small.lPeakKB);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string sMode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
  const int iCountArg = sMode.empty() ? 1 : 2;
  const int32_t lCount = argc > iCountArg ? std::atoi(argv[iCountArg]) : 1000;
  if (lCount <= 0 || (!sMode.empty() && sMode != "--measure" && sMode != "--scaling-only")) {
    std::fprintf(stderr, "usage: import_throughput [--scaling-only] [N]   (N > 0)\n");
    return 2;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("import-throughput-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  try {
    family::SetResourceDirectory(GLIMPORT_SOURCE_DIR "/resources");
    family::RegisterResourceLoader();
    family::RegisterSecurityInfo();
    family::RegisterVoucherService();
    opvgl::RegisterImportData();
    if (sMode == "--measure") {
      const Measured measured = MeasureImport(dir / "ledger", lCount);
      std::printf("%.6f %.6f %ld %ld\n", measured.dMaterials, measured.dVouchers, measured.lBeforeKB,
                  measured.lPeakKB);
    } else {
      if (sMode.empty()) {
        const Measured measured = MeasureImport(dir / "ledger", lCount);
        const double dBaseMaterials = BaselineMaterials((dir / "raw-materials.db").string(), lCount);
        const double dBaseVouchers = BaselineVouchers((dir / "raw-vouchers.db").string(), lCount);
        std::printf("import throughput, N = %d (vouchers of %d entries)\n\n", lCount,
                    kEntriesPerVoucher);
        std::printf("%-26s %8s %14s %14s %10s\n", "workload", "rows", "import us/row",
                    "sqlite us/row", "ratio");
        Report("materials (53)", lCount, measured.dMaterials, dBaseMaterials);
        Report("voucher entry rows (101)", lCount * kEntriesPerVoucher, measured.dVouchers,
               dBaseVouchers);
        std::printf("%-26s %8d %14.1f %14.2f\n", "  per voucher", lCount,
                    measured.dVouchers * 1e6 / lCount, dBaseVouchers * 1e6 / lCount);
        std::printf("\npeak resident memory after the imports: %.1f MB\n", measured.lPeakKB / 1024.0);
      }
      ReportScaling(lCount);
    }
  } catch (const automation::Error& e) {
    std::fprintf(stderr, "error %d (%s): %s\n", e.Number(), e.Source().c_str(),
                 e.Description().c_str());
    std::filesystem::remove_all(dir);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
