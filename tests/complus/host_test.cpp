// Transaction outcomes of host calls, checked against enlisted resource managers that record
// whether they were committed or rolled back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interfaces/complus.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "platform/complus/transaction.h"

namespace complus {
namespace {

using automation::Error;

// Records the end of the transaction it was enlisted in.
struct RecordingManager : ResourceManager {
  // "open" means no end has reached this manager yet; only Commit or Rollback change it.
  std::string outcome = "open";
  bool failCommit = false;
  void Commit() override {
    // The error is raised before outcome is set, so a failed Commit leaves outcome as it was and a
    // later "rollback" shows that Rollback was called afterwards.
    if (failCommit) automation::Raise(-2147467259, "RecordingManager", "disk full");
    outcome = "commit";
  }
  void Rollback() override { outcome = "rollback"; }
};

// A sub-object that votes as told, from its own context.
struct Worker : ServicedComponent {
  // The vote is cast on the Worker's own object context, which the root's context created, so it
  // reaches the root's transaction only through that context.
  void Work(bool bAbort) {
    if (bAbort) {
      GetObjectContext().SetAbort();
    } else {
      GetObjectContext().SetComplete();
    }
  }
};

// A root object whose method runs a script of steps against its own context.
struct Root : ServicedComponent {
  // Each Root starts with its own manager; tests replace it to observe a later call apart from an
  // earlier one.
  std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
  void Run(const std::vector<std::function<void(Root&)>>& steps) {
    // CurrentTransaction() is dereferenced unchecked, so Run is only called here inside
    // Host::Call, where a transaction is current.
    CurrentTransaction()->Enlist("db", manager);
    for (const auto& step : steps) step(*this);
  }
  ObjectContext& Context() { return GetObjectContext(); }
};

const auto kComplete = [](Root& r) { r.Context().SetComplete(); };
const auto kAbort = [](Root& r) { r.Context().SetAbort(); };
// Test 399 checks that the escaping error keeps exactly this number, source and description.
const auto kRaise = [](Root&) { automation::Raise(-2147205049, "Test.Root.Run", "invalid data"); };
const auto kSubAborts = [](Root& r) {
  r.Context().CreateInstance<Worker>("Test.Worker")->Work(true);
};
const auto kSubCompletes = [](Root& r) {
  r.Context().CreateInstance<Worker>("Test.Worker")->Work(false);
};

struct OutcomeCase {
  const char* name;
  std::vector<std::function<void(Root&)>> steps;
  std::string outcome;
  bool raises;
};

// The table shows the rules: the root's last vote decides, no vote rolls back, a raised error does
// not undo an earlier complete vote, and a sub-object's abort dooms the transaction whichever
// order the votes come in.
TEST(HostOutcome, EachVoteSequence) {
  automation::ScopedRegistration worker("Test.Worker", [] { return std::make_shared<Worker>(); });
  const OutcomeCase cases[] = {
      {"complete", {kComplete}, "commit", false},
      {"abort", {kAbort}, "rollback", false},
      {"no vote", {}, "rollback", false},
      {"abort then complete", {kAbort, kComplete}, "commit", false},
      {"complete then abort", {kComplete, kAbort}, "rollback", false},
      {"complete then a raised error", {kComplete, kRaise}, "commit", true},
      {"abort then a raised error", {kAbort, kRaise}, "rollback", true},
      {"a raised error without a vote", {kRaise}, "rollback", true},
      {"sub-object aborts, root completes", {kSubAborts, kComplete}, "rollback", false},
      {"root completes, then sub-object aborts", {kComplete, kSubAborts}, "rollback", false},
      {"sub-object completes, root completes", {kSubCompletes, kComplete}, "commit", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = std::make_shared<Root>();
    bool raised = false;
    try {
      // Host::Call runs the lambda with root's context current and a transaction open, and ends
      // that transaction when the lambda returns or raises.
      Host::Call(root, [&] { root->Run(c.steps); });
    } catch (const Error& e) {
      raised = true;
      // Re-raised unchanged.
      EXPECT_EQ(e.Number(), -2147205049);
      EXPECT_EQ(e.Source(), "Test.Root.Run");
      EXPECT_EQ(e.Description(), "invalid data");
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(root->manager->outcome, c.outcome);
    // Whatever the outcome, no transaction stays current after the call.
    EXPECT_EQ(CurrentTransaction(), nullptr);
  }
}

TEST(HostOutcome, EveryCallStartsWithoutAVoteAndANewTransaction) {
  auto root = std::make_shared<Root>();
  Host::Call(root, [&] { root->Run({kComplete}); });
  EXPECT_EQ(root->manager->outcome, "commit");
  // A fresh manager, so the second call's outcome cannot be read off the first one's.
  root->manager = std::make_shared<RecordingManager>();
  Host::Call(root, [&] { root->Run({}); });  // the earlier complete vote does not carry over
  EXPECT_EQ(root->manager->outcome, "rollback");
}

// A Host::Call nested inside another joins the outer transaction instead of opening its own, and
// its votes decide nothing when it returns.
TEST(HostOutcome, ReentryJoinsTheOuterCall) {
  auto root = std::make_shared<Root>();
  Transaction* outer = nullptr;
  Transaction* inner = nullptr;
  Host::Call(root, [&] {
    outer = CurrentTransaction();
    root->Run({kAbort});
    Host::Call(root, [&] {
      inner = CurrentTransaction();
      root->Context().SetComplete();
    });
    // The nested call decided nothing; the transaction is still open.
    EXPECT_EQ(root->manager->outcome, "open");
    root->Context().SetAbort();
  });
  // Both calls saw the same transaction object.
  EXPECT_EQ(inner, outer);
  // The outer call's last vote, abort, decides.
  EXPECT_EQ(root->manager->outcome, "rollback");
}

TEST(HostOutcome, ResultsAndLateBoundCallsPassThrough) {
  struct Answering : ServicedComponent {
    automation::Variant InvokeByName(const std::string&, std::vector<automation::Variant>& args) override {
      GetObjectContext().SetComplete();
      args[0] = automation::Variant("written");
      return automation::Variant(true);
    }
  };
  auto root = std::make_shared<Answering>();
  EXPECT_EQ(Host::Call(root, [] { return 42; }), 42);
  // The arguments travel by reference; the Missing placeholder is overwritten by the object and
  // the new value is seen by the caller.
  std::vector<automation::Variant> args{automation::Variant::Missing()};
  EXPECT_EQ(Host::CallByName(root, "HasConnect", args), automation::Variant(true));
  EXPECT_EQ(args[0], automation::Variant("written"));
}

TEST(HostOutcome, FailedCommitIsRaisedAndRollsBackTheRest) {
  auto root = std::make_shared<Root>();
  auto second = std::make_shared<RecordingManager>();
  root->manager->failCommit = true;
  try {
    Host::Call(root, [&] {
      root->Run({kComplete});
      // A second manager enlisted after "db", whose commit fails first under the Root's complete
      // vote.
      CurrentTransaction()->Enlist("other", second);
    });
    ADD_FAILURE() << "a failed commit was reported as success";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), "disk full");
  }
  // After its Commit raised, the failing manager is rolled back too, as is every other enlisted
  // one, and the commit error reaches the caller.
  EXPECT_EQ(root->manager->outcome, "rollback");
  EXPECT_EQ(second->outcome, "rollback");
}

TEST(ObjectContext, FreeContextIsTheRootsDuringAHostCall) {
  auto root = std::make_shared<Root>();
  Host::Call(root, [&] {
    // During a call, the free GetObjectContext() returns the root's context, so a vote cast
    // through it counts as the root's.
    EXPECT_EQ(&GetObjectContext(), &root->Context());
    GetObjectContext().SetComplete();
    // Run with no steps still commits, because the complete vote above was cast on the same
    // context.
    root->Run({});
  });
  EXPECT_EQ(root->manager->outcome, "commit");
  EXPECT_FALSE(GetObjectContext().IsInTransaction());
}

// Without Host::Call no transaction exists, so votes are only recorded and sub-objects open none
// either.
TEST(ObjectContext, OutsideTheHostVotesDecideNothing) {
  automation::ScopedRegistration worker("Test.Worker", [] { return std::make_shared<Worker>(); });
  Root root;
  root.Context().SetAbort();
  EXPECT_EQ(root.Context().LastVote(), Vote::Abort);
  EXPECT_FALSE(root.Context().IsInTransaction());
  root.Context().CreateInstance<Worker>("Test.Worker")->Work(true);
  EXPECT_EQ(CurrentTransaction(), nullptr);
  try {
    // An unregistered ProgID raises kCannotCreateObject.
    root.Context().CreateInstance("Test.Missing");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), automation::kCannotCreateObject);
  }
}

// Enlisting a second manager under a key already used is ignored; Find returns the first one and
// null for an unknown key.
TEST(Transaction, FirstEnlistmentUnderAKeyStays) {
  TransactionScope scope;
  auto first = std::make_shared<RecordingManager>();
  auto second = std::make_shared<RecordingManager>();
  CurrentTransaction()->Enlist("db", first);
  CurrentTransaction()->Enlist("db", second);
  EXPECT_EQ(CurrentTransaction()->Find("db"), first);
  EXPECT_EQ(CurrentTransaction()->Find("other"), nullptr);
  // Commit ends the scope's transaction and clears the current one; only enlisted managers are
  // committed.
  scope.Commit();
  EXPECT_EQ(CurrentTransaction(), nullptr);
  EXPECT_EQ(first->outcome, "commit");
  EXPECT_EQ(second->outcome, "open");
}

TEST(Transaction, SuppressAndAbandonedScope) {
  auto manager = std::make_shared<RecordingManager>();
  {
    TransactionScope scope;
    scope.Get()->Enlist("db", manager);
    {
      // Inside a SuppressTransaction no transaction is current; leaving it restores the enclosing
      // scope's.
      SuppressTransaction suppress;
      EXPECT_EQ(CurrentTransaction(), nullptr);
    }
    EXPECT_EQ(CurrentTransaction(), scope.Get().get());
  }
  // A scope that ends without Commit rolls back what was enlisted in it.
  EXPECT_EQ(manager->outcome, "rollback");
}

}  // namespace
}  // namespace complus
