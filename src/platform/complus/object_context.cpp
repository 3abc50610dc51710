/*
 * Keeps each thread's current object context and implements ObjectContext's votes and
 * CreateInstance, which puts a created serviced component into the creator's running transaction
 * as a non-root member.
 */
#include "interfaces/complus.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "platform/complus/transaction.h"

namespace complus {
namespace {

thread_local ObjectContext* tCurrentContext = nullptr;

}  // namespace

ObjectContext* SetCurrentObjectContext(ObjectContext* context) {
  ObjectContext* previous = tCurrentContext;
  tCurrentContext = context;
  return previous;
}

ObjectContext& GetObjectContext() {
  if (tCurrentContext != nullptr) return *tCurrentContext;
  // Outside any host call, each thread gets a context of its own that no host call set up.
  thread_local ObjectContext detached;
  return detached;
}

void ObjectContext::SetComplete() { vote_ = Vote::Complete; }

void ObjectContext::SetAbort() {
  vote_ = Vote::Abort;
  // Only a sub-object's abort dooms the shared transaction; a root's abort acts through its vote
  // when the outermost call ends.
  if (!root_ && transaction_) transaction_->Doom();
}

bool ObjectContext::IsInTransaction() const { return transaction_ && !transaction_->HasEnded(); }

automation::ObjectPtr ObjectContext::CreateInstance(const std::string& progId) {
  automation::ObjectPtr object = automation::CreateObject(progId);
  auto component = std::dynamic_pointer_cast<ServicedComponent>(object);
  if (component && IsInTransaction()) {
    ObjectContext& context = component->context_;
    context.transaction_ = transaction_;
    context.root_ = false;
    context.vote_ = Vote::None;
    context.callProperties_ = callProperties_;
  }
  return object;
}

}  // namespace complus
