// ConnectionImpl: an ADO connection over one engine session (one logical connection).
//
// Open parses the connection string, checks the provider, and opens (or, inside a host
// transaction, enlists) the engine session; User ID and Password are accepted and ignored, the
// embedded engine has no logins. Close drops the session, which drops the connection's `#`
// tables. Recordsets already returned stay usable.
//
// Run() is how this connection and its commands call the engine: it clears the Errors
// collection, runs the call and turns an engine error into a provider error (kErrorsInCommand,
// kProviderSource, the engine's message) that is both raised and kept in Errors. The call may
// run iTimeout seconds (0: no limit); then it fails with kQueryTimeout ("Query timeout
// expired", SQL state HYT00) and the session's open transaction is rolled back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace ado {

class ConnectionImpl : public Connection {
 public:
  ConnectionImpl() = default;

  void Open(const std::string& connectionString, const std::string& userId,
            const std::string& password, int32_t options) override;
  void Close() override;
  ObjectStateEnum State() const override { return session_ ? adStateOpen : adStateClosed; }
  RecordsetPtr Execute(const std::string& commandText, int32_t* recordsAffected,
                       int32_t options) override;
  const std::vector<ErrorItem>& Errors() const override { return errors_; }
  Properties& GetProperties() override { return properties_; }

  // Clears Errors, then runs `fCall` on the session; raises kConnectionInvalid when closed.
  engine::Result Run(int32_t iTimeout, const std::function<engine::Result(engine::Session&)>& fCall);
  // Clears Errors and records an error raised by the layer itself before it reaches the engine
  // (an invalid parameter), then raises it.
  [[noreturn]] void RaiseLayerError(const automation::Error& error);

 private:
  void FillProperties(const engine::Target& target);

  std::unique_ptr<engine::Session> session_;
  std::vector<ErrorItem> errors_;
  Properties properties_;
};

// The recordset a batch returns: its first result set, or a closed recordset when none.
RecordsetPtr FirstRecordset(engine::Result& result);

}  // namespace ado
