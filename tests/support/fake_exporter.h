// A stand-in for the export component that tests control: registered under
// "Q9IExp.DataExport" for its lifetime (every creation returns the same object).
//
// GetData records each call (data type, watermark, year, period) and then, in this order:
// raises the error set with FailWith; answers with the recordset set for the data type with
// Serve (a copy, positioned on its first row); otherwise asks the real stand-in, which reads the
// fixture's source database. A hook (OnGetData) runs before the answer, to act inside the run.
// ReturnID is passed to the real stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "family/exporter/data_export.h"
#include "import_fixture.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace testsupport {

struct GetDataCall {
  int32_t lDataType;
  std::string sWatermark;
  int32_t lYear;
  int32_t lPeriod;
};

class FakeExporter : public family::DataExportStandIn {
 public:
  ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                            const std::string& sTimeStamp, int32_t& lYear,
                            int32_t& lPeriod) override {
    calls.push_back({lDataType, sTimeStamp, lYear, lPeriod});
    if (onGetData) onGetData(lDataType);
    if (failure) throw *failure;
    auto served = serve.find(lDataType);
    if (served != serve.end()) {
      return MakeRows(served->second.first, served->second.second);
    }
    return family::DataExportStandIn::GetData(sConnectString, lDataType, sTimeStamp, lYear,
                                              lPeriod);
  }

  void Serve(int32_t lDataType, std::vector<std::string> fields, Rows rows) {
    serve[lDataType] = {std::move(fields), std::move(rows)};
  }
  void FailWith(automation::Error error) { failure = std::move(error); }

  std::vector<int32_t> DataTypesAsked() const {
    std::vector<int32_t> codes;
    for (const GetDataCall& call : calls) codes.push_back(call.lDataType);
    return codes;
  }

  std::vector<GetDataCall> calls;
  std::function<void(int32_t)> onGetData;
  std::optional<automation::Error> failure;
  std::map<int32_t, std::pair<std::vector<std::string>, Rows>> serve;
  int32_t created = 0;  // times the ProgID was created
};

// Registers a FakeExporter under the ProgID while alive.
class ScopedFakeExporter {
 public:
  ScopedFakeExporter()
      : exporter_(std::make_shared<FakeExporter>()),
        registration_(q9iexp::kDataExportProgId, [e = exporter_] {
          ++e->created;
          return automation::ObjectPtr(e);
        }) {}
  FakeExporter* operator->() const { return exporter_.get(); }
  const std::shared_ptr<FakeExporter>& get() const { return exporter_; }

 private:
  std::shared_ptr<FakeExporter> exporter_;
  automation::ScopedRegistration registration_;
};

}  // namespace testsupport
