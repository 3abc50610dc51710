// Command: a statement or stored procedure call with positional or named parameters.
//
// Execute converts every parameter to its declared type (value_conversion.h) before anything
// reaches the engine, so an invalid value raises kParameterInvalid naming the parameter's
// position and nothing runs. Input parameters bind the batch's `?` markers in order (the engine
// numbers the markers across the whole batch, both branches of an IF included); for a stored
// procedure they are passed with their names. Return-value parameters are not bound: they
// receive the procedure's RETURN value. Output and in/out parameters receive their values back.

#include "interfaces/ado.h"
#include "platform/ado/ado_errors.h"
#include "platform/ado/connection_impl.h"
#include "platform/ado/value_conversion.h"
#include "platform/automation/text.h"

namespace ado {
namespace {

engine::Direction ToEngineDirection(ParameterDirectionEnum direction) {
  switch (direction) {
    case adParamOutput: return engine::Direction::Output;
    case adParamInputOutput: return engine::Direction::InputOutput;
    case adParamReturnValue: return engine::Direction::ReturnValue;
    default: return engine::Direction::Input;
  }
}

class CommandImpl : public Command {
 public:
  void SetActiveConnection(ConnectionPtr connection) override {
    connection_ = std::move(connection);
  }
  ConnectionPtr ActiveConnection() const override { return connection_; }
  std::vector<ParameterPtr>& Parameters() override { return parameters_; }

  RecordsetPtr Execute(int32_t* recordsAffected) override {
    auto* connection = dynamic_cast<ConnectionImpl*>(connection_.get());
    if (connection == nullptr || connection->State() != adStateOpen) RaiseConnectionInvalid();
    ClearFailurePoint();

    // Bind: convert every value first; a bad value stops the call before the engine runs.
    std::vector<engine::Param> bound;
    std::vector<size_t> boundIndex;  // parameters_ index of each bound parameter
    bound.reserve(parameters_.size());
    boundIndex.reserve(parameters_.size());
    for (size_t i = 0; i < parameters_.size(); ++i) {
      const Parameter& p = *parameters_[i];
      if (p.Direction == adParamReturnValue) continue;
      engine::Param param;
      param.direction = ToEngineDirection(p.Direction);
      param.name = p.Name;
      if (p.Direction == adParamOutput) {
        param.value = Variant::Null();
      } else {
        ValueSpec spec{p.Type, p.Size, p.Precision, p.NumericScale};
        try {
          param.value = ConvertToAdoType(p.Value, spec, "Parameter " + std::to_string(i + 1));
        } catch (const automation::Error& e) {
          FailurePoint& point = SetFailurePoint();
          point.Parameter = static_cast<int32_t>(i + 1);
          point.Value = p.Value;
          point.Type = p.Type;
          point.Size = p.Size;
          point.CommandText = CommandText;
          connection->RaiseLayerError(e);
        }
      }
      bound.push_back(std::move(param));
      boundIndex.push_back(i);
    }

    const bool procedure = CommandType == adCmdStoredProc;
    engine::Result result;
    try {
      result = connection->Run(CommandTimeout, [&](engine::Session& session) {
        return procedure ? session.ExecuteProcedure(CommandText, bound)
                         : session.Execute(CommandText, bound);
      });
    } catch (const automation::Error&) {
      SetFailurePoint().CommandText = CommandText;
      throw;
    }

    for (size_t k = 0; k < bound.size(); ++k) {
      Parameter& p = *parameters_[boundIndex[k]];
      if (p.Direction == adParamOutput || p.Direction == adParamInputOutput) {
        p.Value = bound[k].value;
      }
    }
    for (const ParameterPtr& p : parameters_) {
      if (p->Direction == adParamReturnValue) p->Value = result.returnValue;
    }
    if (recordsAffected != nullptr) *recordsAffected = static_cast<int32_t>(result.rowsAffected);
    return FirstRecordset(result);
  }

 private:
  ConnectionPtr connection_;
  std::vector<ParameterPtr> parameters_;
};

}  // namespace

CommandPtr Command::Create() { return std::make_shared<CommandImpl>(); }

ParameterPtr Command::CreateParameter(const std::string& name, DataTypeEnum type,
                                      ParameterDirectionEnum direction, int32_t size,
                                      Variant value) {
  auto parameter = std::make_shared<Parameter>();
  parameter->Name = name;
  parameter->Type = type;
  parameter->Direction = direction;
  parameter->Size = size;
  parameter->Value = std::move(value);
  return parameter;
}

ParameterPtr Command::ParameterByName(const std::string& name) {
  for (const ParameterPtr& p : Parameters()) {
    if (automation::EqualsNoCase(p->Name, name)) return p;
  }
  RaiseItemNotFound();
}

ParameterPtr Command::ParameterAt(int32_t index) {
  std::vector<ParameterPtr>& parameters = Parameters();
  if (index < 0 || index >= static_cast<int32_t>(parameters.size())) RaiseItemNotFound();
  return parameters[static_cast<size_t>(index)];
}

void Command::DeleteParameter(int32_t index) {
  std::vector<ParameterPtr>& parameters = Parameters();
  if (index < 0 || index >= static_cast<int32_t>(parameters.size())) RaiseItemNotFound();
  parameters.erase(parameters.begin() + index);
}

}  // namespace ado
