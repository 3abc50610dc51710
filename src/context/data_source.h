// CDataSource: the ledger database of the current call.
//
// Built on the call's CParse (ParseObject, set once right after creation). Every read of
// Connection() opens a new ADO connection with the property string's "ConnectString", sets its
// isolation level (READ COMMITTED, or READ UNCOMMITTED once SetDirtyRead(true) was called),
// client-side cursors and no command time-out, and hands it to the caller; nothing is cached.
// A connection string that cannot be opened, or an isolation statement that fails, raises the
// ADO error.
//
// The DBMS capability catalog (catalog.cpp) answers what the provider reports about the DBMS
// (functions, LIKE escapes, multiple results), which stored procedures the ledger supports
// (t_SupportedProc) and how a logical data type maps onto the DBMS's types (t_DataTypeInfo).
// Both catalogs are loaded once per process and per "DBMS Name" and "DBMS Version" of the
// property string, into groups of the shared property manager named <name><version>DataSource
// and <name><version>DataTypeInfo (LockSetGet, process lifetime); a changed table or provider
// is seen only after a restart. Their dictionaries are "OPVCommon.KeyedDictionary" objects,
// created by ProgID (the utility objects register it; unregistered, a load fails with 429).
// Thread-safe: the catalogs may be read from several threads at once; a
// reader of the type catalog waits until a load in progress is complete.
#pragma once

#include <memory>
#include <string>

#include "context/parse.h"
#include "interfaces/ado.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvgl {

class CDataSource {
 public:
  CDataSource() = default;

  const std::shared_ptr<CParse>& ParseObject() const { return parse_; }
  void SetParseObject(std::shared_ptr<CParse> pParse) { parse_ = std::move(pParse); }

  // Write-only in the component's contract; read by each later Connection().
  void SetDirtyRead(bool NewVal) { dirty_read_ = NewVal; }

  // ParseObject().ConStr() and ConDBMSName(); "" without a parse object. Never raise.
  std::string ConnectString() const;
  std::string DBMSName() const;
  // True only when DBMSName() is exactly "Oracle" (letter case significant).
  bool IsOracle() const { return DBMSName() == "Oracle"; }

  // A newly opened, configured connection owned by the caller.
  ado::ConnectionPtr Connection() const;

  // ---- Capability catalog ---------------------------------------------------------------
  // Read from the catalog, loading it first when needed; a catalog that cannot be loaded
  // reads as empty (False, 0, ""), and the next read tries to load again.
  // True only when the provider's "Like Escape Clause" is exactly "Y".
  bool LikeEscapeClause() const;
  // True when the provider's "Multiple Results" is not zero.
  bool MultipleResults() const;
  // The provider's "Integrity Enhancement Facility".
  bool IEF() const;
  // The provider's function bit masks ("Numeric Functions", "String Functions",
  // "System Functions", "Time/Date Functions"); 0 when the provider gives none.
  int32_t NumericFunctions() const;
  int32_t StringFunctions() const;
  int32_t SystemFunctions() const;
  int32_t DateTimeFunctions() const;
  // The provider's "DBMS Version".
  std::string DBMSVersion() const;
  // Whether t_SupportedProc lists ProcName (compared without regard to letter case). Unlike
  // the members above, raises the error of a load that fails (connection or query).
  bool ProcSupported(const std::string& ProcName) const;

  // ---- Type catalog -----------------------------------------------------------------------
  // The type is the FDataType of a t_DataTypeInfo row. A type without a row raises
  // &H8002000B (source "SharedPropertyGroupManager"); load and conversion errors pass through.
  // FBindType of the type.
  int32_t GetBindType(int32_t DataType) const;
  // FActualType of the type, or 0 (nothing changed) when FMaxPrecision is below Precision.
  // Clamps nScale into [FMinScale, FMaxScale] (each bound only when not null), sets BindType to
  // FBindType and ActualSize to FActualSize, or to Precision when that is null.
  int32_t GetActualType(int32_t DataType, int32_t Precision, int32_t& nScale,
                        int32_t& ActualSize, int32_t& BindType) const;
  // The DBMS's name of the type with its size: "" (nothing changed) when FMaxPrecision is below
  // Precision. Clamps nScale as GetActualType does. Without FMaxPrecision the name is FTypeName
  // and Precision and nScale become 0; otherwise the size "Precision" (",nScale" when FMaxScale
  // is not null) goes into the first "(...)" of FTypeName, or is appended in parentheses when
  // FTypeName has none: "decimal()" with 18 and 2 gives "decimal(18,2)". Sets ActualType,
  // BindType and ActualSize as GetActualType does (ActualSize from the Precision as changed).
  std::string GetTypeName(int32_t DataType, int32_t& Precision, int32_t& nScale,
                          int32_t& ActualType, int32_t& ActualSize, int32_t& BindType) const;

  // ---- Errors of a connection ---------------------------------------------------------------
  // False when cn's Errors collection is empty (nothing else is done). Otherwise asks the
  // family's checker ("RXErrorHandle.CheckADOError", plain creation) IsError of each error in
  // turn until one answers True: that error's number is the result's number and the result is
  // True. The text lists, for every error, "Number:", "Source:", "Description:",
  // "NativeError:" and "SQLState:" lines, each ending in CR LF. When the checker cannot be
  // created the result is True with the number of that failure, and the text starts with its
  // "Number:" and "Description:" lines. With bRaiseError a True result is raised as that
  // number, no source and the text as description.
  bool HasADOError(const ado::ConnectionPtr& cn, bool bRaiseError) const;

 private:
  automation::Variant GetCapability(const std::string& sName, bool bRaise) const;
  bool LoadCapabilities(bool bRaise) const;
  // The t_DataTypeInfo row of the type as a keyed dictionary (column name -> value).
  automation::ObjectPtr GetTypeInfo(int32_t DataType) const;

  std::shared_ptr<CParse> parse_;
  bool dirty_read_ = false;
};

// How the catalog turns the provider's answers into capabilities: "Like Escape Clause" counts
// only as exactly "Y" (letter case significant); "Multiple Results" counts when not zero.
bool LikeEscapeClauseOf(const automation::Variant& vProvider);
bool MultipleResultsOf(const automation::Variant& vProvider);

}  // namespace opvgl
