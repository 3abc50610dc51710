// The common utility objects: keyed dictionary, item list, text builder and converter.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "services/utility/converter.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"
#include "services/utility/text_builder.h"
#include "../support/test_helpers.h"

namespace opvgl {
namespace {

using testsupport::ErrorOf;

using automation::Variant;

// Keys match in any letter case, and replacing a value keeps both its position and the spelling of
// its first insertion; a key holding Null is present, a missing key reads as Empty, and Key
// positions run from 1 to Count, with 0 and Count+1 raising kSubscriptOutOfRange.
TEST(KeyedDictionary, KeysIgnoreCaseAndKeepInsertionOrder) {
  KeyedDictionary d;
  d.SetValue("FDate", "2024-01-31");
  d.SetValue("FYear", 2024);
  d.SetValue("fdate", "2024-02-01");  // replaces, keeps position and first spelling
  d.SetValue("FNull", Variant::Null());
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(d.Key(1), "FDate");
  EXPECT_EQ(d.Key(2), "FYear");
  EXPECT_EQ(d.Key(3), "FNull");
  EXPECT_EQ(d.Value("FDATE"), Variant("2024-02-01"));
  EXPECT_TRUE(d.Contains("fyear"));
  EXPECT_TRUE(d.Contains("FNull"));
  EXPECT_TRUE(d.Value("FNull").IsNull());
  EXPECT_FALSE(d.Contains("FPeriod"));
  EXPECT_TRUE(d.Value("FPeriod").IsEmpty());
  EXPECT_EQ(d.ValueOrDefault("FPeriod", 12), Variant(12));
  EXPECT_TRUE(d.ValueOrDefault("FNull", 12).IsNull());  // present, so not the default
  EXPECT_EQ(ErrorOf([&] { d.Key(0); }), automation::kSubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { d.Key(4); }), automation::kSubscriptOutOfRange);
}

// Sizes on both sides of where the dictionary starts keeping an index of its keys: every key is
// found in any letter case, a replaced value keeps its position, and a copy finds what it holds.
TEST(KeyedDictionary, KeysAreFoundAtEverySize) {
  // Each key is written twice, first as "Key<i>" and then as "KEY<i>", so the second pass only
  // replaces values; with iSize 24 the count is 25, counting "kEyLast", and Key(i+1) must still
  // give the first spelling.
  for (int iSize : {1, 12, 23, 24, 25, 60}) {
    SCOPED_TRACE(iSize);
    KeyedDictionary d;
    for (int i = 0; i < iSize; ++i) d.SetValue("Key" + std::to_string(i), i);
    for (int i = 0; i < iSize; ++i) d.SetValue("KEY" + std::to_string(i), i * 10);  // replaces
    d.SetValue("kEyLast", -1);
    ASSERT_EQ(d.Count(), iSize + 1);
    auto copy = d.Copy();
    copy->SetValue("KEYLAST", -2);
    for (int i = 0; i < iSize; ++i) {
      const std::string sKey = "key" + std::to_string(i);
      EXPECT_EQ(d.Key(i + 1), "Key" + std::to_string(i));
      EXPECT_EQ(d.Value(sKey), Variant(i * 10)) << sKey;
      // The copy is looked up with upper-case keys, so its lookup must also ignore case at every
      // size.
      EXPECT_EQ(copy->Value(automation::ToUpperAscii(sKey)), Variant(i * 10)) << sKey;
    }
    EXPECT_EQ(d.Value("KeyLast"), Variant(-1));
    EXPECT_EQ(copy->Value("keylast"), Variant(-2));
    EXPECT_EQ(copy->Count(), iSize + 1);
    EXPECT_FALSE(d.Contains("Key" + std::to_string(iSize)));
    // "Key" is a prefix of every stored key but is not itself a key.
    EXPECT_FALSE(d.Contains("Key"));
  }
}

// Copy is shallow: a changed scalar and an added key stay in the copy, while the nested ItemList
// is the same object in both dictionaries.
TEST(KeyedDictionary, NestedObjectsAndShallowCopy) {
  auto voucher = std::make_shared<KeyedDictionary>();
  auto entries = std::make_shared<ItemList>();
  voucher->SetValue("FExplanation", "rent");
  voucher->SetObject("_Entries", entries);
  auto copy = voucher->Copy();
  copy->SetValue("FExplanation", "changed");
  copy->SetValue("FExtra", 1);
  EXPECT_EQ(voucher->Value("FExplanation"), Variant("rent"));
  EXPECT_EQ(voucher->Count(), 2);
  EXPECT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Key(2), "_Entries");
  // The nested list is shared.
  EXPECT_EQ(copy->Value("_Entries").ToObject(), entries);
  entries->Add(1);
  // The nested list is read back through a lower-case key; the item added through the outside
  // pointer shows up in the voucher's list.
  EXPECT_EQ(std::dynamic_pointer_cast<ItemList>(voucher->Value("_entries").ToObject())->Count(), 1);
}

// Four threads each add 500 distinct keys, so every SetValue must be atomic for the count to reach
// exactly 4 × 500 = 2000.
TEST(KeyedDictionary, OperationsAreAtomicAcrossThreads) {
  auto d = std::make_shared<KeyedDictionary>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([d, t] {
      for (int i = 0; i < 500; ++i) d->SetValue(std::to_string(t) + "-" + std::to_string(i), i);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(d->Count(), 2000);
  EXPECT_EQ(d->Value("3-499"), Variant(499));
}

// Positions run from 1 to Count; Item and Replace both reject 0, Count+1 and negative positions
// with kSubscriptOutOfRange.
TEST(ItemList, OneBasedPositions) {
  ItemList list;
  EXPECT_EQ(list.Count(), 0);
  list.Add("a");
  list.Add(Variant(automation::ObjectPtr(std::make_shared<KeyedDictionary>())));
  list.Add(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(1), Variant("a"));
  EXPECT_TRUE(list.Item(2).IsObject());
  list.Replace(3, "c");
  EXPECT_EQ(list.Item(3), Variant("c"));
  for (int32_t bad : {0, 4, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { list.Item(bad); }), automation::kSubscriptOutOfRange);
    EXPECT_EQ(ErrorOf([&] { list.Replace(bad, 1); }), automation::kSubscriptOutOfRange);
  }
}

// Length and Remove work on characters, not bytes: "SELECT " (7) plus two CJK characters plus CR
// LF gives 11, and Remove(8, 1) takes out the first CJK character.
TEST(TextBuilder, CountsCharactersAndRemoves) {
  TextBuilder builder;
  builder.Append("SELECT ");
  builder.Append("凭证");
  builder.Append("\r\n");
  EXPECT_EQ(builder.Length(), 11);
  EXPECT_EQ(builder.Text(), "SELECT 凭证\r\n");
  builder.Remove(8, 1);
  EXPECT_EQ(builder.Text(), "SELECT 证\r\n");
  // A count running past the end is cut at the end, so only the seven characters of "SELECT "
  // remain.
  builder.Remove(8, 100);  // past the end: up to the end
  EXPECT_EQ(builder.Text(), "SELECT ");
  builder.Remove(1, builder.Length());
  EXPECT_EQ(builder.Text(), "");
  EXPECT_EQ(builder.Length(), 0);
  // On the empty text, start 1 with count 0 is accepted, while start 0, start 2 (past Length+1)
  // and a negative count raise kInvalidProcedureCall.
  builder.Remove(1, 0);
  EXPECT_EQ(ErrorOf([&] { builder.Remove(0, 1); }), automation::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { builder.Remove(2, 1); }), automation::kInvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { builder.Remove(1, -1); }), automation::kInvalidProcedureCall);
}

// A database field as an object whose late-bound Value is the field's value.
struct FieldObject : automation::Object {
  Variant value;
  explicit FieldObject(Variant v) : value(std::move(v)) {}
  // Answers only the late-bound member "Value", in any letter case, and hands every other name to
  // the base Object, which is how the converter can read a field object's value.
  Variant InvokeByName(const std::string& name, std::vector<Variant>& args) override {
    if (automation::EqualsNoCase(name, "Value")) return value;
    return Object::InvokeByName(name, args);
  }
};

// ValueOrDefault replaces only Null, including a field object whose Value is Null; Empty and ""
// are kept as given, and a field object holding 7 yields the plain 7.
TEST(Converter, ValueOrDefault) {
  struct Case {
    Variant value;
    Variant expected;
  };
  const Case cases[] = {
      {Variant::Null(), Variant("0")},
      {Variant(5), Variant(5)},
      {Variant(""), Variant("")},
      {Variant(), Variant()},  // Empty is not Null
      {Variant(automation::ObjectPtr(std::make_shared<FieldObject>(Variant::Null()))), Variant("0")},
      {Variant(automation::ObjectPtr(std::make_shared<FieldObject>(Variant(7)))), Variant(7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(automation::DebugString(c.value));
    EXPECT_EQ(ValueOrDefault(c.value, "0"), c.expected);
  }
}

// The text form of the value is counted in characters: Null counts 0, the four CJK characters
// count 4, and 12.5 counts 4 as "12.5".
TEST(Converter, TextLengthCountsCharacters) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength(Variant::Null()), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength("会计科目"), 4);
  EXPECT_EQ(TextLength(12.5), 4);
}

// Placeholders are numbered from 1 and may repeat, and Null inserts nothing; "%%" gives "%", while
// a number past the values (%4, and %12 taken whole rather than as %1 then 2), "%x" and a final
// "%" are left as written.
TEST(Converter, FormatPlaceholders) {
  const std::vector<Variant> values{"t_Account", 3, Variant::Null()};
  EXPECT_EQ(Format("表%1第%2行", values), "表t_Account第3行");
  EXPECT_EQ(Format("%2 and %2, %3.", values), "3 and 3, .");
  EXPECT_EQ(Format("100%% of %4 %x %", values), "100% of %4 %x %");
  EXPECT_EQ(Format("%12", values), "%12");
  EXPECT_EQ(Format("no placeholders", {}), "no placeholders");
}

// Each object is created through its ProgID and called by member name, with names matched in any
// case ("value"); args is passed by non-const reference, so it is refilled before each call.
TEST(UtilityObjects, CreatableByProgIdAndLateBound) {
  auto d = automation::CreateObject(kKeyedDictionaryProgId);
  auto list = automation::CreateObject(kItemListProgId);
  auto builder = automation::CreateObject(kTextBuilderProgId);
  std::vector<Variant> args{"FItemID", 12};
  d->InvokeByName("SetValue", args);
  args = {"fitemid"};
  EXPECT_EQ(d->InvokeByName("value", args), Variant(12));
  args = {Variant(d)};
  list->InvokeByName("Add", args);
  args = {};
  EXPECT_EQ(list->InvokeByName("Count", args), Variant(1));
  args = {"abc"};
  builder->InvokeByName("Append", args);
  args = {};
  EXPECT_EQ(builder->InvokeByName("Length", args), Variant(3));
  args = {"x"};
  // An unknown member raises kMemberNotSupported, and Value called without its key raises
  // kArgumentNotOptional.
  EXPECT_EQ(ErrorOf([&] { d->InvokeByName("Remove", args); }), automation::kMemberNotSupported);
  args = {};
  EXPECT_EQ(ErrorOf([&] { d->InvokeByName("Value", args); }), automation::kArgumentNotOptional);
}

}  // namespace
}  // namespace opvgl
