// Connections to the ledger database (see data_source.h).
#include "context/data_source.h"

namespace opvgl {

std::string CDataSource::ConnectString() const { return parse_ ? parse_->ConStr() : ""; }

std::string CDataSource::DBMSName() const { return parse_ ? parse_->ConDBMSName() : ""; }

ado::ConnectionPtr CDataSource::Connection() const {
  // A connection that fails half-way is dropped with this local reference.
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->Open(ConnectString(), "", "");
  pConnection->Execute(dirty_read_ ? "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"
                                   : "SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = 0;
  return pConnection;
}

}  // namespace opvgl
