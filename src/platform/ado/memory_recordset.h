// MemoryRecordset: the one Recordset implementation, a client-side, fully materialised row set.
//
// It is either built from the result sets of an engine batch (open, positioned on the first row,
// NextRecordset walks the following result sets of the same batch) or built in memory by a
// caller (AppendField while closed, Open, then AddNew / SetValue / Update per row). It holds no
// reference to a connection, so it stays usable after the connection closes.
//
// Cursor: positions run from BOF (before the first row) to EOF (after the last row). An empty
// recordset is at BOF and EOF at once. MoveNext at EOF and MovePrevious at BOF raise
// kNoCurrentRecord, as does reading a value there. Every member except State, Close, Open and
// AppendField raises kObjectClosed on a closed recordset.
//
// Values given to SetValue are converted to the field's declared type and size (see
// value_conversion.h); a value that does not fit raises kParameterInvalid.
#pragma once

#include <memory>
#include <vector>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace ado {

class MemoryRecordset : public Recordset {
 public:
  MemoryRecordset() = default;

  // A recordset over result set `iIndex` of `pSets` (the result sets of one batch).
  static RecordsetPtr FromResultSets(std::shared_ptr<std::vector<engine::ResultSet>> pSets,
                                     size_t iIndex);

  void AppendField(const std::string& name, DataTypeEnum type, int32_t definedSize) override;
  void Open() override;
  void AddNew() override;
  void SetValue(const std::string& field, Variant value) override;
  void Update() override;

  ObjectStateEnum State() const override { return open_ ? adStateOpen : adStateClosed; }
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
  const Field& FieldAt(int32_t index) const override;
  int32_t FieldIndex(const std::string& name) const override;
  const Variant& Value(const std::string& field) const override;
  const Variant& Value(int32_t index) const override;

  RecordsetPtr NextRecordset() override;

 private:
  void CheckOpen() const;
  bool HasCurrent() const;

  std::vector<Field> fields_;
  std::vector<std::vector<Variant>> rows_;
  int64_t position_ = -1;  // 0-based row; -1 is BOF, rows_.size() is EOF
  bool open_ = false;
  bool adding_ = false;
  std::shared_ptr<std::vector<engine::ResultSet>> batch_;
  size_t nextSet_ = 0;
};

}  // namespace ado
