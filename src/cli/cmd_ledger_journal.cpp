// glimport ledger journal: the voucher journal that the caller may see, one line per entry.
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/ledger.h"
#include "cli/options.h"
#include "cli/result_format.h"
#include "context/data_source.h"
#include "context/parse.h"
#include "ledger_utils/journal_query.h"
#include "ledger_utils/preset_lookups.h"
#include "platform/complus/host.h"

namespace glimport {
namespace {

using automation::Variant;

class JournalCall : public complus::ServicedComponent {
 public:
  void Complete() { GetObjectContext().SetComplete(); }
};

// "YYYY/PP" as YYYY * 100 + PP.
int32_t PackedPeriod(const std::string& sName, const std::string& sText) {
  const size_t slash = sText.find('/');
  bool bValid = slash == 4 && sText.size() >= 6 && sText.size() <= 7;
  for (size_t i = 0; bValid && i < sText.size(); ++i) {
    bValid = i == slash || std::isdigit(static_cast<unsigned char>(sText[i]));
  }
  if (!bValid) throw UsageError("--" + sName + " takes a period such as 2026/03, not '" + sText + "'");
  return std::stoi(sText.substr(0, 4)) * 100 + std::stoi(sText.substr(5));
}

const char* const kHelp =
    "usage: glimport ledger journal (--dsn PROPS | --server DIR --database NAME)\n"
    "                        [--from YYYY/PP] [--to YYYY/PP] [--account NUMBER]\n"
    "                        [--unposted] [--adjusting] [--as USER] [--format table|csv|json]\n\n"
    "The vouchers that the caller (or the user of --as) may see with their entries, in date\n"
    "order.\n";

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  const OutputFormat format = ParseOutputFormat(options.GetOr("format", "table"));
  std::string sFilter;
  if (options.Has("from")) {
    sFilter = opvgl::JoinConditions(sFilter, "v.FYear*100+v.FPeriod>=" +
                                                 std::to_string(PackedPeriod("from", *options.Get("from"))));
  }
  if (options.Has("to")) {
    sFilter = opvgl::JoinConditions(sFilter, "v.FYear*100+v.FPeriod<=" +
                                                 std::to_string(PackedPeriod("to", *options.Get("to"))));
  }
  if (options.Has("unposted")) sFilter = opvgl::JoinConditions(sFilter, "v.FPosted=0");

  // The journal shows what one user may see: the caller, or the user of --as, whose view only
  // an administrator may open. The property string names that user whatever it said, and the
  // security service answers for that user.
  const LedgerView view(options, BuildDsn(options));
  const std::string& sDsn = view.Dsn();
  auto parse = std::make_shared<opvgl::CParse>();
  parse->ParseString(sDsn);
  opvgl::CDataSource dataSource;
  dataSource.SetParseObject(parse);

  auto root = std::make_shared<JournalCall>();
  ado::RecordsetPtr rows;
  complus::Host::Call(root, [&] {
    auto pOptions = std::make_shared<opvgl::KeyedDictionary>();
    pOptions->SetValue("SQLFilter", Variant(sFilter));
    pOptions->SetValue("bAdjustVoucher", Variant(options.Has("adjusting")));
    if (options.Has("account")) {
      // The account given by number, and every account below it.
      const std::string sNumber = *options.Get("account");
      std::string sQuoted;
      for (char c : sNumber) sQuoted += c == '\'' ? std::string("''") : std::string(1, c);
      pOptions->SetValue("SQLFilterDetail",
                         Variant("(a.FNumber='" + sQuoted + "' OR a.FNumber LIKE '" + sQuoted + ".%')"));
    }
    std::string sOrder;
    const std::string sSQL = opvgl::BuildJournalSQL(dataSource, pOptions, opvgl::kJournalPlaceholders, "",
                                                    parse->LanguageID(), &sOrder);
    rows = dataSource.Connection()->Execute(
        "SELECT CONVERT(varchar(10), FDate, 120) AS FDate, FYear, FPeriod, FNumber, FexplanationHead AS "
        "FExplanation, FAccountNumber, CASE WHEN FDC=1 THEN FAmount ELSE 0 END AS FDebit, "
        "CASE WHEN FDC=0 THEN FAmount ELSE 0 END AS FCredit, FPreparer, FPosted FROM (" + sSQL + ") j ORDER BY " +
        sOrder);
    root->Complete();
  });
  PrintRecordset(stdout, *rows, format);
  return 0;
}

const CommandRegistrar kRegistrar{
    {"journal", "the voucher journal", kHelp, Run, 40,
     WithDsnOptions({{"from", true, "", "YYYY/PP", "first period"},
                     {"to", true, "", "YYYY/PP", "last period"},
                     {"account", true, "", "NUMBER", "the account and every account below it"},
                     {"unposted", false, "", "", "unposted vouchers only"},
                     {"adjusting", false, "", "", "the vouchers of adjusting periods"},
                     AsUserOptionSpec(), FormatOptionSpec()}),
     "ledger"}};

}  // namespace
}  // namespace glimport
