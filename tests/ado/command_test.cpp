// Commands: parameters of every ADO type through the engine, oversize values, `?` positions
// across an IF and its branches, output parameters and return values of procedures.
#include <gtest/gtest.h>

#include "ado_fixture.h"
#include "platform/ado/value_conversion.h"

namespace {

using automation::Currency;
using automation::Date;
using automation::Variant;

class CommandTest : public adotest::AdoTest {
 protected:
  ado::CommandPtr NewCommand(const ado::ConnectionPtr& cn, const std::string& sText,
                             ado::CommandTypeEnum type = ado::adCmdText) {
    auto cmd = ado::Command::Create();
    cmd->SetActiveConnection(cn);
    cmd->CommandType = type;
    cmd->CommandText = sText;
    cmd->CommandTimeout = 0;
    return cmd;
  }
};

TEST_F(CommandTest, EveryParameterTypeReachesItsColumn) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_V (FKey int NOT NULL, FSmall smallint NULL, FInt int NULL, FBig bigint NULL, "
          "FReal float NULL, FMoney money NULL, FDate datetime NULL, FBit bit NULL, FChar char(4) NULL, "
          "FText varchar(10) NULL, FWide nvarchar(10) NULL, FBin varbinary(8) NULL, FDec decimal(18,4) NULL)");
  struct Case {
    const char* column;
    ado::DataTypeEnum type;
    int32_t size;
    Variant value;
    const char* check;  // a condition that holds for the stored value
  };
  const Case cases[] = {
      {"FSmall", ado::adSmallInt, 0, Variant("-7"), "FSmall = -7"},
      {"FInt", ado::adInteger, 0, Variant(3.5), "FInt = 4"},
      {"FBig", ado::adBigInt, 0, Variant("9007199254740993"), "FBig = 9007199254740993"},
      {"FReal", ado::adSingle, 0, Variant(0.1), "FReal <> 0.1 AND ABS(FReal - 0.1) < 0.0000001"},
      {"FReal", ado::adDouble, 0, Variant(0.1), "FReal = 0.1"},
      {"FMoney", ado::adCurrency, 0, Variant("12.3456"), "FMoney = 12.3456"},
      {"FDate", ado::adDate, 0, Variant(Date::FromParts(2026, 3, 31)), "FDate = '2026-03-31'"},
      {"FDate", ado::adDBTimeStamp, 0, Variant("2026-03-31 08:30:00"), "FDate = '2026-03-31 08:30:00'"},
      {"FBit", ado::adBoolean, 0, Variant(true), "FBit = 1"},
      {"FInt", ado::adBoolean, 0, Variant(true), "FInt = 1"},
      {"FChar", ado::adChar, 4, Variant("AB"), "FChar = 'AB'"},
      {"FText", ado::adVarChar, 10, Variant("O'Brien"), "FText = 'O''Brien'"},
      {"FWide", ado::adVarWChar, 3, Variant("凭证字"), "FWide = N'凭证字'"},
      {"FBin", ado::adVarBinary, 8, Variant(Variant::Bytes{0, 0, 0, 0, 0, 0, 7, 0xD1}),
       "FBin = 0x00000000000007D1"},
      {"FBin", ado::adBinary, 8, Variant(Variant::Bytes{1}), "FBin = 0x01"},
      {"FDec", ado::adNumeric, 0, Variant("2.34565"), "FDec = 2.3457"},
      {"FInt", ado::adInteger, 0, Variant::Null(), "FInt IS NULL"},
  };
  int32_t key = 0;
  for (const Case& c : cases) {
    ++key;
    auto cmd = NewCommand(cn, std::string("INSERT INTO t_V (FKey, ") + c.column + ") VALUES (?, ?)");
    cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(key)));
    auto p = ado::Command::CreateParameter("", c.type, ado::adParamInput, c.size, c.value);
    if (c.type == ado::adNumeric) {
      p->Precision = 18;
      p->NumericScale = 4;
    }
    cmd->Append(p);
    cmd->Execute();
    EXPECT_EQ(Scalar(cn, "SELECT COUNT(*) FROM t_V WHERE FKey = " + std::to_string(key) + " AND " +
                             c.check).ToLong(), 1)
        << ado::AdoTypeName(c.type) << " into " << c.column;
  }
}

TEST_F(CommandTest, OversizeValueRaisesNamesThePositionAndRunsNothing) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_Recycle (FTableName varchar(30) NOT NULL, FDeletedID int NOT NULL)");
  auto cmd = NewCommand(cn, "Insert t_Recycle (FTableName,FDeletedID) values(?,?) "
                            "Insert t_Recycle (FTableName,FDeletedID) values(?,?)");
  cmd->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 30, Variant("ok")));
  cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(1)));
  cmd->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 30,
                                            Variant(std::string(31, 'x'))));
  cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(2)));
  try {
    cmd->Execute();
    FAIL() << "an oversize value was accepted";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kParameterInvalid);
    EXPECT_NE(e.Description().find("Parameter 3"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find("31 characters"), std::string::npos) << e.Description();
  }
  ASSERT_EQ(cn->Errors().size(), 1u);
  EXPECT_EQ(cn->Errors()[0].Number, ado::kParameterInvalid);
  EXPECT_EQ(Count(cn, "t_Recycle"), 0);

  // At exactly the size it goes through whole.
  cmd->ParameterAt(2)->Value = Variant(std::string(30, 'x'));
  cmd->Execute();
  EXPECT_EQ(Scalar(cn, "SELECT MAX(LEN(FTableName)) FROM t_Recycle").ToLong(), 30);
}

TEST_F(CommandTest, MarkersAreNumberedAcrossAnIfAndBothBranches) {
  ado::ConnectionPtr cn = Open();
  Run(cn, "CREATE TABLE t_UnitGroup (FUnitGroupID int NOT NULL PRIMARY KEY, FName varchar(80) NOT NULL, "
          "FDefaultUnitID int NOT NULL)");
  const std::string text =
      "IF (Select FUnitGroupID From t_UnitGroup Where FUnitGroupID = ?) IS NULL "
      " Insert t_UnitGroup (FUnitGroupID,FName,FDefaultUnitID) Values(?,?,?)"
      " Else Update t_UnitGroup Set FName = ? Where FUnitGroupID = ?";
  auto upsert = [&](const std::string& sInsertName, const std::string& sUpdateName) {
    auto cmd = NewCommand(cn, text);
    cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(10)));
    cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(10)));
    cmd->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 80, Variant(sInsertName)));
    cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(0)));
    cmd->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 80, Variant(sUpdateName)));
    cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(10)));
    cmd->Execute();
  };
  upsert("inserted", "not used");
  EXPECT_EQ(Scalar(cn, "SELECT FName FROM t_UnitGroup WHERE FUnitGroupID = 10"), Variant("inserted"));
  upsert("not used", "updated");
  EXPECT_EQ(Scalar(cn, "SELECT FName FROM t_UnitGroup WHERE FUnitGroupID = 10"), Variant("updated"));
  EXPECT_EQ(Count(cn, "t_UnitGroup"), 1);
}

TEST_F(CommandTest, ProcedureFillsOutputParametersAndTheReturnValue) {
  // A procedure written in C++: output 1 = input * 2, output 2 = the input's text; RETURN 7.
  engine::RegisterProcedure("p_AdoTestDouble", [](engine::ProcedureContext& context) {
    engine::Param* in = context.Find("@In", 0);
    engine::Param* out = context.Find("@Out", 1);
    engine::Param* text = context.Find("@Text", 2);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(text, nullptr);
    out->value = Variant(in->value.ToLong() * 2);
    text->value = Variant("n" + in->value.ToString());
    context.SetReturnValue(Variant(int32_t{7}));
  });
  ado::ConnectionPtr cn = Open();

  // Unnamed parameters, by position; the return value is not bound to a position.
  auto cmd = NewCommand(cn, "p_AdoTestDouble", ado::adCmdStoredProc);
  cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamReturnValue));
  cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(21)));
  cmd->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamOutput));
  cmd->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamOutput, 10));
  cmd->Execute();
  EXPECT_EQ(cmd->ParameterAt(0)->Value.ToLong(), 7);
  EXPECT_EQ(cmd->ParameterAt(2)->Value.ToLong(), 42);
  EXPECT_EQ(cmd->ParameterAt(3)->Value, Variant("n21"));

  // Named parameters in another order.
  auto named = NewCommand(cn, "p_AdoTestDouble", ado::adCmdStoredProc);
  named->Append(ado::Command::CreateParameter("@Text", ado::adVarChar, ado::adParamOutput, 10));
  named->Append(ado::Command::CreateParameter("@Out", ado::adInteger, ado::adParamOutput));
  named->Append(ado::Command::CreateParameter("@In", ado::adInteger, ado::adParamInput, 0, Variant(5)));
  named->Execute();
  EXPECT_EQ(named->ParameterByName("@out")->Value.ToLong(), 10);
  EXPECT_EQ(named->ParameterByName("@TEXT")->Value, Variant("n5"));
}

TEST_F(CommandTest, UnknownProcedureIsAProviderError) {
  ado::ConnectionPtr cn = Open();
  auto cmd = NewCommand(cn, "p_NoSuchProcedure", ado::adCmdStoredProc);
  try {
    cmd->Execute();
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kErrorsInCommand);
  }
  ASSERT_EQ(cn->Errors().size(), 1u);
  EXPECT_EQ(cn->Errors()[0].NativeError, 2812);
}

TEST_F(CommandTest, ParametersCollection) {
  auto cmd = ado::Command::Create();
  cmd->Append(ado::Command::CreateParameter("@A", ado::adInteger));
  cmd->Append(ado::Command::CreateParameter("@B", ado::adVarChar, ado::adParamInput, 5, Variant("x")));
  EXPECT_EQ(cmd->ParameterByName("@b")->Size, 5);
  cmd->DeleteParameter(0);
  ASSERT_EQ(cmd->Parameters().size(), 1u);
  EXPECT_EQ(cmd->ParameterAt(0)->Name, "@B");
  for (auto f : {std::function<void()>([&] { cmd->ParameterByName("@A"); }),
                 std::function<void()>([&] { cmd->ParameterAt(1); }),
                 std::function<void()>([&] { cmd->DeleteParameter(-1); })}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), ado::kItemNotFound);
    }
  }
}

TEST_F(CommandTest, CommandWithoutAnOpenConnectionRaises) {
  auto cmd = NewCommand(nullptr, "SELECT 1");
  try {
    cmd->Execute();
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kConnectionInvalid);
  }
  ado::ConnectionPtr cn = Open();
  cn->Close();
  cmd->SetActiveConnection(cn);
  try {
    cmd->Execute();
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kConnectionInvalid);
  }
}

}  // namespace
