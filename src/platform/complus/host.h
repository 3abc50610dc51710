// The COM+ host: runs calls on root objects, each outermost call inside a new transaction.
//
// Host::Call(root, f) opens a transaction for the root object (a ServicedComponent), clears the
// root's vote, makes the transaction current on the thread and the root's context the one that
// the free GetObjectContext() returns, and runs f. When f returns or raises, the transaction
// ends: it commits when the root's last vote is Complete and no sub-object doomed it, and rolls
// back otherwise (interfaces/complus.h). An error raised by f is raised again unchanged, also
// when the transaction committed; when f returned but the commit failed, the commit's failure
// is raised instead of the result.
//
// A call on a root whose host call is already running on this thread (re-entry) joins that
// call: same context, same transaction, and the outcome is decided by the outermost call only.
// A call on another root object opens a transaction of its own for that root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "interfaces/complus.h"
#include "platform/automation/variant.h"

namespace complus {

class Host {
 public:
  template <class F>
  static auto Call(const std::shared_ptr<ServicedComponent>& pRoot, F&& f)
      -> std::decay_t<std::invoke_result_t<F&>> {
    Frame frame(*pRoot);
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        f();
        frame.Finish(false);
      } else {
        auto result = f();
        frame.Finish(false);
        return result;
      }
    } catch (...) {
      frame.Finish(true);
      throw;
    }
  }

  // Late-bound calls through the host (an automation client's view of the root object).
  static automation::Variant CallByName(const std::shared_ptr<ServicedComponent>& pRoot,
                                        const std::string& sName,
                                        std::vector<automation::Variant>& args);
  static automation::Variant CallById(const std::shared_ptr<ServicedComponent>& pRoot,
                                      int32_t iDispId, std::vector<automation::Variant>& args);

 private:
  // One host call on a root object: set up on construction, decided by Finish.
  class Frame {
   public:
    explicit Frame(ServicedComponent& root);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Restores the thread's state and, for the outermost call, ends the transaction. With
    // bRaised the end never raises (the call's own error goes on); otherwise a failed commit
    // is raised.
    void Finish(bool bRaised);

   private:
    ObjectContext& context_;
    Transaction* savedTransaction_;
    ObjectContext* savedContext_;
    bool finished_ = false;
  };
};

// Sets the context that the free GetObjectContext() returns on this thread (nullptr: none);
// returns the previous one. For the host.
ObjectContext* SetCurrentObjectContext(ObjectContext* context);

}  // namespace complus
