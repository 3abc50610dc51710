// The ProgID registry: creation by ProgID, misses, interface checks and scoped replacement.
#include <gtest/gtest.h>

#include "platform/automation/registry.h"
#include "platform/automation/variant.h"
#include "../support/test_helpers.h"

namespace automation {
namespace {

using testsupport::ErrorOf;

struct Greeter : Object {
  virtual std::string Greet() const { return "real"; }
};
struct FakeGreeter : Greeter {
  std::string Greet() const override { return "fake"; }
};
struct Other : Object {};

TEST(Registry, CreatesByProgIdWithoutRegardToCase) {
  ScopedRegistration registration("Test.Greeter", [] { return std::make_shared<Greeter>(); });
  EXPECT_EQ(CreateObject<Greeter>("test.GREETER")->Greet(), "real");
  EXPECT_NE(CreateObject("Test.Greeter"), CreateObject("Test.Greeter"));  // a new object each time
}

TEST(Registry, UnknownProgIdRaises429) {
  EXPECT_EQ(ErrorOf([] { CreateObject("Test.Nowhere"); }), kCannotCreateObject);
  EXPECT_EQ(ErrorOf([] { CreateObject<Greeter>("Test.Nowhere"); }), kCannotCreateObject);
  ScopedRegistration failing("Test.Null", [] { return ObjectPtr(); });
  EXPECT_EQ(ErrorOf([] { CreateObject("Test.Null"); }), kCannotCreateObject);
}

TEST(Registry, WrongInterfaceRaises13) {
  ScopedRegistration registration("Test.Other", [] { return std::make_shared<Other>(); });
  EXPECT_EQ(ErrorOf([] { CreateObject<Greeter>("Test.Other"); }), kTypeMismatch);
}

TEST(Registry, ScopedRegistrationRestoresThePreviousClass) {
  RegisterClass<Greeter>("Test.Swap");
  {
    ScopedRegistration fake("TEST.SWAP", [] { return std::make_shared<FakeGreeter>(); });
    EXPECT_EQ(CreateObject<Greeter>("Test.Swap")->Greet(), "fake");
  }
  EXPECT_EQ(CreateObject<Greeter>("Test.Swap")->Greet(), "real");
  Unregister("Test.Swap");
  {
    ScopedRegistration fake("Test.Swap", [] { return std::make_shared<FakeGreeter>(); });
  }
  EXPECT_FALSE(IsRegistered("Test.Swap"));
}

TEST(Object, UnsupportedMembersRaise438) {
  Other object;
  std::vector<Variant> args;
  EXPECT_EQ(ErrorOf([&] { object.InvokeByName("Anything", args); }), kMemberNotSupported);
  EXPECT_EQ(ErrorOf([&] { object.InvokeById(0x60030002, args); }), kMemberNotSupported);
  EXPECT_EQ(object.GetIdOfName("Anything"), -1);
}

}  // namespace
}  // namespace automation
