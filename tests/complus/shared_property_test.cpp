// The shared property manager: process-wide groups, named and positional properties, and
// atomic updates under several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "interfaces/complus.h"
#include "platform/automation/registry.h"
#include "../support/test_helpers.h"

namespace complus {
namespace {

using testsupport::ErrorOf;

// A new manager object is created by ProgID on each call, so tests that open a group twice go
// through different managers.
SharedPropertyGroupPtr OpenGroup(const std::string& sName, bool& bExists) {
  auto manager = automation::CreateObject<SharedPropertyGroupManager>(
      "mtxspm.sharedpropertygroupmanager.1");
  // The modes are passed as variables because CreatePropertyGroup writes back the modes of a group
  // that already exists (test 592).
  int32_t isolation = LockSetGet;
  int32_t release = Process;
  return manager->CreatePropertyGroup(sName, isolation, release, bExists);
}

TEST(SharedPropertyManager, GroupsAreSharedByEveryManager) {
  // exists starts as true so that the false result shows the call set it.
  bool exists = true;
  auto group = OpenGroup("Test.SharedByAll", exists);
  EXPECT_FALSE(exists);
  auto property = group->CreateProperty("Connected", exists);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(property->Value().IsEmpty());
  property->SetValue(true);

  auto again = OpenGroup("Test.SharedByAll", exists);
  EXPECT_TRUE(exists);
  // The second open returns the same group object, not a copy.
  EXPECT_EQ(again, group);
  EXPECT_EQ(again->CreateProperty("Connected", exists)->Value(), automation::Variant(true));
  EXPECT_TRUE(exists);
  // A default-constructed manager finds the group too, since groups are process-wide.
  EXPECT_EQ(SharedPropertyGroupManager().Group("Test.SharedByAll"), group);
}

TEST(SharedPropertyManager, ExistingGroupReportsItsOwnModes) {
  SharedPropertyGroupManager manager;
  int32_t isolation = LockMethod;
  int32_t release = Process;
  bool exists = false;
  manager.CreatePropertyGroup("Test.Modes", isolation, release, exists);
  isolation = LockSetGet;
  release = Standard;
  // The second open asks for other modes; the existing group keeps its own and reports them back.
  manager.CreatePropertyGroup("Test.Modes", isolation, release, exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(isolation, LockMethod);
  EXPECT_EQ(release, Process);
}

// A Standard group lives only while a reference to it is held; once the last one is reset, looking
// it up by name raises kBadIndex.
TEST(SharedPropertyManager, StandardGroupsGoWithTheirLastReference) {
  SharedPropertyGroupManager manager;
  int32_t isolation = LockSetGet;
  int32_t release = Standard;
  bool exists = false;
  auto group = manager.CreatePropertyGroup("Test.Standard", isolation, release, exists);
  group.reset();
  EXPECT_EQ(ErrorOf([&] { manager.Group("Test.Standard"); }), kBadIndex);
}

TEST(SharedPropertyManager, NamedAndPositionalPropertiesAreSeparate) {
  bool exists = false;
  auto group = OpenGroup("Test.Positions", exists);
  group->CreatePropertyByPosition(5, exists)->SetValue("five");
  EXPECT_FALSE(exists);
  EXPECT_EQ(group->PropertyByPosition(5)->Value(), automation::Variant("five"));
  EXPECT_EQ(ErrorOf([&] { group->PropertyByPosition(6); }), kBadIndex);
  // Position 5 and the name "5" are different keys: a positional property is not found by name.
  EXPECT_EQ(ErrorOf([&] { group->Property("5"); }), kBadIndex);
  EXPECT_EQ(ErrorOf([&] { SharedPropertyGroupManager().Group("Test.NoSuchGroup"); }), kBadIndex);
}

// Eight threads race to create one group and one property, then each adds 2000 under the group
// lock.
TEST(SharedPropertyManager, ConcurrentCreationAndLockedIncrements) {
  constexpr int kThreads = 8;
  constexpr int kIncrements = 2000;
  std::vector<std::thread> threads;
  std::vector<SharedPropertyGroupPtr> seen(kThreads);
  std::vector<int> created(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      bool exists = false;
      auto group = OpenGroup("Test.Counter", exists);
      seen[t] = group;
      auto counter = group->CreateProperty("Count", exists);
      // Only the thread whose CreateProperty found nothing counts as creator; test 653 requires
      // exactly one.
      created[t] = exists ? 0 : 1;
      for (int i = 0; i < kIncrements; ++i) {
        // The lock spans the read and the write, so no two threads read the same count and lose an
        // increment.
        auto lock = group->Lock();
        automation::Variant value = counter->Value();
        // The first read finds an empty value, which starts the count at 1.
        counter->SetValue(value.IsEmpty() ? 1 : value.ToLong() + 1);
      }
      // Plain writes without the group lock stay whole values.
      group->CreatePropertyByPosition(t, exists)->SetValue(std::string(64, static_cast<char>('a' + t)));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
  int creators = 0;
  for (int c : created) creators += c;
  EXPECT_EQ(creators, 1);
  // Every increment must be kept: 8 threads times 2000 is 16000.
  EXPECT_EQ(seen[0]->Property("Count")->Value().ToLong(), kThreads * kIncrements);
  for (int t = 0; t < kThreads; ++t) {
    // Each position holds 64 copies of its thread's letter, 'a' for thread 0 up to 'h' for thread
    // 7, with no mixing.
    EXPECT_EQ(seen[0]->PropertyByPosition(t)->Value().ToString(),
              std::string(64, static_cast<char>('a' + t)));
  }
}

}  // namespace
}  // namespace complus
