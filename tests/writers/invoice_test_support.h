// Ledger reference data for the document writer tests: currencies and the base items that
// invoices and contracts name, so that every GetNativeID call finds its item; and the joining
// of documents' rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import_fixture.h"

namespace doctest {

// Source ids of the base items, and the GL ids they map to.
struct BaseItems {
  int32_t supplier = 0;   // source 5, class 47
  int32_t material = 0;   // source 11, class 48
  int32_t employee = 0;   // source 21, class 3
  int32_t department = 0; // source 31, class 2
  int32_t customer = 0;   // source 41, class 1
};

inline BaseItems AddBaseItems(const testsupport::ImportFixture& db) {
  db.ExecGL("Insert Into t_Currency (FCurrencyID, FNumber, FName, FExchangeRate) "
            "Values (2, 'USD', 'Dollar', 7.5)");
  const struct { int32_t lClass, lExtern; } items[] = {{47, 5}, {48, 11}, {3, 21}, {2, 31}, {1, 41}};
  for (const auto& item : items) {
    db.ExecGL("Insert Into t_Item (FItemClassID, FExternID, FNumber, FName) Values (" +
              std::to_string(item.lClass) + ", " + std::to_string(item.lExtern) + ", 'N" +
              std::to_string(item.lExtern) + "', 'Item')");
  }
  auto id = [&](int32_t lClass) {
    return db.ScalarGL("Select FItemID From t_Item Where FItemClassID = " + std::to_string(lClass))
        .ToLong();
  };
  return {id(47), id(48), id(3), id(2), id(1)};
}

// The rows of several documents, in order.
inline testsupport::Rows Concat(std::vector<testsupport::Rows> parts) {
  testsupport::Rows all;
  for (testsupport::Rows& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace doctest
