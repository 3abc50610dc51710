// Client-side recordsets: built in memory and returned by statements; navigation both ways,
// BOF/EOF rules, fields by name and position, disconnected use after the connection closes.
#include <gtest/gtest.h>

#include "ado_fixture.h"

namespace {

using automation::Variant;

// Runs f and returns the Number of the automation::Error it raises, or 0 when f returns normally;
// other exceptions pass through.
int32_t NumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// Builds an open client recordset with FID 1 to 3 and FName n1 to n3, positioned on the first row.
// FName is limited to 5 characters, and setting it as fname shows that field names match without
// regard to case.
ado::RecordsetPtr ThreeRows() {
  ado::RecordsetPtr rs = ado::Recordset::Create();
  rs->AppendField("FID", ado::adInteger);
  rs->AppendField("FName", ado::adVarChar, 5);
  rs->Open();
  for (int32_t i = 1; i <= 3; ++i) {
    // AddNew starts a row and Update stores it; each loop pass needs both calls.
    rs->AddNew();
    rs->SetValue("FID", Variant(i));
    rs->SetValue("fname", Variant("n" + std::to_string(i)));
    rs->Update();
  }
  rs->MoveFirst();
  return rs;
}

TEST(RecordsetTest, MovesBothWaysBetweenBofAndEof) {
  ado::RecordsetPtr rs = ThreeRows();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(rs->Value("FID"), Variant(int32_t{1}));
  rs->MoveLast();
  EXPECT_EQ(rs->Value(0), Variant(int32_t{3}));
  // AbsolutePosition counts from 1, and it is 0 once the cursor is past the last row.
  EXPECT_EQ(rs->AbsolutePosition(), 3);
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(rs->AbsolutePosition(), 0);
  // Moving forward again from EOF raises kNoCurrentRecord, whereas MovePrevious from EOF lands on
  // the last row.
  EXPECT_EQ(NumberOf([&] { rs->MoveNext(); }), ado::kNoCurrentRecord);
  rs->MovePrevious();
  EXPECT_EQ(rs->Value("FNAME"), Variant("n3"));
  rs->MovePrevious();
  // Three moves back from row 3 go to row 2, to row 1, and then before the first row, which sets
  // BOF.
  rs->MovePrevious();
  rs->MovePrevious();
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(NumberOf([&] { rs->MovePrevious(); }), ado::kNoCurrentRecord);
  rs->MoveNext();
  EXPECT_EQ(rs->Value("FID"), Variant(int32_t{1}));
}

TEST(RecordsetTest, ValuesAtBofOrEofAndUnknownFieldsRaise) {
  ado::RecordsetPtr rs = ThreeRows();
  EXPECT_EQ(NumberOf([&] { rs->Value("FNoField"); }), ado::kItemNotFound);
  // Positions run from 0 to FieldCount - 1, so with two fields both 2 and -1 raise kItemNotFound.
  // FieldIndex instead reports an unknown name as -1 without raising.
  EXPECT_EQ(NumberOf([&] { rs->Value(2); }), ado::kItemNotFound);
  EXPECT_EQ(NumberOf([&] { rs->FieldAt(-1); }), ado::kItemNotFound);
  EXPECT_EQ(rs->FieldIndex("fid"), 0);
  EXPECT_EQ(rs->FieldIndex("nothing"), -1);
  rs->MoveLast();
  rs->MoveNext();
  EXPECT_EQ(NumberOf([&] { rs->Value("FID"); }), ado::kNoCurrentRecord);
  rs->MoveFirst();
  rs->MovePrevious();
  EXPECT_EQ(NumberOf([&] { rs->Value(0); }), ado::kNoCurrentRecord);
}

TEST(RecordsetTest, EmptyRecordsetIsAtBofAndEof) {
  ado::RecordsetPtr rs = ado::Recordset::Create();
  rs->AppendField("FID", ado::adInteger);
  rs->Open();
  EXPECT_TRUE(rs->Bof());
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->RecordCount(), 0);
  // On an empty recordset MoveFirst and MoveLast do not raise, unlike MoveNext past EOF.
  rs->MoveFirst();
  rs->MoveLast();
  EXPECT_EQ(NumberOf([&] { rs->Value(0); }), ado::kNoCurrentRecord);
}

TEST(RecordsetTest, ClosedRecordsetRaisesAndFieldsCannotChangeWhileOpen) {
  ado::RecordsetPtr rs = ThreeRows();
  // Fields can be appended only while the recordset is closed; this literal is the number raised
  // for an open one.
  EXPECT_EQ(NumberOf([&] { rs->AppendField("X", ado::adInteger); }), 3219);
  rs->Close();
  EXPECT_EQ(rs->State(), ado::adStateClosed);
  EXPECT_EQ(NumberOf([&] { rs->Eof(); }), ado::kObjectClosed);
  EXPECT_EQ(NumberOf([&] { rs->RecordCount(); }), ado::kObjectClosed);
  EXPECT_EQ(NumberOf([&] { rs->MoveFirst(); }), ado::kObjectClosed);
  // Once closed, even a second Close raises, as do reads such as Eof and RecordCount.
  EXPECT_EQ(NumberOf([&] { rs->Close(); }), ado::kObjectClosed);
}

TEST(RecordsetTest, SetValueConvertsToTheFieldTypeAndNeverTruncates) {
  ado::RecordsetPtr rs = ThreeRows();
  // Text converts to the integer field type. Text that exceeds the declared size or cannot be
  // converted raises kParameterInvalid and leaves the old value, n1, in place.
  rs->SetValue("FID", Variant("42"));
  EXPECT_EQ(rs->Value("FID"), Variant(int32_t{42}));
  EXPECT_EQ(NumberOf([&] { rs->SetValue("FName", Variant("toolong")); }), ado::kParameterInvalid);
  EXPECT_EQ(rs->Value("FName"), Variant("n1"));
  EXPECT_EQ(NumberOf([&] { rs->SetValue("FID", Variant("x")); }), ado::kParameterInvalid);
  rs->AddNew();
  // AddNew leaves every field Null and counts the new row at once, giving 4 before any Update.
  EXPECT_TRUE(rs->Value("FID").IsNull());
  EXPECT_EQ(rs->RecordCount(), 4);
}

class StatementRecordsetTest : public adotest::AdoTest {};

TEST_F(StatementRecordsetTest, RecordsetDescribesColumnsAndOutlivesItsConnection) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_Item (FItemID int NOT NULL, FName varchar(80) NULL)");
  Run(cn, "INSERT INTO t_Item VALUES (1, 'a') INSERT INTO t_Item VALUES (2, NULL)");
  // The recordset keeps its rows and column metadata after cn closes; the alias FLabel becomes the
  // field name, and varchar(80) becomes its DefinedSize.
  ado::RecordsetPtr rs = Run(cn, "SELECT FItemID, FName AS FLabel FROM t_Item ORDER BY FItemID");
  cn->Close();

  ASSERT_EQ(rs->FieldCount(), 2);
  EXPECT_EQ(rs->FieldAt(0).Name(), "FItemID");
  EXPECT_EQ(rs->FieldAt(1).Name(), "FLabel");
  EXPECT_EQ(rs->FieldAt(0).Type(), ado::adInteger);
  EXPECT_EQ(rs->FieldAt(1).Type(), ado::adVarChar);
  EXPECT_EQ(rs->FieldAt(1).DefinedSize(), 80);
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->MoveLast();
  EXPECT_TRUE(rs->Value("flabel").IsNull());
  rs->MovePrevious();
  EXPECT_EQ(rs->Value("FLABEL"), Variant("a"));
}

TEST_F(StatementRecordsetTest, StatementWithoutRowsGivesAClosedRecordsetAndBatchesGiveSeveral) {
  ado::ConnectionPtr cn = Open();
  // A statement that returns no rows still gives a recordset object, but a closed one.
  ado::RecordsetPtr none = Run(cn, "CREATE TABLE t_A (FID int NOT NULL)");
  EXPECT_EQ(none->State(), ado::adStateClosed);

  Run(cn, "INSERT INTO t_A VALUES (1) INSERT INTO t_A VALUES (2)");
  // The batch holds three SELECTs and an UPDATE. The UPDATE yields no recordset, so NextRecordset
  // steps over it: first has no rows, second holds the count 2, third holds MAX(FID) as 3 after
  // the update, and nullptr ends the chain.
  ado::RecordsetPtr first = Run(cn, "SELECT FID FROM t_A WHERE FID = 9 SELECT COUNT(*) FROM t_A "
                                    "UPDATE t_A SET FID = 3 WHERE FID = 2 SELECT MAX(FID) FROM t_A");
  EXPECT_TRUE(first->Eof());
  ado::RecordsetPtr second = first->NextRecordset();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Value(0).ToLong(), 2);
  ado::RecordsetPtr third = second->NextRecordset();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Value(0).ToLong(), 3);
  EXPECT_EQ(third->NextRecordset(), nullptr);
}

}  // namespace
