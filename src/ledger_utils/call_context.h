// What the ledger routines read of a call's data source and of a query's answer.
#pragma once

#include <string>

#include "context/data_source.h"
#include "interfaces/ado.h"

namespace opvgl::ledger {

// The property string of the call; "" without a parse object.
inline std::string PropsStringOf(const CDataSource& oDataSource) {
  return oDataSource.ParseObject() ? oDataSource.ParseObject()->PropsString() : "";
}

// The language of the call ("LANGUAGE" of the property string); "" without a parse object.
inline std::string LanguageOf(const CDataSource& oDataSource) {
  return oDataSource.ParseObject() ? oDataSource.ParseObject()->LanguageID() : "";
}

// Whether a statement's answer is an open recordset positioned on a row.
inline bool HasRow(const ado::RecordsetPtr& pRows) {
  return pRows->State() == ado::adStateOpen && !pRows->Eof();
}

}  // namespace opvgl::ledger
