// glimport ledger: the posting library from a shell. Its subcommands (balances, post-adjust,
// in-use, journal) register themselves under it, each in its own file.
#include <string>

#include "cli/commands.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport ledger <command> [options]\n"
    "       glimport ledger <command> --help\n\n"
    "The shared ledger library from a shell: trial balances (with unposted vouchers as if they\n"
    "were posted), posting of adjusting vouchers, the voucher journal and where objects are\n"
    "referenced. Every command takes --dsn PROPS, or --server DIR --database NAME.\n";

const CommandRegistrar kRegistrar{{"ledger",
                                   "trial balances, adjusting vouchers, the journal, objects in use",
                                   kHelp, nullptr, 70, {}}};

}  // namespace
}  // namespace glimport
