// Stored procedures: C++ procedures registered by name and T-SQL ones made by CREATE PROCEDURE,
// called through Session::ExecuteProcedure and through EXEC in a batch.
#include "engine_test_util.h"

namespace engine::testing {
namespace {

class ProcedureTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    // sp_NextNumber @TableName, @Next OUTPUT: hands out numbers from t_MaxNum; returns 0.
    RegisterProcedure("sp_NextNumber", [](ProcedureContext& context) {
      Param* table = context.Find("TableName", 0);
      Param* next = context.Find("Next", 1);
      if (!table || !next) throw Error(201, "42000", "Procedure or function 'sp_NextNumber' expects parameter '@TableName'.");
      std::vector<Param> params(1);
      params[0].value = table->value;
      context.Execute("UPDATE t_MaxNum SET FNext = FNext + 1 WHERE FTableName = ?", params);
      Result current = context.Execute("SELECT FNext FROM t_MaxNum WHERE FTableName = ?", params);
      next->value = current.resultSets.at(0).rows.at(0).at(0);
      context.AddResultSet(current.resultSets.at(0));
      context.SetReturnValue(Variant(static_cast<int32_t>(0)));
    });
  }

  void SetUp() override {
    EngineTest::SetUp();
    Exec("CREATE TABLE t_MaxNum (FTableName varchar(50) NOT NULL, FNext int NOT NULL)");
    Exec("INSERT INTO t_MaxNum VALUES ('ICPurBill', 41)");
  }
};

TEST_F(ProcedureTest, RegisteredProcedureWithNamedOutputParameter) {
  std::vector<Param> params(3);
  params[0].direction = Direction::ReturnValue;
  params[1].name = "@TableName";
  params[1].value = Variant("ICPurBill");
  params[2].name = "@Next";
  params[2].direction = Direction::Output;
  Result result = session_->ExecuteProcedure("sp_NextNumber", params);
  EXPECT_EQ(Render(params[2].value), "42");
  EXPECT_EQ(Render(params[0].value), "0");
  ASSERT_EQ(result.resultSets.size(), 1u);
  EXPECT_EQ(Render(result.resultSets[0].rows[0][0]), "42");
}

TEST_F(ProcedureTest, ExecInABatchBindsOutputsToMarkers) {
  Result result = Exec("EXEC sp_NextNumber 'ICPurBill', ? OUTPUT", {Variant::Null()});
  EXPECT_EQ(Rows("SELECT FNext FROM t_MaxNum"), "42");
  std::vector<Param> params(1);
  params[0].direction = Direction::InputOutput;
  session_->Execute("EXEC sp_NextNumber @TableName = 'ICPurBill', @Next = ? OUTPUT", params);
  EXPECT_EQ(Render(params[0].value), "43");
  EXPECT_EQ(Rows("select count(*) from sysobjects where name = 'sp_NextNumber' and xtype = 'P'"), "1");
}

TEST_F(ProcedureTest, TransactSqlProcedureWithVariablesDefaultsAndReturn) {
  Exec("CREATE PROCEDURE GetICMaxNum @TableName varchar(50), @FInterID int OUTPUT, @Step int = 1 AS\r\n"
       "BEGIN\r\n"
       "  DECLARE @Current int\r\n"
       "  SELECT @Current = FNext FROM t_MaxNum WHERE FTableName = @TableName\r\n"
       "  IF @Current IS NULL RETURN -1\r\n"
       "  SET @FInterID = @Current + @Step\r\n"
       "  UPDATE t_MaxNum SET FNext = @FInterID WHERE FTableName = @TableName\r\n"
       "  RETURN 0\r\n"
       "END");
  struct Case {
    const char* table;
    const char* next;
    const char* returned;
  };
  const Case cases[] = {{"ICPurBill", "42", "0"}, {"icpurbill", "43", "0"}, {"Nothing", "NULL", "-1"}};
  for (const Case& c : cases) {
    std::vector<Param> params(3);
    params[0].direction = Direction::ReturnValue;
    params[1].value = Variant(c.table);
    params[2].direction = Direction::Output;
    params[2].value = Variant::Null();
    session_->ExecuteProcedure("GetICMaxNum", params);
    EXPECT_EQ(Render(params[2].value), c.next) << c.table;
    EXPECT_EQ(Render(params[0].value), c.returned) << c.table;
  }
  EXPECT_EQ(ErrorOf("CREATE PROCEDURE GetICMaxNum AS SELECT 1"), 2714);
  EXPECT_EQ(ErrorOf("EXEC GetICMaxNum"), 201);
  Exec("DROP PROCEDURE GetICMaxNum");
  EXPECT_EQ(ErrorOf("EXEC GetICMaxNum 'ICPurBill', 0"), 2812);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(ProcedureTest, InsertExecTakesTheFirstResultSet) {
  Exec("CREATE PROCEDURE p_Names @Prefix varchar(10) AS SELECT FTableName + @Prefix, FNext FROM t_MaxNum");
  Exec("CREATE TABLE #Copy (FName varchar(60), FNext int)");
  EXPECT_EQ(Exec("INSERT INTO #Copy (FName, FNext) EXEC p_Names '_x'").rowsAffected, 1);
  EXPECT_EQ(Rows("SELECT FName, FNext FROM #Copy"), "ICPurBill_x|41");
}

}  // namespace
}  // namespace engine::testing
