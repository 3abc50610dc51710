#include "family/security/run_ledger.h"

#include <string>

#include "family/security/security_info.h"
#include "interfaces/complus.h"

namespace family {
namespace {

// Holds the run's ledger in the transaction; lets go of its connection when the transaction ends.
class RunLedgerHolder : public complus::ResourceManager {
 public:
  explicit RunLedgerHolder(std::shared_ptr<RunLedger> run) : run_(std::move(run)) {}
  void Commit() override { LetGo(); }
  void Rollback() override { LetGo(); }
  const std::shared_ptr<RunLedger>& Run() const { return run_; }

 private:
  void LetGo() {
    run_->Commands.clear();
    run_->Connection = nullptr;
  }

  std::shared_ptr<RunLedger> run_;
};

std::shared_ptr<RunLedger> OpenRunLedger(const std::string& sConnectString) {
  auto run = std::make_shared<RunLedger>();
  run->Connection = OpenLedger(sConnectString);
  return run;
}

}  // namespace

std::shared_ptr<RunLedger> CurrentRunLedger() {
  const std::string sLedger = CallLedger();
  complus::Transaction* transaction = complus::CurrentTransaction();
  if (transaction == nullptr) return OpenRunLedger(sLedger);
  const std::string sKey = "family.run-ledger:" + sLedger;
  if (auto holder = std::dynamic_pointer_cast<RunLedgerHolder>(transaction->Find(sKey))) {
    return holder->Run();
  }
  auto run = OpenRunLedger(sLedger);
  transaction->Enlist(sKey, std::make_shared<RunLedgerHolder>(run));
  return run;
}

int32_t RunUserID(RunLedger& run) {
  if (!run.UserID) run.UserID = FindUserByLogin(run.Connection, CurrentAccountLogin()).value_or(-1);
  return *run.UserID;
}

}  // namespace family
