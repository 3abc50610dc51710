#include "platform/ado/ado_errors.h"

namespace ado {

void RaiseObjectClosed() {
  throw automation::Error(kObjectClosed, kAdoSource,
                          "Operation is not allowed when the object is closed.");
}

void RaiseNoCurrentRecord() {
  throw automation::Error(kNoCurrentRecord, kAdoSource,
                          "Either BOF or EOF is True, or the current record has been deleted. "
                          "Requested operation requires a current record.");
}

void RaiseItemNotFound() {
  throw automation::Error(kItemNotFound, kAdoSource,
                          "Item cannot be found in the collection corresponding to the requested "
                          "name or ordinal.");
}

void RaiseConnectionInvalid() {
  throw automation::Error(kConnectionInvalid, kAdoSource,
                          "The connection cannot be used to perform this operation. It is either "
                          "closed or invalid in this context.");
}

ErrorItem ProviderErrorItem(const engine::Error& error, int32_t iHresult) {
  ErrorItem item;
  item.Number = iHresult;
  item.Source = kProviderSource;
  item.Description = error.what();
  item.NativeError = error.NativeError();
  item.SQLState = error.SqlState();
  if (error.SqlState() == engine::kTimeoutSqlState) {
    item.Number = kQueryTimeout;
    return item;
  }
  item.Class = error.Severity();
  item.State = error.State();
  item.LineNumber = error.Line();
  return item;
}

namespace {
thread_local FailurePoint tFailurePoint;
thread_local bool tFailurePointSet = false;
}  // namespace

const FailurePoint& LastFailurePoint() { return tFailurePoint; }

void ClearFailurePoint() {
  if (!tFailurePointSet) return;
  tFailurePoint = FailurePoint();
  tFailurePointSet = false;
}

FailurePoint& SetFailurePoint() {
  tFailurePointSet = true;
  return tFailurePoint;
}

}  // namespace ado
