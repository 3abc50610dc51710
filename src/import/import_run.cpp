// Import: the incremental import of one data type, with the access check, the fiscal year and
// period of the data type, the watermark store and the export call around the record loop.
//
// Outcome: Import votes abort first and complete at its normal end. Its error path votes abort
// again before it re-raises, because a nested Import (started by GetNativeID on this same
// object and context) votes complete at its own end: without the second abort vote a run that
// fails after an on-demand import would commit its partial work.
//
// Export component: each run creates its own and hands it to the record loop, which keeps it
// for the whole run. At the end of a successful run the field Exporter gets back what it held
// before the run, so a nested import leaves the outer run's exporter in place (and a top-level
// run releases its own). A failed run leaves its exporter in the field, marked, so that the
// next run does not take it for an outer run's: the next successful run releases it.
#include "common/data_types.h"
#include "import/import_data.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/messages.h"
#include "services/security.h"
#include "writers/record_loop.h"

namespace opvgl {
namespace {

constexpr const char* kImportSource = "OPVGLImport.ImportData.Import";
constexpr const char* kCheckRightSource = "OPVGLImport.ImportData.CheckImportRight";
constexpr int32_t kImportAccessMask = 0x7F0000;
constexpr const char* kImportRightProcedure = "OPVGL.AccountUpdate.Update";

}  // namespace

bool ImportData::Import(const std::string& sDsn, int32_t iDataType) {
  complus::ObjectContext& context = GetObjectContext();
  try {
    context.SetAbort();
    InitContext(sDsn);
    std::string sImportConnectString = GetImportConnectString();
    if (!sImportConnectString.empty()) {
      CheckImportRight(iDataType);

      if (iDataType == kPurchaseInvoice || iDataType == kPurchaseContract) {
        CurYear = GetRPSystemProfile("FAPCurYear", "ARP").ToLong();
        CurPeriod = GetRPSystemProfile("FAPCurPeriod", "ARP").ToLong();
      } else if (iDataType == kSalesInvoice || iDataType == kSalesContract) {
        CurYear = GetRPSystemProfile("FARCurYear", "ARP").ToLong();
        CurPeriod = GetRPSystemProfile("FARCurPeriod", "ARP").ToLong();
      } else {
        CurYear = GetSystemProfile("CurrentYear", "GL").ToLong();
        CurPeriod = GetSystemProfile("CurrentPeriod", "GL").ToLong();
      }
      if (CurYear <= 0 || CurPeriod <= 0) {
        automation::Raise(kErrInvalidData, kImportSource, LoadMessage("年期数据有误."));
      }

      // What the field holds belongs to an outer run in progress, unless a failed run left it.
      q9iexp::DataExportPtr previousExporter = bExporterOfFailedRun_ ? nullptr : Exporter;
      bExporterOfFailedRun_ = false;
      Exporter = automation::CreateObject<q9iexp::DataExport>(q9iexp::kDataExportProgId);
      q9iexp::DataExportPtr runExporter = Exporter;
      const std::string sWatermark = GetWatermark(iDataType);
      int32_t lDataType = iDataType;
      ado::RecordsetPtr rsRows =
          runExporter->GetData(sImportConnectString, lDataType, sWatermark, CurYear, CurPeriod);
      if (rsRows != nullptr && rsRows->State() == ado::adStateOpen && !rsRows->Eof()) {
        UpdateData(*this, *DataSource,
                   RunInput{lDataType, CurYear, CurPeriod, sImportConnectString, runExporter,
                            rsRows});
      }
      Exporter = previousExporter;
    }
    context.SetComplete();
    return true;
  } catch (const automation::Error& e) {
    context.SetAbort();
    bExporterOfFailedRun_ = true;
    throw automation::Error(e.Number(), e.Source(), e.Description());
  } catch (...) {
    context.SetAbort();
    bExporterOfFailedRun_ = true;
    throw;
  }
}

void ImportData::CheckImportRight(int32_t iDataType) {
  const DataTypeInfo* info = FindDataType(iDataType);
  if (info == nullptr) return;
  const bool bGranted = CheckObjectAccess(GetObjectContext(), *DataSource, info->lObjectType, 0,
                                          kImportAccessMask, kImportRightProcedure);
  // The service raises to refuse; a False answer without an error is a refusal as well.
  if (!bGranted) {
    automation::Raise(kErrNoRight, kCheckRightSource, LoadMessage("没有引入此类数据的权限。"));
  }
}

std::string ImportData::GetWatermark(int32_t iDataType) {
  if (iDataType >= kCurrency && iDataType <= kSettleType) return "0x0";
  const std::string sKey = WatermarkKey(iDataType);
  if (sKey.empty()) return "";
  return GetSystemProfile(sKey, "GL").ToString();
}

void ImportData::SaveWatermark(const std::string& sWatermark, int32_t iDataType) {
  const std::string sKey = WatermarkKey(iDataType);
  if (!sKey.empty()) SaveSystemProfile(sKey, sWatermark, "GL");
}

}  // namespace opvgl
