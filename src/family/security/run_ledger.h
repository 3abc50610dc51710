// The ledger connection that the family's services share while one host transaction (one import
// run) lasts, with the facts they look up once per run.
//
// Inside a host transaction, CurrentRunLedger() returns the same object for every call on the
// ledger of the current call (CallLedger()): its connection is opened on first use, enlisted in
// the transaction like any connection opened there, and dropped when the transaction ends, so
// nothing outlives the run and a new run sees what the previous one committed. Outside a host
// transaction every call gets a new object with a new connection, whose work commits on its own.
//
// Not thread-safe: a run and its services run on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "interfaces/ado.h"

namespace family {

// Each fact is what the ledger held when the run first looked it up (a run imports its base data
// before the vouchers that use it); what the run adds itself (vouchers, item combinations) it
// keeps up to date here. Only facts found to hold are kept, so a refusal is always looked up.
struct RunLedger {
  ado::ConnectionPtr Connection;
  // The services' commands on Connection by statement text, made once per run and run again with
  // new parameter values; let go of with the connection.
  std::unordered_map<std::string, ado::CommandPtr> Commands;
  std::optional<int32_t> UserID;    // the caller's FUserID (-1: none), once looked up
  std::set<int32_t> VoucherGroups;  // voucher groups found to exist
  std::set<int32_t> DetailAccounts;  // accounts found to exist and to be detail accounts
  std::set<int32_t> Currencies;      // currencies found to exist
  std::map<int32_t, int32_t> ItemClasses;  // FItemClassID of each item found
  // FDetailID of each t_ItemDetail combination found or made, by FDetailCount and class columns.
  std::map<std::vector<int32_t>, int32_t> ItemDetails;
  // The greatest FNumber of t_Voucher by FYear, FPeriod and FGroupID, once looked up.
  std::map<std::array<int32_t, 3>, int32_t> VoucherNumbers;
};

// The run's ledger as described above.
std::shared_ptr<RunLedger> CurrentRunLedger();

// The FUserID that t_User maps the account running the process to (-1 when none), looked up on
// the run's connection once per run.
int32_t RunUserID(RunLedger& run);

}  // namespace family
