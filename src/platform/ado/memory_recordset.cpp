/*
 * Keeps a field list, a vector of rows of Variants and a cursor index, all in memory. Rows come
 * either from one result set of an engine batch, moved in by FromResultSets, or from AddNew and
 * SetValue after AppendField and Open. Every read and move goes through CheckOpen and HasCurrent,
 * so a closed recordset or a cursor outside the rows raises instead of indexing. A batch recordset
 * keeps the shared vector of result sets and the next index, and NextRecordset builds the
 * following recordset from them.
 */
#include "platform/ado/memory_recordset.h"

#include "platform/ado/ado_errors.h"
#include "platform/ado/value_conversion.h"
#include "platform/automation/text.h"

namespace ado {

RecordsetPtr Recordset::Create() { return std::make_shared<MemoryRecordset>(); }

RecordsetPtr MemoryRecordset::FromResultSets(
    std::shared_ptr<std::vector<engine::ResultSet>> pSets, size_t iIndex) {
  // A null result marks the end of the batch, which is how NextRecordset reports that no result
  // set follows.
  if (!pSets || iIndex >= pSets->size()) return nullptr;
  auto rs = std::make_shared<MemoryRecordset>();
  engine::ResultSet& set = (*pSets)[iIndex];
  for (const engine::Column& column : set.columns) {
    rs->fields_.emplace_back(column.name, static_cast<DataTypeEnum>(column.adoType),
                             column.definedSize);
  }
  // The rows are moved out of the shared batch, so that entry of the vector is left without rows.
  rs->rows_ = std::move(set.rows);
  rs->open_ = true;
  rs->position_ = rs->rows_.empty() ? -1 : 0;
  rs->batch_ = std::move(pSets);
  rs->nextSet_ = iIndex + 1;
  return rs;
}

void MemoryRecordset::AppendField(const std::string& name, DataTypeEnum type,
                                  int32_t definedSize) {
  if (open_) {
    throw automation::Error(3219, kAdoSource, "Operation is not allowed in this context.");
  }
  fields_.emplace_back(name, type, definedSize);
}

void MemoryRecordset::Open() {
  if (open_) {
    throw automation::Error(3705, kAdoSource, "Operation is not allowed when the object is open.");
  }
  rows_.clear();
  position_ = -1;
  adding_ = false;
  open_ = true;
}

void MemoryRecordset::AddNew() {
  CheckOpen();
  adding_ = true;
  // The new row holds one Null per field and becomes the current row, so SetValue can fill it
  // right away.
  rows_.emplace_back(fields_.size(), Variant::Null());
  position_ = static_cast<int64_t>(rows_.size()) - 1;
}

void MemoryRecordset::SetValue(const std::string& field, Variant value) {
  CheckOpen();
  if (!HasCurrent()) RaiseNoCurrentRecord();
  int32_t index = FieldIndex(field);
  if (index < 0) RaiseItemNotFound();
  const Field& f = fields_[static_cast<size_t>(index)];
  ValueSpec spec;
  spec.iType = f.Type();
  spec.iSize = f.DefinedSize();
  // The conversion raises kParameterInvalid when the value does not fit, and the stored value then
  // stays as it was.
  rows_[static_cast<size_t>(position_)][static_cast<size_t>(index)] =
      ConvertToAdoType(value, spec, "Field " + f.Name());
}

void MemoryRecordset::Update() {
  CheckOpen();
  adding_ = false;
}

void MemoryRecordset::Close() {
  if (!open_) RaiseObjectClosed();
  open_ = false;
  rows_.clear();
  position_ = -1;
  batch_.reset();
}

bool MemoryRecordset::Eof() const {
  CheckOpen();
  return rows_.empty() || position_ >= static_cast<int64_t>(rows_.size());
}

bool MemoryRecordset::Bof() const {
  CheckOpen();
  return rows_.empty() || position_ < 0;
}

void MemoryRecordset::MoveNext() {
  // Eof also checks that the recordset is open, so a closed recordset raises kObjectClosed here
  // and not kNoCurrentRecord.
  if (Eof()) RaiseNoCurrentRecord();
  ++position_;
}

void MemoryRecordset::MovePrevious() {
  if (Bof()) RaiseNoCurrentRecord();
  --position_;
}

void MemoryRecordset::MoveFirst() {
  CheckOpen();
  position_ = rows_.empty() ? -1 : 0;
}

void MemoryRecordset::MoveLast() {
  CheckOpen();
  // On an empty recordset this gives -1, which is BOF.
  position_ = static_cast<int64_t>(rows_.size()) - 1;
}

int32_t MemoryRecordset::RecordCount() const {
  CheckOpen();
  return static_cast<int32_t>(rows_.size());
}

int32_t MemoryRecordset::AbsolutePosition() const {
  CheckOpen();
  // The position is 1-based: the first row gives 1, and BOF or EOF gives 0.
  return HasCurrent() ? static_cast<int32_t>(position_ + 1) : 0;
}

int32_t MemoryRecordset::FieldCount() const {
  CheckOpen();
  return static_cast<int32_t>(fields_.size());
}

const Field& MemoryRecordset::FieldAt(int32_t index) const {
  CheckOpen();
  if (index < 0 || index >= static_cast<int32_t>(fields_.size())) RaiseItemNotFound();
  return fields_[static_cast<size_t>(index)];
}

int32_t MemoryRecordset::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Names are compared without regard to case and the first match wins; -1 means no field has
    // that name.
    if (automation::EqualsNoCase(fields_[i].Name(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

const Variant& MemoryRecordset::Value(const std::string& field) const {
  CheckOpen();
  int32_t index = FieldIndex(field);
  if (index < 0) RaiseItemNotFound();
  return Value(index);
}

const Variant& MemoryRecordset::Value(int32_t index) const {
  CheckOpen();
  if (index < 0 || index >= static_cast<int32_t>(fields_.size())) RaiseItemNotFound();
  if (!HasCurrent()) RaiseNoCurrentRecord();
  return rows_[static_cast<size_t>(position_)][static_cast<size_t>(index)];
}

RecordsetPtr MemoryRecordset::NextRecordset() {
  CheckOpen();
  // Returns null once the batch has no further result set, or when this recordset was not built
  // from a batch.
  return FromResultSets(batch_, nextSet_);
}

void MemoryRecordset::CheckOpen() const {
  if (!open_) RaiseObjectClosed();
}

bool MemoryRecordset::HasCurrent() const {
  return position_ >= 0 && position_ < static_cast<int64_t>(rows_.size());
}

}  // namespace ado
