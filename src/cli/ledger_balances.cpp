// glimport ledger balances: a trial balance from the rights-filtered balance source.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/ledger.h"
#include "cli/options.h"
#include "cli/result_format.h"
#include "family/security/security_info.h"
#include "platform/automation/currency.h"
#include "platform/automation/error.h"
#include "posting/report_sources.h"
#include "posting/virtual_post.h"

namespace glimport {
namespace {

using automation::Currency;
using automation::Variant;

// The rights-filtered table of the command's connection.
constexpr const char* kFilteredTable = "#LedgerBalances";

struct Period {
  int32_t lYear = 0;
  int32_t lPeriod = 0;
  int32_t Packed() const { return lYear * 100 + lPeriod; }
};

// "YYYY/PP" with a period from 1 to 99.
Period ParsePeriod(const std::string& sOption, const std::string& sText) {
  const size_t slash = sText.find('/');
  bool ok = slash == 4 && sText.size() > 5 && sText.size() <= 7;
  for (size_t i = 0; ok && i < sText.size(); ++i) ok = i == slash || std::isdigit(static_cast<unsigned char>(sText[i]));
  Period p;
  if (ok) {
    p.lYear = std::stoi(sText.substr(0, 4));
    p.lPeriod = std::stoi(sText.substr(5));
  }
  if (!ok || p.lPeriod < 1) throw UsageError("--" + sOption + " must be YYYY/PP, not '" + sText + "'");
  return p;
}

// What one kind of report reads from its source row and prints.
struct KindColumns {
  const char* sOpening;  // "" for profit and loss
  const char* sDebit;
  const char* sCredit;
  const char* sClosing;
  std::vector<const char*> headings;
};

const KindColumns& ColumnsOf(const std::string& sKind) {
  static const KindColumns balance{"FBeginBalance", "FDebit", "FCredit", "FEndBalance",
                                   {"opening", "debit", "credit", "closing"}};
  static const KindColumns quantity{"FBeginQty", "FDebitQty", "FCreditQty", "FEndQty",
                                    {"opening", "debit", "credit", "closing"}};
  static const KindColumns pl{"", "FAmount", "", "FYtdAmount", {"amount", "year to date"}};
  if (sKind == "balance") return balance;
  if (sKind == "quantity") return quantity;
  if (sKind == "pl") return pl;
  throw UsageError("--kind must be balance, quantity or pl");
}

struct Line {
  std::string sNumber, sName, sCurrency;
  bool bDetail = false;
  Currency opening, debit, credit, closing;
  int32_t lFirst = 0, lLast = 0;  // packed periods of the opening and closing values
};

Currency Money(const ado::Recordset& rs, const char* sField) {
  if (*sField == '\0') return Currency();
  const Variant& v = rs.Value(sField);
  return v.IsNull() ? Currency() : v.ToCurrency();
}

const char* const kHelp =
    "usage: glimport ledger balances (--dsn PROPS | --server DIR --database NAME)\n"
    "                        --from YYYY/PP --to YYYY/PP [--kind balance|quantity|pl]\n"
    "                        [--include-unposted] [--include-voided] [--as USER]\n"
    "                        [--format table|csv|json]\n\n"
    "The trial balance of the periods --from to --to, one line per account and currency\n"
    "(account number and name, currency, opening, debit, credit, closing in the base\n"
    "currency; quantities for --kind quantity; amount and year to date for --kind pl), and a\n"
    "line of totals over the detail accounts. Only the accounts, currencies and items that the\n"
    "user may see are shown, with the totals of summary accounts recomputed from them.\n";

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const Period from = ParsePeriod("from", options.Require("from"));
  const Period to = ParsePeriod("to", options.Require("to"));
  if (to.Packed() < from.Packed()) throw UsageError("--to comes before --from");
  const std::string sKind = options.GetOr("kind", "balance");
  const KindColumns& columns = ColumnsOf(sKind);
  const OutputFormat format = ParseOutputFormat(options.GetOr("format", "table"));
  if (options.Has("include-voided") && !options.Has("include-unposted")) {
    throw UsageError("--include-voided goes with --include-unposted");
  }
  // Another user's view may show what the caller may not see: only administrators open one.
  const LedgerView view(options, BuildDsn(options));
  const std::string& sDsn = view.Dsn();
  const int32_t lUser = view.UserID();

  ado::ConnectionPtr cn = ado::Connection::Create();
  cn->CursorLocation = ado::adUseClient;
  cn->CommandTimeout = 0;
  cn->Open(family::ConnectStringOfDsn(sDsn));

  opvgl::KeyedDictionaryPtr pParams;
  if (options.Has("include-unposted")) {
    pParams = std::make_shared<opvgl::KeyedDictionary>();
    pParams->SetValue("lngStartYear", Variant(from.lYear));
    pParams->SetValue("lngStartPeriod", Variant(from.lPeriod));
    pParams->SetValue("lngEndYear", Variant(to.lYear));
    pParams->SetValue("lngEndPeriod", Variant(to.lPeriod));
    pParams->SetValue("bIncVchBlankout", Variant(options.Has("include-voided")));
  }
  std::string sSource;
  if (sKind == "balance") {
    sSource = opvgl::posting::GetBalanceSource(cn, sDsn, lUser, kFilteredTable, "", false, -1, nullptr, pParams);
  } else if (sKind == "quantity") {
    sSource = opvgl::posting::GetQtyBalanceSource(cn, sDsn, lUser, kFilteredTable, "", false, -1, nullptr, pParams);
  } else {
    sSource = opvgl::posting::GetProfitAndLossSource(cn, sDsn, lUser, kFilteredTable, "", false, -1, nullptr, pParams);
  }

  // Account totals (FDetailID 0) per currency; the all-currency rows (FCurrencyID 0) are left out.
  std::string sValues = std::string("b.") + columns.sDebit + ", b." + columns.sClosing;
  if (*columns.sOpening != '\0') sValues += std::string(", b.") + columns.sOpening + ", b." + columns.sCredit;
  ado::RecordsetPtr rs = cn->Execute(
      "SELECT a.FNumber, a.FName, a.FDetail, c.FNumber AS FCurrency, b.FCurrencyID, b.FYear, b.FPeriod, " +
      sValues + " FROM " + sSource + " b INNER JOIN t_Account a ON a.FAccountID = b.FAccountID " +
      "INNER JOIN t_Currency c ON c.FCurrencyID = b.FCurrencyID WHERE b.FDetailID = 0 AND b.FCurrencyID > 0 " +
      "AND b.FYear * 100 + b.FPeriod BETWEEN " + std::to_string(from.Packed()) + " AND " +
      std::to_string(to.Packed()) + " ORDER BY a.FNumber, c.FNumber, b.FYear, b.FPeriod");
  std::map<std::pair<std::string, std::string>, Line> lines;
  for (; !rs->Eof(); rs->MoveNext()) {
    Line& line = lines[{rs->Value("FNumber").ToString(), rs->Value("FCurrency").ToString()}];
    const int32_t lPacked = rs->Value("FYear").ToLong() * 100 + rs->Value("FPeriod").ToLong();
    if (line.sNumber.empty()) {
      line.sNumber = rs->Value("FNumber").ToString();
      line.sName = rs->Value("FName").ToString();
      line.sCurrency = rs->Value("FCurrency").ToString();
      line.bDetail = rs->Value("FDetail").ToBool();
      line.lFirst = lPacked;
      line.opening = Money(*rs, columns.sOpening);
    }
    line.debit += Money(*rs, columns.sDebit);
    line.credit += Money(*rs, columns.sCredit);
    line.lLast = lPacked;
    line.closing = Money(*rs, columns.sClosing);
  }
  if (pParams) opvgl::posting::DropVirtualTables(cn, *pParams);

  ado::RecordsetPtr out = ado::Recordset::Create();
  out->AppendField("account", ado::adVarChar, 80);
  out->AppendField("name", ado::adVarChar, 80);
  out->AppendField("currency", ado::adVarChar, 10);
  for (const char* sHeading : columns.headings) out->AppendField(sHeading, ado::adCurrency, 8);
  out->Open();
  std::vector<Currency> totals(columns.headings.size());
  auto add = [&](const std::string& sNumber, const std::string& sName, const std::string& sCurrency,
                 const std::vector<Currency>& values) {
    out->AddNew();
    out->SetValue("account", Variant(sNumber));
    out->SetValue("name", Variant(sName));
    out->SetValue("currency", Variant(sCurrency));
    for (size_t i = 0; i < values.size(); ++i) out->SetValue(columns.headings[i], Variant(values[i]));
    out->Update();
  };
  for (const auto& [key, line] : lines) {
    std::vector<Currency> values = *columns.sOpening != '\0'
                                       ? std::vector<Currency>{line.opening, line.debit, line.credit, line.closing}
                                       : std::vector<Currency>{line.debit, line.closing};
    add(line.sNumber, line.sName, line.sCurrency, values);
    if (line.bDetail) {
      for (size_t i = 0; i < values.size(); ++i) totals[i] += values[i];
    }
  }
  add("", "total of detail accounts", "", totals);
  out->MoveFirst();
  PrintRecordset(stdout, *out, format);
  return 0;
}

const CommandRegistrar kRegistrar{
    {"balances", "a trial balance of a range of periods", kHelp, Run, 10,
     WithDsnOptions({{"from", true, "", "YYYY/PP", "first period of the range"},
                     {"to", true, "", "YYYY/PP", "last period of the range"},
                     {"kind", true, "", "K", "balance (default), quantity or pl",
                      {"balance", "quantity", "pl"}},
                     {"include-unposted", false, "", "",
                      "count every unposted voucher of the range as if it were posted"},
                     {"include-voided", false, "", "", "with --include-unposted: voided ones too"},
                     AsUserOptionSpec(), FormatOptionSpec()}),
     "ledger"}};

}  // namespace
}  // namespace glimport
