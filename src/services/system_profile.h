// The system profile store: one text value per category and key in t_SystemProfile (ledger
// settings) and t_RP_SystemProfile (the payables and receivables settings, read only).
//
// Readers take the first row of a parameterised SELECT (category, then key, both adVarChar of
// 30 characters). A missing row gives vDefault when given, else the empty text; a row whose
// FValue is null gives Null (not the default). Database errors are raised unchanged.
// Note the argument order: key first, then category.
//
// SaveSystemProfile updates an existing row only (value adVarChar 255, category and key 30);
// a missing row changes nothing and raises nothing. Rows are never inserted or deleted.
#pragma once

#include <optional>
#include <string>

#include "context/data_source.h"
#include "interfaces/ado.h"
#include "platform/automation/variant.h"

namespace opvgl {

// Reads on a new connection of oDataSource (command time-out 0).
automation::Variant GetSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                                     const std::string& sCategory,
                                     const std::optional<automation::Variant>& vDefault = {});
// Reads on an open connection of the caller (command time-out 0).
automation::Variant GetSystemProfile(const ado::ConnectionPtr& pConnection,
                                     const std::string& sKey, const std::string& sCategory,
                                     const std::optional<automation::Variant>& vDefault = {});

// Reads t_RP_SystemProfile on a new connection (command time-out left at the default).
automation::Variant GetRPSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                                       const std::string& sCategory,
                                       const std::optional<automation::Variant>& vDefault = {});

// Reads a t_SystemProfile row of level '8' on a new connection (command time-out 0).
automation::Variant GetSystemProfileLevel8(const CDataSource& oDataSource,
                                           const std::string& sKey, const std::string& sCategory,
                                           const std::optional<automation::Variant>& vDefault = {});

// Updates the value of an existing row on a new connection.
void SaveSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                       const std::string& sValue, const std::string& sCategory);

}  // namespace opvgl
