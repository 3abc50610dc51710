// A read-only recordset that holds only a window of its rows: it asks its source for the next
// page when it moves past the window, and forgets rows that lie more than kRowsBehind behind
// the current one. The export stand-in delivers source rows this way, so that the memory of a
// run does not grow with the number of rows.
//
// It behaves as a client-side recordset that is read from its first row to its last: it opens
// on its first row; RecordCount is the count given at construction; MovePrevious works within
// the window (kRowsBehind rows back) and raises 3219 further back; MoveFirst starts the source
// over, MoveLast reads it to its end. Building members (AppendField, AddNew, ...) raise 3219.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "interfaces/ado.h"

namespace family {

class PagedRecordset : public ado::Recordset {
 public:
  using Row = std::vector<automation::Variant>;
  // Appends the next rows (values in field order) to `rows`; returns false once there are none.
  using NextPage = std::function<bool(std::vector<Row>& rows)>;
  // Returns a source positioned before the first row.
  using Start = std::function<NextPage()>;

  static constexpr int64_t kRowsBehind = 64;

  PagedRecordset(std::vector<ado::Field> fields, int32_t lRecordCount, Start start);

  void AppendField(const std::string& name, ado::DataTypeEnum type, int32_t definedSize) override;
  void Open() override;
  void AddNew() override;
  void SetValue(const std::string& field, automation::Variant value) override;
  void Update() override;

  ado::ObjectStateEnum State() const override;
  void Close() override;
  bool Eof() const override;
  bool Bof() const override;
  void MoveNext() override;
  void MovePrevious() override;
  void MoveFirst() override;
  void MoveLast() override;
  int32_t RecordCount() const override;
  int32_t AbsolutePosition() const override;

  int32_t FieldCount() const override;
  const ado::Field& FieldAt(int32_t index) const override;
  int32_t FieldIndex(const std::string& name) const override;
  const automation::Variant& Value(const std::string& field) const override;
  const automation::Variant& Value(int32_t index) const override;

  ado::RecordsetPtr NextRecordset() override;

 private:
  void Restart();
  // Reads pages until the window holds `position` or the source is exhausted.
  void Reach(int64_t position);
  void CheckOpen() const;
  bool HasCurrent() const;

  std::vector<ado::Field> fields_;
  // The index of each field by its upper-cased name, the first of equal names: the writers read
  // every value by name, and a source row has dozens of fields.
  std::unordered_map<std::string, int32_t> fieldIndex_;
  int32_t recordCount_;
  Start start_;
  NextPage next_;
  bool exhausted_ = false;
  bool open_ = true;
  std::deque<Row> window_;
  int64_t windowBase_ = 0;  // position of window_.front()
  int64_t position_ = -1;   // 0-based; -1 before the first row
};

}  // namespace family
