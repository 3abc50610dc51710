// glimport ledger: the posting library from a shell. "balances" prints a trial balance read from
// the rights-filtered balance source, "post-adjust" posts or unposts adjusting vouchers.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/ledger.h"
#include "cli/options.h"

namespace glimport {
namespace {

const std::string kHelp = std::string(
    "usage: glimport ledger balances (--dsn PROPS | --server DIR --database NAME)\n"
    "                        --from YYYY/PP --to YYYY/PP [--kind balance|quantity|pl]\n"
    "                        [--include-unposted] [--include-voided] [--as USER]\n"
    "                        [--format table|csv|json]\n"
    "       glimport ledger post-adjust (--dsn PROPS | --server DIR --database NAME)\n"
    "                        (--voucher ID[,ID...] | --year YYYY) [--unpost]\n"
    "       glimport ledger in-use (--dsn PROPS | --server DIR --database NAME)\n"
    "                        --type account|currency|item|group|unit|settle ID...\n"
    "       glimport ledger journal (--dsn PROPS | --server DIR --database NAME)\n"
    "                        [--from YYYY/PP] [--to YYYY/PP] [--account NUMBER]\n"
    "                        [--unposted] [--adjusting] [--format table|csv|json]\n\n"
    "balances: the trial balance of the periods --from to --to, one line per account and\n"
    "currency (account number and name, currency, opening, debit, credit, closing in the base\n"
    "currency; quantities for --kind quantity; amount and year to date for --kind pl), and a\n"
    "line of totals over the detail accounts. --include-unposted counts every unposted voucher\n"
    "of the range as if it were posted (--include-voided: voided ones too). Only the accounts,\n"
    "currencies and items that the user may see are shown, with the totals of summary\n"
    "accounts recomputed from them. --as names the user (a t_User id or name) whose view is\n"
    "shown; only administrators may show another user's view. Default: the caller.\n\n"
    "post-adjust: posts the unposted adjusting vouchers given by id, or all of a year, into\n"
    "the balance tables (--unpost: unposts posted ones), all or nothing.\n\n"
    "in-use: which of the ids are referenced in the ledger, and where; exit status 1 when some\n"
    "are, 0 when none is.\n\n"
    "journal: the vouchers that the caller may see with their entries, in date order.\n\noptions:\n"
    "  --from, --to YYYY/PP  first and last period of the range\n"
    "  --kind K              balance (default), quantity or pl\n"
    "  --format F            table (default), csv or json\n") + kDsnOptionsHelp;

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("give balances or post-adjust");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "balances") return RunLedgerBalances(rest);
  if (args[0] == "post-adjust") return RunLedgerPostAdjust(rest);
  if (args[0] == "in-use") return RunLedgerInUse(rest);
  if (args[0] == "journal") return RunLedgerJournal(rest);
  throw UsageError("unknown ledger command '" + args[0] + "'");
}

const CommandRegistrar kRegistrar{
    {"ledger", "trial balances, adjusting vouchers, the journal, objects in use", kHelp.c_str(), Run, 70}};

}  // namespace
}  // namespace glimport
