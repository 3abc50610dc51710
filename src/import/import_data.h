// ImportData: the creatable class of the component (ProgID "OPVGLImport.ImportData").
//
// It brings the data of the purchase–sale–inventory system (the import source) into the
// ledger database. Every operation takes the caller's property string (sDsn, see
// context/parse.h) and begins by building a new CParse and CDataSource from it (InitContext);
// nothing survives between calls except NativeImportDone and the per-thread message loader.
//
// Operations (dispatch ids of the late-bound interface in brackets):
//   HasConnect [0x60030002] whether an import source is configured, and its server and
//                           database. Votes complete first. False for an Oracle ledger.
//   SetConnect [0x60030003] stores the import source after proving that it opens (empty names
//                           clear it) and marks the imported item classes. Administrators only.
//                           Votes abort first, complete at its normal end. Returns True.
//   Import     [0x60030004] one incremental import of one data type. Votes abort first and
//                           complete at its normal end; an error re-raises with number, source
//                           and description unchanged while the abort vote stands.
// Failures are raised as automation::Error, never reported through the Boolean result.
//
// The object runs inside the COM+ host (it is a ServicedComponent): the votes go to the
// object's own context, and the security service is created through it. Used by one thread at a time; Import may be
// entered again on the same object (the on-demand import of GetNativeID).
//
// The import connection string stored in the profile ("GL"/"ImportConnectString") holds no
// password: the login and password are settings (GLIMPORT_SOURCE_LOGIN, GLIMPORT_SOURCE_PASSWORD,
// see import/source_login.h) added by GetImportConnectString when the string is used.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/data_source.h"
#include "context/parse.h"
#include "interfaces/ado.h"
#include "interfaces/complus.h"
#include "interfaces/data_export.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "writers/record_loop.h"

namespace opvgl {

inline constexpr const char* kImportDataProgId = "OPVGLImport.ImportData";
inline constexpr int32_t kDispIdHasConnect = 0x60030002;
inline constexpr int32_t kDispIdSetConnect = 0x60030003;
inline constexpr int32_t kDispIdImport = 0x60030004;

class ImportData : public complus::ServicedComponent, public RunOwner {
 public:
  ImportData();
  ~ImportData() override;
  ImportData(const ImportData&) = delete;
  ImportData& operator=(const ImportData&) = delete;

  // ---- Public operations ---------------------------------------------------------------
  // sServerName / sDataBaseName are the optional in/out arguments: nullptr (or a Missing
  // variant) when not passed; they are written only when the result is True.
  bool HasConnect(const std::string& sDsn, automation::Variant* sServerName = nullptr,
                  automation::Variant* sDataBaseName = nullptr);
  bool SetConnect(const std::string& sDsn, const std::string& sServerName,
                  const std::string& sDataBaseName);
  bool Import(const std::string& sDsn, int32_t iDataType);

  // ---- Late-bound surface ----------------------------------------------------------------
  // Members by name (letter case ignored) or by dispatch id, with Variant arguments in
  // declaration order; HasConnect writes its by-reference arguments back into args.
  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
  automation::Variant InvokeById(int32_t dispId, std::vector<automation::Variant>& args) override;
  int32_t GetIdOfName(const std::string& name) const override;

  // ---- Fields shared by the import run and the writers -----------------------------------
  int32_t CurYear = 0;
  int32_t CurPeriod = 0;
  // The export component of the current run.
  q9iexp::DataExportPtr Exporter;
  std::shared_ptr<CParse> Parse;
  std::shared_ptr<CDataSource> DataSource;
  // Set once GetNativeID has started an on-demand import; never reset for the object's life.
  bool NativeImportDone = false;

  // ---- Routines of the class used by the import run and the writers ----------------------
  // Builds Parse and DataSource from sDsn (replacing the previous ones) and publishes sDsn as
  // the call's properties in the object context, for the services the call creates. Raises
  // what ParseString raises; &H80044044 "ParseString" if it ever reports failure.
  void InitContext(const std::string& sDsn);
  // The import connection string as used to open the source: "" when none is configured
  // (missing row or null value); otherwise the stored string with the source login and
  // password (settings) put in.
  std::string GetImportConnectString();
  // Profile store on DataSource (services/system_profile.h).
  automation::Variant GetSystemProfile(const std::string& sKey, const std::string& sCategory,
                                       const std::optional<automation::Variant>& vDefault = {});
  automation::Variant GetRPSystemProfile(const std::string& sKey, const std::string& sCategory,
                                         const std::optional<automation::Variant>& vDefault = {});
  void SaveSystemProfile(const std::string& sKey, const std::string& sValue,
                         const std::string& sCategory);
  // TranslateText(sText, Parse->LanguageID()).
  std::string LoadMessage(const std::string& sText) const override;
  // True when the caller (as the security service identifies it) is an administrator.
  bool IsAdminCaller();

  // ---- Routines of the import run (import_run.cpp and beside it) -------------------------
  // The caller's right to import iDataType; raises &H80044010 on refusal.
  void CheckImportRight(int32_t iDataType);
  // The watermark of iDataType ("0x0" for the data types without a key).
  std::string GetWatermark(int32_t iDataType);
  void SaveWatermark(const std::string& sWatermark, int32_t iDataType) override;
  // The GL item id (t_Item.FItemID) of a source id, found by FExternID and, for a non-zero data
  // type, the data type's item class (ItemClassOfDataType). On the first miss in the life of the
  // object it imports the missing data type (for data type 0 the six base data types 4, 51, 53,
  // 54, 55, 56 in this order) with nested Import calls on this object and looks again; any
  // later miss, and a miss after that import, raises &H80044047,
  // "OPVGLImport.ImportData.GetNativeID", "FExternID = <id>: FItemClassID = <class>". Errors
  // of the nested imports pass through unchanged.
  int32_t GetNativeID(int32_t iDataType, int32_t lExternID,
                      const ado::ConnectionPtr& pConnection) override;

 private:
  // True when Exporter holds the export component of a run that failed: the next run does not
  // take it for an outer run's and releases it when it succeeds.
  bool bExporterOfFailedRun_ = false;
};

// Registers the class under kImportDataProgId with the process's ProgID registry.
void RegisterImportData();

}  // namespace opvgl
