// glimport status: the import source, the watermark of every data type and the row counts of
// the GL tables that the import writes.
#include <cstdio>
#include <map>
#include <string>

#include "cli/commands.h"
#include "cli/component.h"
#include "cli/json_output.h"
#include "cli/options.h"
#include "common/data_types.h"
#include "interfaces/ado.h"
#include "platform/automation/text.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport status (--dsn PROPS | --server DIR --database NAME [--user ID]\n"
    "                        [--language LANG]) [--format text|json]\n\n"
    "Shows the import source of the GL database (server and database, never a password), the\n"
    "watermark of every data type (the row version of the newest source row imported; data\n"
    "types 1 to 4 have none and always import everything) and the rows of the GL tables that\n"
    "the import writes. --format json prints the same as one JSON object (keys in README.md).\n");

// Tables written by the import, with a filter where one table holds several kinds.
const struct {
  const char* sLabel;
  const char* sQuery;
} kCounts[] = {
    {"t_Currency", "SELECT COUNT(*) FROM t_Currency"},
    {"t_Account", "SELECT COUNT(*) FROM t_Account"},
    {"t_VoucherGroup", "SELECT COUNT(*) FROM t_VoucherGroup"},
    {"t_Item (settlement methods)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 8"},
    {"t_Item (suppliers)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 47"},
    {"t_Item (materials)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 48"},
    {"t_Item (customers)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 1"},
    {"t_Item (employees)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 3"},
    {"t_Item (departments)", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 2"},
    {"t_UnitGroup", "SELECT COUNT(*) FROM t_UnitGroup"},
    {"t_MeasureUnit", "SELECT COUNT(*) FROM t_MeasureUnit"},
    {"t_RP_CompanyInfo", "SELECT COUNT(*) FROM t_RP_CompanyInfo"},
    {"t_RP_ICItem", "SELECT COUNT(*) FROM t_RP_ICItem"},
    {"t_Recycle", "SELECT COUNT(*) FROM t_Recycle"},
    {"t_Voucher", "SELECT COUNT(*) FROM t_Voucher"},
    {"t_VoucherEntry", "SELECT COUNT(*) FROM t_VoucherEntry"},
    {"ICPurBill", "SELECT COUNT(*) FROM ICPurBill"},
    {"ICPurEntry", "SELECT COUNT(*) FROM ICPurEntry"},
    {"STInvoice", "SELECT COUNT(*) FROM STInvoice"},
    {"STInvoiceDetail", "SELECT COUNT(*) FROM STInvoiceDetail"},
    {"t_RPContract", "SELECT COUNT(*) FROM t_RPContract"},
};

std::string Field(const std::string& sText, const std::string& sKey) {
  size_t at = automation::FindNoCase(sText, sKey);
  if (at == std::string::npos) return "";
  at += sKey.size();
  size_t end = sText.find(';', at);
  return sText.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const ReportFormat format = ParseReportFormat(options.GetOr("format", "text"));
  const std::string sConnect = LedgerConnectString(BuildDsn(options));
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnect);

  std::map<std::string, std::string> profile;
  ado::RecordsetPtr rs =
      pConnection->Execute("SELECT FKey, FValue FROM t_SystemProfile WHERE FCategory = 'GL'");
  for (; !rs->Eof(); rs->MoveNext()) {
    profile[rs->Value(0).ToString()] = rs->Value(1).IsNull() ? "NULL" : rs->Value(1).ToString();
  }

  const std::string sSource = profile["ImportConnectString"];
  if (format == ReportFormat::Json) {
    JsonValue document{{"importSource", nullptr}, {"watermarks", JsonValue::array()}, {"rowCounts", JsonValue::object()}};
    if (!sSource.empty()) {
      document["importSource"] = {{"server", Field(sSource, "Data Source=")},
                                  {"database", Field(sSource, "Initial Catalog=")}};
    }
    for (const opvgl::DataTypeInfo& info : opvgl::DataTypes()) {
      JsonValue entry{{"code", info.lCode}, {"name", info.sName}, {"key", nullptr}, {"watermark", nullptr}};
      if (info.sWatermarkKey != nullptr) {
        entry["key"] = info.sWatermarkKey;
        auto found = profile.find(info.sWatermarkKey);
        if (found != profile.end() && found->second != "NULL") entry["watermark"] = found->second;
      }
      document["watermarks"].push_back(entry);
    }
    for (const auto& count : kCounts) {
      document["rowCounts"][count.sLabel] = pConnection->Execute(count.sQuery)->Value(0).ToLongLong();
    }
    pConnection->Close();
    PrintJson(document);
    return 0;
  }
  if (sSource.empty()) {
    std::printf("import source: none configured\n");
  } else {
    std::printf("import source: server %s, database %s\n", Field(sSource, "Data Source=").c_str(),
                Field(sSource, "Initial Catalog=").c_str());
  }

  std::printf("\n%-5s %-20s %-18s %s\n", "type", "data", "key", "watermark");
  for (const opvgl::DataTypeInfo& info : opvgl::DataTypes()) {
    std::string sValue = "(always from 0x0)";
    if (info.sWatermarkKey != nullptr) {
      auto found = profile.find(info.sWatermarkKey);
      sValue = found == profile.end() ? "(no row)" : found->second.empty() ? "(none yet)"
                                                                           : found->second;
    }
    std::printf("%-5d %-20s %-18s %s\n", info.lCode, info.sName,
                info.sWatermarkKey ? info.sWatermarkKey : "-", sValue.c_str());
  }

  std::printf("\n%-28s %10s\n", "GL table", "rows");
  for (const auto& count : kCounts) {
    ado::RecordsetPtr rsCount = pConnection->Execute(count.sQuery);
    std::printf("%-28s %10lld\n", count.sLabel,
                static_cast<long long>(rsCount->Value(0).ToLongLong()));
  }
  pConnection->Close();
  return 0;
}

const CommandRegistrar kRegistrar{
    {"status", "show watermarks and row counts", kHelp, Run, 50, WithDsnOptions({ReportFormatOptionSpec()})}};

}  // namespace
}  // namespace glimport
