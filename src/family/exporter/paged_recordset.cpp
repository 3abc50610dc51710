#include "family/exporter/paged_recordset.h"

#include "platform/automation/error.h"
#include "platform/automation/text.h"

namespace family {
namespace {

[[noreturn]] void RaiseNotAllowed() {
  throw automation::Error(3219, ado::kAdoSource, "Operation is not allowed in this context.");
}

[[noreturn]] void RaiseNoCurrentRecord() {
  throw automation::Error(ado::kNoCurrentRecord, ado::kAdoSource,
                          "Either BOF or EOF is True, or the current record has been deleted. "
                          "Requested operation requires a current record.");
}

[[noreturn]] void RaiseItemNotFound() {
  throw automation::Error(ado::kItemNotFound, ado::kAdoSource,
                          "Item cannot be found in the collection corresponding to the requested "
                          "name or ordinal.");
}

}  // namespace

PagedRecordset::PagedRecordset(std::vector<ado::Field> fields, int32_t lRecordCount, Start start)
    : fields_(std::move(fields)), recordCount_(lRecordCount), start_(std::move(start)) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    fieldIndex_.emplace(automation::ToUpperAscii(fields_[i].Name()), static_cast<int32_t>(i));
  }
  Restart();
}

void PagedRecordset::Restart() {
  next_ = start_();
  exhausted_ = false;
  window_.clear();
  windowBase_ = 0;
  Reach(0);
  position_ = window_.empty() ? -1 : 0;
}

void PagedRecordset::Reach(int64_t position) {
  while (!exhausted_ && position >= windowBase_ + static_cast<int64_t>(window_.size())) {
    std::vector<Row> page;
    exhausted_ = !next_(page);
    for (Row& row : page) window_.push_back(std::move(row));
    while (static_cast<int64_t>(window_.size()) > kRowsBehind &&
           windowBase_ + kRowsBehind < position) {
      window_.pop_front();
      ++windowBase_;
    }
  }
  if (exhausted_) next_ = nullptr;  // lets go of the source's statement and connection
}

void PagedRecordset::AppendField(const std::string&, ado::DataTypeEnum, int32_t) { RaiseNotAllowed(); }
void PagedRecordset::Open() { RaiseNotAllowed(); }
void PagedRecordset::AddNew() { RaiseNotAllowed(); }
void PagedRecordset::SetValue(const std::string&, automation::Variant) { RaiseNotAllowed(); }
void PagedRecordset::Update() { RaiseNotAllowed(); }

ado::ObjectStateEnum PagedRecordset::State() const { return open_ ? ado::adStateOpen : ado::adStateClosed; }

void PagedRecordset::Close() {
  CheckOpen();
  open_ = false;
  window_.clear();
  next_ = nullptr;
}

bool PagedRecordset::Eof() const {
  CheckOpen();
  return position_ < 0 ? window_.empty() : position_ >= windowBase_ + static_cast<int64_t>(window_.size());
}

bool PagedRecordset::Bof() const {
  CheckOpen();
  return position_ < 0;
}

void PagedRecordset::MoveNext() {
  if (Eof()) RaiseNoCurrentRecord();
  ++position_;
  Reach(position_);
}

void PagedRecordset::MovePrevious() {
  if (Bof()) RaiseNoCurrentRecord();
  if (position_ - 1 >= 0 && position_ - 1 < windowBase_) RaiseNotAllowed();
  --position_;
}

void PagedRecordset::MoveFirst() {
  CheckOpen();
  if (windowBase_ > 0) {
    Restart();
    return;
  }
  position_ = window_.empty() ? -1 : 0;
}

void PagedRecordset::MoveLast() {
  CheckOpen();
  while (!exhausted_) Reach(windowBase_ + static_cast<int64_t>(window_.size()));
  position_ = windowBase_ + static_cast<int64_t>(window_.size()) - 1;
}

int32_t PagedRecordset::RecordCount() const {
  CheckOpen();
  return recordCount_;
}

int32_t PagedRecordset::AbsolutePosition() const {
  CheckOpen();
  return HasCurrent() ? static_cast<int32_t>(position_ + 1) : 0;
}

int32_t PagedRecordset::FieldCount() const {
  CheckOpen();
  return static_cast<int32_t>(fields_.size());
}

const ado::Field& PagedRecordset::FieldAt(int32_t index) const {
  CheckOpen();
  if (index < 0 || index >= static_cast<int32_t>(fields_.size())) RaiseItemNotFound();
  return fields_[static_cast<size_t>(index)];
}

int32_t PagedRecordset::FieldIndex(const std::string& name) const {
  auto found = fieldIndex_.find(automation::ToUpperAscii(name));
  return found == fieldIndex_.end() ? -1 : found->second;
}

const automation::Variant& PagedRecordset::Value(const std::string& field) const {
  CheckOpen();
  int32_t index = FieldIndex(field);
  if (index < 0) RaiseItemNotFound();
  return Value(index);
}

const automation::Variant& PagedRecordset::Value(int32_t index) const {
  CheckOpen();
  if (index < 0 || index >= static_cast<int32_t>(fields_.size())) RaiseItemNotFound();
  if (!HasCurrent()) RaiseNoCurrentRecord();
  return window_[static_cast<size_t>(position_ - windowBase_)][static_cast<size_t>(index)];
}

ado::RecordsetPtr PagedRecordset::NextRecordset() {
  CheckOpen();
  return nullptr;
}

void PagedRecordset::CheckOpen() const {
  if (!open_) {
    throw automation::Error(ado::kObjectClosed, ado::kAdoSource, "Operation is not allowed when the object is closed.");
  }
}

bool PagedRecordset::HasCurrent() const {
  return position_ >= windowBase_ && position_ < windowBase_ + static_cast<int64_t>(window_.size());
}

}  // namespace family
