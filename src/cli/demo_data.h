// Generated data for a demo source (PSI) database.
//
// CreateDemoSource makes the database sDatabase in the engine server sServer, runs
// schema/source.sql on it and fills every exported table with realistic, reproducible rows
// (the same scale always gives the same data):
//   - currencies, accounts in a dotted level hierarchy (1002, 1002.01, ...), voucher groups,
//     settlement methods, measure units (one of them deleted). Currencies, accounts and
//     settlement methods are offered on every import, so a deleted one would add a recycle row
//     each time; the demo has none;
//   - suppliers, materials, customers, employees and departments in level hierarchies, with names
//     that hold apostrophes (North Mill's Stores, Mary O'Hara, ...);
//   - balanced vouchers whose entries refer to accounts, settlement methods and items, purchase
//     and sales invoices with several lines, purchase and sales orders.
// Scale N (1 to 1000) multiplies the number of items and documents. Source ids of the item kinds
// lie in separate ranges (suppliers 1000+, materials 2000+, customers 3000+, employees 4000+,
// departments 5000+), so a voucher entry's item id names one item whatever its class, and their
// numbers do not overlap between kinds (suppliers 21.., materials 31.., customers 41..,
// employees 5001.., departments 61..): the item parent fix-up matches numbers across all
// classes, so overlapping hierarchies would give it several candidate parents. Sales orders are
// numbered from 5001: purchase and sales orders share one key in the GL's contract table.
// Fails (engine error 1801) when the database exists.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace glimport {

// The largest scale of generated source data: a few minutes of import on a small machine.
inline constexpr int32_t kMaxDemoScale = 10000;

struct DemoSourceSummary {
  std::map<std::string, int32_t> rows;  // table -> rows inserted
};

DemoSourceSummary CreateDemoSource(const std::string& sServer, const std::string& sDatabase,
                                   int32_t lScale);

// Makes the database with the tables of schema/source.sql and no rows; returns its ADO
// connection string. Fails (engine error 1801) when the database exists.
std::string CreateSourceSchema(const std::string& sServer, const std::string& sDatabase);

// Runs a T-SQL script (batches separated by lines holding only GO) on the connection string.
void RunSqlScript(const std::string& sConnectString, const std::string& sScript);

}  // namespace glimport
