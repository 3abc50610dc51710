#include "family/exporter/data_export.h"

#include <atomic>
#include <cctype>

#include "family/exporter/source_reader.h"
#include "family/exporter/source_tables.h"
#include "family/exporter/voucher_link.h"
#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace family {
namespace {

constexpr const char* kSource = "Q9IExp.DataExport";
std::atomic<int64_t> tHeldBack{0};

}  // namespace

uint64_t ParseWatermark(const std::string& sTimeStamp) {
  if (sTimeStamp.empty()) return 0;
  const bool bPrefixed = sTimeStamp.size() > 2 && sTimeStamp[0] == '0' &&
                         (sTimeStamp[1] == 'x' || sTimeStamp[1] == 'X');
  if (!bPrefixed || sTimeStamp.size() > 18) {
    automation::Raise(automation::kInvalidProcedureCall, kSource,
                      "Invalid watermark: " + sTimeStamp);
  }
  uint64_t lValue = 0;
  for (size_t i = 2; i < sTimeStamp.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(sTimeStamp[i])));
    int iDigit = -1;
    if (c >= '0' && c <= '9') iDigit = c - '0';
    if (c >= 'A' && c <= 'F') iDigit = c - 'A' + 10;
    if (iDigit < 0) {
      automation::Raise(automation::kInvalidProcedureCall, kSource,
                        "Invalid watermark: " + sTimeStamp);
    }
    lValue = (lValue << 4) | static_cast<uint64_t>(iDigit);
  }
  return lValue;
}

DataExportStandIn::~DataExportStandIn() {
  if (connection_ == nullptr || connection_->State() != ado::adStateOpen) return;
  try {
    complus::SuppressTransaction outside;
    connection_->Close();
  } catch (...) {
    // Closing an idle connection does not fail in practice; a destructor must not throw.
  }
}

const ado::ConnectionPtr& DataExportStandIn::Source(const std::string& sConnectString) {
  if (connection_ != nullptr && connection_->State() == ado::adStateOpen &&
      connectString_ == sConnectString) {
    return connection_;
  }
  if (connection_ != nullptr && connection_->State() == ado::adStateOpen) connection_->Close();
  connection_ = nullptr;
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  connection_ = std::move(pConnection);
  connectString_ = sConnectString;
  return connection_;
}

ado::RecordsetPtr DataExportStandIn::GetData(std::string& sConnectString, int32_t& lDataType,
                                             const std::string& sTimeStamp, int32_t& /*lYear*/,
                                             int32_t& /*lPeriod*/) {
  const uint64_t lWatermark = ParseWatermark(sTimeStamp);
  const SourceTable* table = FindSourceTable(lDataType);
  if (table == nullptr) return nullptr;

  complus::SuppressTransaction outside;
  const ado::ConnectionPtr& pConnection = Source(sConnectString);
  return table->sLines == nullptr ? ReadBaseData(pConnection, *table, lWatermark)
                                  : ReadDocuments(pConnection, *table, lWatermark);
}

bool DataExportStandIn::ReturnID(std::string& sConnectString, const automation::Variant& vInterID,
                                 const automation::Variant& /*vNumber*/,
                                 const automation::Variant& vGLInterID,
                                 const automation::Variant& vGLNumber) {
  const int32_t lInterID = vInterID.ToLong();
  const int32_t lGLInterID = vGLInterID.ToLong();
  const int32_t lGLNumber = vGLNumber.ToLong();
  complus::SuppressTransaction outside;
  if (holdBack_) {
    ++tHeldBack;
    return SourceVoucherExists(Source(sConnectString), lInterID);
  }
  return StoreVoucherLink(Source(sConnectString), lInterID, lGLInterID, lGLNumber);
}

int64_t HeldBackReturnIDs() { return tHeldBack; }

void RegisterDataExport() {
  automation::RegisterClass<DataExportStandIn>(q9iexp::kDataExportProgId);
}

}  // namespace family
