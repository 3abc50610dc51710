// CDataSource: the ledger database of the current call.
//
// Built on the call's CParse (ParseObject, set once right after creation). Every read of
// Connection() opens a new ADO connection with the property string's "ConnectString", sets its
// isolation level (READ COMMITTED, or READ UNCOMMITTED once SetDirtyRead(true) was called),
// client-side cursors and no command time-out, and hands it to the caller; nothing is cached.
// A connection string that cannot be opened, or an isolation statement that fails, raises the
// ADO error. The DBMS capability catalog is added beside this class (catalog.h).
#pragma once

#include <memory>
#include <string>

#include "context/parse.h"
#include "interfaces/ado.h"

namespace opvgl {

class CDataSource {
 public:
  CDataSource() = default;

  const std::shared_ptr<CParse>& ParseObject() const { return parse_; }
  void SetParseObject(std::shared_ptr<CParse> pParse) { parse_ = std::move(pParse); }

  // Write-only in the component's contract; read by each later Connection().
  void SetDirtyRead(bool NewVal) { dirty_read_ = NewVal; }

  // ParseObject().ConStr() and ConDBMSName(); "" without a parse object. Never raise.
  std::string ConnectString() const;
  std::string DBMSName() const;
  // True only when DBMSName() is exactly "Oracle" (letter case significant).
  bool IsOracle() const { return DBMSName() == "Oracle"; }

  // A newly opened, configured connection owned by the caller.
  ado::ConnectionPtr Connection() const;

 private:
  std::shared_ptr<CParse> parse_;
  bool dirty_read_ = false;
};

}  // namespace opvgl
