// glimport ledger post-adjust: posts or unposts adjusting vouchers in one host transaction.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/caller.h"
#include "cli/commands.h"
#include "cli/ledger.h"
#include "cli/options.h"
#include "family/security/security_info.h"
#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/complus/host.h"
#include "posting/adjust_post.h"
#include "posting/entry_details.h"
#include "posting/post_context.h"

namespace glimport {
namespace {

using automation::Variant;

constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);
constexpr const char* kSource = "glimport.ledger.post-adjust";

// The root object of the command's host call: its transaction covers the whole posting.
class PostAdjustCall : public complus::ServicedComponent {
 public:
  void Complete() { GetObjectContext().SetComplete(); }
};

// "1,2,3": ids as decimal numbers, nothing else.
std::vector<int32_t> ParseIds(const std::string& sText) {
  std::vector<int32_t> ids;
  size_t start = 0;
  while (start <= sText.size()) {
    const size_t comma = sText.find(',', start);
    const std::string sId = sText.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool digits = !sId.empty() && sId.size() <= 9;
    for (char c : sId) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (!digits) throw UsageError("--voucher takes ids such as 12 or 12,13, not '" + sText + "'");
    ids.push_back(std::stoi(sId));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ids;
}

std::string Scalar(const ado::ConnectionPtr& cn, const std::string& sSql) {
  ado::RecordsetPtr rs = cn->Execute(sSql);
  return rs->Eof() || rs->Value(0).IsNull() ? "" : rs->Value(0).ToString();
}

}  // namespace

namespace {

const char* const kHelp =
    "usage: glimport ledger post-adjust (--dsn PROPS | --server DIR --database NAME)\n"
    "                        (--voucher ID[,ID...] | --year YYYY) [--unpost]\n\n"
    "Posts the unposted adjusting vouchers given by id, or all of a year, into the balance\n"
    "tables (--unpost: unposts posted ones), all or nothing.\n";

int Run(const ParsedOptions& options) {
  if (!options.Positional().empty()) throw UsageError("unexpected " + options.Positional()[0]);
  if (options.Has("voucher") == options.Has("year")) throw UsageError("give --voucher or --year");
  const bool bPost = !options.Has("unpost");
  std::string sSelection;
  if (options.Has("voucher")) {
    std::string sIds;
    for (int32_t id : ParseIds(*options.Get("voucher"))) sIds += (sIds.empty() ? "" : ",") + std::to_string(id);
    sSelection = "FVoucherID IN (" + sIds + ")";
  } else {
    const std::vector<int32_t> year = ParseIds(*options.Get("year"));
    if (year.size() != 1) throw UsageError("--year takes one year");
    sSelection = "FYear = " + std::to_string(year[0]);
  }
  const std::string sDsn = BuildDsn(options);
  const std::string sConnect = family::ConnectStringOfDsn(sDsn);
  const std::optional<int32_t> user = CallerUserID(sConnect);
  if (!user) throw UsageError("the caller has no t_User row in this ledger");

  auto root = std::make_shared<PostAdjustCall>();
  std::string sReport;
  complus::Host::Call(root, [&] {
    ado::ConnectionPtr cn = ado::Connection::Create();
    cn->CursorLocation = ado::adUseClient;
    cn->CommandTimeout = 0;
    cn->Open(sConnect);
    // Every voucher asked for must exist and be in the state that the command changes.
    const std::string sWrong = Scalar(
        cn, "SELECT MIN(FVoucherID) FROM t_VoucherAdjust WHERE " + sSelection + " AND ISNULL(FPosted,0) = " +
                (bPost ? "1" : "0"));
    if (!sWrong.empty()) {
      automation::Raise(kErrInvalidData, kSource,
                        "Adjusting voucher " + sWrong + " is " + (bPost ? "already posted." : "not posted."));
    }
    cn->Execute("SELECT FVoucherID INTO #Voucher FROM t_VoucherAdjust WHERE " + sSelection);
    if (options.Has("voucher")) {
      const std::string sMissing = Scalar(
          cn, "SELECT COUNT(*) FROM (SELECT DISTINCT FVoucherID FROM #Voucher) v");
      if (std::stoi(sMissing) != static_cast<int>(ParseIds(*options.Get("voucher")).size())) {
        automation::Raise(kErrInvalidData, kSource, "Some of the vouchers " + *options.Get("voucher") +
                                                        " are not adjusting vouchers of this ledger.");
      }
    }
    cn->Execute(
        "SELECT e.FVoucherID,e.FAccountID,e.FDetailID,e.FCurrencyID,e.FEntryID,e.FDC,e.FAmountFor,e.FAmount,"
        "e.FMeasureUnitID,e.FQuantity,"
        " McLdgNoCal=CASE WHEN (ISNULL(e.FInternalInd,'#')='McLdgNoCal') THEN 1 ELSE 0 END ,"
        " TransferPL = CASE WHEN (ISNULL(v.FInternalInd,'#')='TransferPL') THEN 1 ELSE 0 END,"
        " v.FYear, v.FPeriod INTO #Entry FROM t_VoucherAdjust v"
        " INNER JOIN t_VoucherEntry e ON v.FVoucherID=e.FVoucherID"
        " WHERE v.FVoucherID IN (SELECT FVoucherID FROM #Voucher)");
    // Entries are booked on the item combinations of their accounts.
    opvgl::posting::InitPostContext(sDsn);
    try {
      opvgl::posting::MapEntryDetails(cn, "#Entry");
    } catch (...) {
      opvgl::posting::ReleasePostContext();
      throw;
    }
    opvgl::posting::ReleasePostContext();
    opvgl::KeyedDictionary params;
    params.SetValue("lngPost", Variant(int32_t{bPost ? 1 : 0}));
    params.SetValue("lngUserID", Variant(*user));
    opvgl::posting::PostAdjustVouchers(cn, params);
    sReport = Scalar(cn, "SELECT COUNT(*) FROM #Voucher") + " adjusting voucher(s), " +
              Scalar(cn, "SELECT COUNT(*) FROM #Entry") + " entries " + (bPost ? "posted" : "unposted");
    const std::string sYears = Scalar(cn, "SELECT CAST(MIN(FYear) AS varchar(10)) + '-' + CAST(MAX(FYear) AS varchar(10)) FROM #Entry");
    if (!sYears.empty()) sReport += " (years " + sYears + ")";
    cn->Close();
    root->Complete();
  });
  std::printf("%s\n", sReport.c_str());
  return 0;
}

const CommandRegistrar kRegistrar{
    {"post-adjust", "post or unpost adjusting vouchers", kHelp, Run, 20,
     WithDsnOptions({{"voucher", true, "", "ID[,ID...]", "the adjusting vouchers, by id"},
                     {"year", true, "", "YYYY", "every adjusting voucher of the year"},
                     {"unpost", false, "", "", "unpost posted vouchers instead"}}),
     "ledger"}};

}  // namespace
}  // namespace glimport
