/*
 * Implements the host's call frame: constructing a Frame swaps in the root's context and
 * transaction and counts the call depth, and Finish swaps the thread's previous ones back and,
 * when the depth returns to zero, ends the transaction. CallByName and CallById send late-bound
 * invocations through Host::Call.
 */
#include "platform/complus/host.h"

#include "platform/complus/transaction.h"

namespace complus {

Host::Frame::Frame(ServicedComponent& root)
    : context_(root.context_),
      savedTransaction_(CurrentTransaction()),
      savedContext_(SetCurrentObjectContext(&root.context_)) {
  // Only the outermost call on this root starts a transaction; a re-entrant call keeps the running
  // one and its vote.
  if (context_.callDepth_ == 0) {
    context_.transaction_ = std::make_shared<LocalTransaction>();
    context_.root_ = true;
    context_.vote_ = Vote::None;
  }
  ++context_.callDepth_;
  SetCurrentTransaction(context_.transaction_.get());
}

Host::Frame::~Frame() {
  // A frame destroyed without Finish counts as a raised call, so ending the transaction cannot
  // raise out of the destructor.
  if (!finished_) Finish(true);
}

void Host::Frame::Finish(bool bRaised) {
  if (finished_) return;
  finished_ = true;
  SetCurrentTransaction(savedTransaction_);
  SetCurrentObjectContext(savedContext_);
  // Inner frames stop here: depth falling from 2 to 1 leaves the outcome to the outermost frame.
  if (--context_.callDepth_ > 0) return;

  std::shared_ptr<LocalTransaction> transaction = std::move(context_.transaction_);
  context_.transaction_.reset();
  bool commit = context_.vote_ == Vote::Complete && !transaction->IsDoomed();
  if (bRaised) {
    try {
      transaction->End(commit);
    } catch (...) {
      // The call's own error is what the caller sees.
    }
  } else {
    transaction->End(commit);
  }
}

automation::Variant Host::CallByName(const std::shared_ptr<ServicedComponent>& pRoot,
                                     const std::string& sName,
                                     std::vector<automation::Variant>& args) {
  return Call(pRoot, [&] { return pRoot->InvokeByName(sName, args); });
}

automation::Variant Host::CallById(const std::shared_ptr<ServicedComponent>& pRoot,
                                   int32_t iDispId, std::vector<automation::Variant>& args) {
  return Call(pRoot, [&] { return pRoot->InvokeById(iDispId, args); });
}

}  // namespace complus
