// The export stand-in's paged recordset: it reads its source page by page, keeps a window of
// rows behind the current one, and still answers as a recordset read from first to last.
#include <gtest/gtest.h>

#include "family/exporter/paged_recordset.h"
#include "platform/automation/error.h"

namespace {

using family::PagedRecordset;
using automation::Variant;

// A source of `count` rows holding 1..count, in pages of `page` rows; counts the pages read.
std::shared_ptr<PagedRecordset> Numbers(int32_t count, int32_t page, int* pagesRead) {
  std::vector<ado::Field> fields = {ado::Field("N", ado::adInteger, 0)};
  auto start = [=]() -> PagedRecordset::NextPage {
    auto next = std::make_shared<int32_t>(1);
    return [=](std::vector<PagedRecordset::Row>& rows) {
      ++*pagesRead;
      for (int32_t i = 0; i < page && *next <= count; ++i) rows.push_back({Variant((*next)++)});
      return *next <= count;
    };
  };
  return std::make_shared<PagedRecordset>(fields, count, start);
}

int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(PagedRecordsetTest, ReadsEveryRowOnceInOrderAndKeepsOnlyAWindow) {
  int pages = 0;
  auto rs = Numbers(1000, 100, &pages);
  EXPECT_EQ(rs->RecordCount(), 1000);
  EXPECT_EQ(pages, 1);  // only the first page before the first move
  int32_t expected = 1;
  for (; !rs->Eof(); rs->MoveNext()) {
    ASSERT_EQ(rs->Value("n").ToLong(), expected) << "row " << expected;
    EXPECT_EQ(rs->AbsolutePosition(), expected);
    if (expected == 500) {  // a step back within the window, as the document writers take
      rs->MovePrevious();
      EXPECT_EQ(rs->Value(0).ToLong(), 499);
      rs->MoveNext();
    }
    ++expected;
  }
  EXPECT_EQ(expected, 1001);
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(ErrorOf([&] { rs->Value(0); }), ado::kNoCurrentRecord);
  // Back from the end: the window holds the last page and kRowsBehind rows before it, then
  // the forgotten rows stay forgotten.
  int backwards = 0;
  while (ErrorOf([&] { rs->MovePrevious(); }) == 0) ++backwards;
  EXPECT_GE(backwards, PagedRecordset::kRowsBehind);
  EXPECT_LE(backwards, 100 + PagedRecordset::kRowsBehind);
  EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), 3219);
  rs->MoveFirst();  // reads the source again
  EXPECT_EQ(rs->Value(0).ToLong(), 1);
  EXPECT_EQ(pages, 11);
  rs->MoveLast();
  EXPECT_EQ(rs->Value(0).ToLong(), 1000);
}

TEST(PagedRecordsetTest, FindsAFieldByNameInAnyCaseAndTheFirstOfEqualNames) {
  std::vector<ado::Field> fields = {ado::Field("FItemID", ado::adInteger, 0), ado::Field("FName", ado::adVarWChar, 80),
                                    ado::Field("fname", ado::adVarWChar, 80)};
  auto start = []() -> PagedRecordset::NextPage {
    return [](std::vector<PagedRecordset::Row>& rows) {
      rows.push_back({Variant(7), Variant("first"), Variant("second")});
      return false;
    };
  };
  PagedRecordset rs(fields, 1, start);
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"FItemID", 0}, {"fitemid", 0}, {"FITEMID", 0}, {"FName", 1}, {"fname", 1}, {"FNam", -1}, {"", -1}, {"FItemID ", -1}};
  for (const auto& [name, index] : cases) EXPECT_EQ(rs.FieldIndex(name), index) << name;
  EXPECT_EQ(rs.Value("fNAME").ToString(), "first");
  EXPECT_EQ(ErrorOf([&] { rs.Value("FNumber"); }), ado::kItemNotFound);
}

TEST(PagedRecordsetTest, EmptySourceIsAtBothEnds) {
  int pages = 0;
  auto rs = Numbers(0, 10, &pages);
  EXPECT_TRUE(rs->Eof());
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), ado::kNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }), 3219);
}

}  // namespace
