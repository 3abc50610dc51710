// glimport import: runs Import for one data type, or for every data type in dependency order.
//
// Each data type is one call of the component through the host (its own transaction). A
// progress line is shown on stderr when it is a terminal; at the end a summary lists, per data
// type, the watermark sent, the rows read and the watermark stored afterwards, and per GL table
// the rows written.
//
// --dry-run makes every data type one call on a single component inside ONE host call, so each
// data type sees what the earlier ones wrote, as in a real import; the summary is gathered
// inside that transaction, and then the root votes abort, so everything rolls back. The export
// component of a dry run holds back the ReturnID reports that would write to the source. What a
// dry run cannot keep from moving: the identity counters, which never hand a value out twice,
// even after a rollback (as on SQL Server), so a voucher's GL id after a dry run is not the one
// the same import would have given without it.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/json_output.h"
#include "cli/options.h"
#include "common/data_types.h"
#include "family/exporter/data_export.h"
#include "interfaces/ado.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "writers/record_loop.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport import (--dsn PROPS | --server DIR --database NAME [--user ID]\n"
    "                        [--language LANG]) [--dry-run] [--format text|json] (TYPE | all)\n\n"
    "Imports the rows of the source that changed since the last import into the GL database.\n"
    "TYPE is a data type code or name; \"all\" imports every data type in dependency order:\n"
    "  1 currencies, 2 accounts, 3 voucher groups, 4 settlement methods, 51 suppliers,\n"
    "  52 measure units, 53 materials, 54 customers, 55 employees, 56 departments,\n"
    "  101 vouchers, 111 purchase invoices, 112 sales invoices, 121 purchase contracts,\n"
    "  122 sales contracts.\n"
    "Each data type is imported in a transaction of its own: a failing data type leaves the GL\n"
    "database and its watermark as they were and stops the command. A failure is printed with\n"
    "where the import failed: the data type, the source row and its key fields, the field at\n"
    "fault and, for common faults of the source, a hint on what to fix.\n\n"
    "--dry-run runs the same import in one transaction, prints the same summary (rows read,\n"
    "rows written per GL table, the watermarks it would store) and rolls everything back: the\n"
    "GL database and the source are left as they were. The reports that a voucher import sends\n"
    "back to the source (the export component's ReturnID, which records the GL voucher on the\n"
    "source voucher) are held back, not written. Identity values that the dry run drew are not\n"
    "handed out again, as on SQL Server after a rollback.\n\n"
    "--format json prints the summary as one JSON object on standard output instead; a failed\n"
    "import prints one too, with the error and where it failed (keys in README.md). The error\n"
    "is also printed on standard error as text. Exit status 0, or 1 when a data type failed.\n");

// Collects what the runs report, and draws the progress line.
class Progress : public opvgl::RunObserver {
 public:
  explicit Progress(bool bTerminal) : terminal_(bTerminal) {}

  void OnRunStart(int32_t iDataType, int32_t lRowCount) override {
    read_[iDataType] += lRowCount;
    totals_.push_back(lRowCount);  // a nested run (an on-demand import) stacks on its caller
  }
  void OnRow(int32_t iDataType, int32_t lPosition) override {
    const int32_t lTotal = totals_.empty() ? 0 : totals_.back();
    if (!terminal_ || (lPosition % 25 != 1 && lPosition != lTotal)) return;
    const opvgl::DataTypeInfo* info = opvgl::FindDataType(iDataType);
    std::fprintf(stderr, "\r  %-20s %7d / %-7d", info ? info->sName : "?", lPosition, lTotal);
    std::fflush(stderr);
    drawn_ = true;
  }
  void OnRowsWritten(const std::string& sTable, int64_t lRows) override { written_[sTable] += lRows; }
  void OnRunEnd(int32_t, const std::string&) override {
    if (!totals_.empty()) totals_.pop_back();
    Clear();
  }
  void Clear() {
    if (drawn_) std::fprintf(stderr, "\r%50s\r", "");
    drawn_ = false;
  }

  int32_t Read(int32_t iDataType) const {
    auto found = read_.find(iDataType);
    return found == read_.end() ? 0 : found->second;
  }
  const std::map<std::string, int64_t>& Written() const { return written_; }

 private:
  bool terminal_;
  bool drawn_ = false;
  std::vector<int32_t> totals_;
  std::map<int32_t, int32_t> read_;
  std::map<std::string, int64_t> written_;
};

std::vector<int32_t> SelectDataTypes(const std::string& sWhich) {
  std::vector<int32_t> codes;
  if (sWhich == "all") {
    for (const opvgl::DataTypeInfo& info : opvgl::DataTypes()) codes.push_back(info.lCode);
    return codes;
  }
  for (const opvgl::DataTypeInfo& info : opvgl::DataTypes()) {
    if (sWhich == std::to_string(info.lCode) || sWhich == info.sName) return {info.lCode};
  }
  throw UsageError("unknown data type '" + sWhich + "'");
}

// The stored watermark of a data type, as the import will send it: "0x0" for 1 to 4, "" before
// the first import, std::nullopt when the ledger has no value for its key.
std::optional<std::string> StoredWatermark(const std::string& sConnectString,
                                           const opvgl::DataTypeInfo& info) {
  if (info.sWatermarkKey == nullptr) return "0x0";
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText =
      "Select FValue From t_SystemProfile Where FCategory = 'GL' And FKey = ?";
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 30,
                                                 automation::Variant(info.sWatermarkKey)));
  ado::RecordsetPtr rs = pCommand->Execute();
  std::optional<std::string> sValue;
  if (!rs->Eof() && !rs->Value(0).IsNull()) sValue = rs->Value(0).ToString();
  pConnection->Close();
  return sValue;
}

// A watermark as the summary prints it.
std::string WatermarkText(const std::optional<std::string>& sWatermark) {
  if (!sWatermark) return "(none)";
  return sWatermark->empty() ? "(empty)" : *sWatermark;
}

// A watermark in JSON: null when the ledger has none, as status prints it.
JsonValue WatermarkJson(const std::optional<std::string>& sWatermark) {
  return sWatermark ? JsonValue(*sWatermark) : JsonValue(nullptr);
}

// What the summary shows of one data type.
struct Done {
  const opvgl::DataTypeInfo* info;
  std::optional<std::string> sWatermark;     // sent to the export component
  std::optional<std::string> sNewWatermark;  // stored after the run
};

// Imports each data type with fImport(code) between two readings of its watermark.
template <class F>
void ImportEach(const std::vector<int32_t>& codes, const std::string& sConnect,
                Progress& progress, std::vector<Done>& done, F&& fImport) {
  for (int32_t lCode : codes) {
    const opvgl::DataTypeInfo* info = opvgl::FindDataType(lCode);
    std::optional<std::string> sWatermark = StoredWatermark(sConnect, *info);
    fImport(lCode);
    progress.Clear();
    done.push_back({info, sWatermark, StoredWatermark(sConnect, *info)});
  }
}

void PrintSummary(const std::vector<Done>& done, const Progress& progress) {
  std::printf("%-5s %-20s %-20s %10s  %-20s\n", "type", "data", "since watermark", "rows read",
              "new watermark");
  for (const Done& d : done) {
    std::printf("%-5d %-20s %-20s %10d  %-20s\n", d.info->lCode, d.info->sName,
                WatermarkText(d.sWatermark).c_str(), progress.Read(d.info->lCode),
                WatermarkText(d.sNewWatermark).c_str());
  }
  std::printf("\n%-22s %12s\n", "GL table", "rows written");
  if (progress.Written().empty()) std::printf("%-22s %12s\n", "(none)", "0");
  for (const auto& [sTable, lRows] : progress.Written()) {
    std::printf("%-22s %12lld\n", sTable.c_str(), static_cast<long long>(lRows));
  }
}

JsonValue DataTypesJson(const std::vector<Done>& done, const Progress& progress) {
  JsonValue types = JsonValue::array();
  for (const Done& d : done) {
    types.push_back({{"code", d.info->lCode}, {"name", d.info->sName},
                     {"sinceWatermark", WatermarkJson(d.sWatermark)},
                     {"rowsRead", progress.Read(d.info->lCode)},
                     {"newWatermark", WatermarkJson(d.sNewWatermark)}});
  }
  return types;
}

int Run(const ParsedOptions& options) {
  if (options.Positional().size() != 1) throw UsageError("give one data type, or all");
  const ReportFormat format = ParseReportFormat(options.GetOr("format", "text"));
  const std::vector<int32_t> codes = SelectDataTypes(options.Positional()[0]);
  const std::string sDsn = BuildDsn(options);
  const std::string sConnect = LedgerConnectString(sDsn);
  const bool bDryRun = options.Has("dry-run");

  Progress progress(isatty(fileno(stderr)) != 0);
  opvgl::RunObserver* pPrevious = opvgl::SetRunObserver(&progress);
  std::vector<Done> done;
  const int64_t lHeldBefore = family::HeldBackReturnIDs();
  try {
    if (bDryRun) {
      // The export components of this run write nothing to the source.
      automation::ScopedRegistration holdBack(q9iexp::kDataExportProgId, [] {
        return automation::ObjectPtr(std::make_shared<family::DataExportStandIn>(true));
      });
      auto pImport = CreateImportData();
      complus::Host::Call(pImport, [&] {
        ImportEach(codes, sConnect, progress, done,
                   [&](int32_t lCode) { pImport->Import(sDsn, lCode); });
        complus::GetObjectContext().SetAbort();  // the last vote: everything rolls back
      });
    } else {
      ImportEach(codes, sConnect, progress, done, [&](int32_t lCode) {
        auto pImport = CreateImportData();
        complus::Host::Call(pImport, [&] { return pImport->Import(sDsn, lCode); });
      });
    }
  } catch (...) {
    progress.Clear();
    opvgl::SetRunObserver(pPrevious);
    if (bDryRun) {
      std::fprintf(stderr, "glimport import: dry run, nothing was written\n");
    } else if (!done.empty()) {
      std::fprintf(stderr, "glimport import: imported before the failure:");
      for (const Done& d : done) std::fprintf(stderr, " %d", d.info->lCode);
      std::fprintf(stderr, "\n");
    }
    if (format == ReportFormat::Json) {
      // The data type that failed is the first one not done.
      const int32_t lFailed = done.size() < codes.size() ? codes[done.size()] : 0;
      JsonValue document{{"ok", false},      {"dryRun", bDryRun},
                         {"failedDataType", lFailed}, {"error", nullptr},
                         {"where", nullptr},  {"dataTypes", DataTypesJson(done, progress)}};
      try {
        throw;
      } catch (const automation::Error& e) {
        document["error"] = ErrorJson(e);
        if (const opvgl::RunFailure* failure = opvgl::RunFailureOf(e)) {
          document["where"] = RunFailureJson(*failure);
        }
      } catch (...) {
      }
      PrintJson(document);
    }
    throw;
  }
  opvgl::SetRunObserver(pPrevious);

  const int64_t lHeldBack = family::HeldBackReturnIDs() - lHeldBefore;
  if (format == ReportFormat::Json) {
    JsonValue written = JsonValue::object();
    for (const auto& [sTable, lRows] : progress.Written()) written[sTable] = lRows;
    JsonValue document{{"ok", true},
                       {"dryRun", bDryRun},
                       {"dataTypes", DataTypesJson(done, progress)},
                       {"rowsWritten", written}};
    if (bDryRun) document["returnIdsHeldBack"] = lHeldBack;
    PrintJson(document);
    return 0;
  }
  if (bDryRun) {
    std::printf("dry run: rolled back, the GL database and the source are as they were "
                "(%lld reports to the source held back)\n\n",
                static_cast<long long>(lHeldBack));
  }
  PrintSummary(done, progress);
  return 0;
}

const CommandRegistrar kRegistrar{
    {"import", "import one data type, or all of them", kHelp, Run, 40,
     WithDsnOptions({{"dry-run", false, "", "",
                      "import in one transaction, print the summary and roll back; nothing is\n"
                      "written to the GL database or to the source (ReturnID is held back)"},
                     ReportFormatOptionSpec()})}};

}  // namespace
}  // namespace glimport
