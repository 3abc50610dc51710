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

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "interfaces/ado.h"

namespace family {

struct RunLedger {
  ado::ConnectionPtr Connection;
  std::optional<int32_t> UserID;    // the caller's FUserID (-1: none), once looked up
  std::set<int32_t> VoucherGroups;  // voucher groups found to exist
};

// The run's ledger as described above.
std::shared_ptr<RunLedger> CurrentRunLedger();

// The FUserID that t_User maps the account running the process to (-1 when none), looked up on
// the run's connection once per run.
int32_t RunUserID(RunLedger& run);

}  // namespace family
