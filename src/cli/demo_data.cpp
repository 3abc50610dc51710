// Generated data for a demo source database (see demo_data.h).
#include "cli/demo_data.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cli/databases.h"
#include "cli/options.h"
#include "cli/setup.h"
#include "interfaces/ado.h"
#include "platform/automation/error.h"

namespace glimport {
namespace {

// A text literal: the text between apostrophes, each apostrophe doubled.
std::string Lit(const std::string& sText) {
  std::string s = "'";
  for (char c : sText) {
    s += c;
    if (c == '\'') s += '\'';
  }
  return s + "'";
}
std::string NLit(const std::string& sText) { return "N" + Lit(sText); }
std::string Num(int64_t lValue) { return std::to_string(lValue); }
// An amount held in cents, as a decimal literal.
std::string Money(int64_t lCents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", lCents < 0 ? "-" : "",
                static_cast<long long>((lCents < 0 ? -lCents : lCents) / 100),
                static_cast<long long>((lCents < 0 ? -lCents : lCents) % 100));
  return buffer;
}
std::string Date(int32_t lDay) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "'2026-01-%02d'", 1 + (lDay % 28));
  return buffer;
}
std::string Seq(const std::string& sPrefix, int32_t lNumber, int iWidth = 3) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*d", iWidth, lNumber);
  return sPrefix + buffer;
}

// A small reproducible random source.
class Random {
 public:
  explicit Random(uint32_t lSeed) : state_(lSeed) {}
  int32_t Next(int32_t lBound) {  // 0 .. lBound-1
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(lBound));
  }

 private:
  uint32_t state_;
};

// Collects the rows of one table and writes them in multi-row INSERT statements.
class TableWriter {
 public:
  TableWriter(ado::ConnectionPtr pConnection, std::string sTable, std::string sColumns,
              DemoSourceSummary& summary)
      : connection_(std::move(pConnection)), table_(std::move(sTable)),
        columns_(std::move(sColumns)), summary_(summary) {}
  ~TableWriter() = default;

  void Add(const std::vector<std::string>& values) {
    std::string sRow = "(";
    for (size_t i = 0; i < values.size(); ++i) sRow += (i ? ", " : "") + values[i];
    rows_.push_back(sRow + ")");
    if (rows_.size() >= 200) Flush();
  }
  void Flush() {
    if (rows_.empty()) return;
    std::string sSql = "INSERT INTO " + table_ + " (" + columns_ + ") VALUES ";
    for (size_t i = 0; i < rows_.size(); ++i) sSql += (i ? ",\n" : "") + rows_[i];
    connection_->Execute(sSql);
    summary_.rows[table_] += static_cast<int32_t>(rows_.size());
    rows_.clear();
  }

 private:
  ado::ConnectionPtr connection_;
  std::string table_;
  std::string columns_;
  DemoSourceSummary& summary_;
  std::vector<std::string> rows_;
};

struct Item {
  int32_t lID;
  std::string sNumber;
};

const char* const kSupplierNames[] = {
    "North Mill's Stores", "O'Neill Steel Works", "Baker's Timber Yard", "Eastern Copper Co.",
    "Riverside Plastics", "Summit Fasteners", "Grant & Hale Logistics", "Harbour Paper Mill",
    "D'Souza Imports", "Kingfisher Chemicals"};
const char* const kCustomerNames[] = {
    "St. John's Hardware", "Harbour View Traders", "D'Arcy & Sons", "Greenfield Garden Centre",
    "Maple Leaf Supplies", "O'Brien Building Merchants", "Lakeside Furniture", "Pioneer Tools"};
const struct {
  const char* sName;
  int iSex;
} kEmployees[] = {{"Mary O'Hara", 0},     {"Li Wei", 1},        {"James O'Connor", 1},
                  {"Zhang Min", 0},       {"Anna Kowalski", 0}, {"Tom Baker", 1},
                  {"Chen Jie", 1},        {"Sarah D'Angelo", 0}};
const struct {
  const char* sGroup;
  const char* sItems[4];
} kMaterialGroups[] = {
    {"31.01", {"Steel bar 12mm", "Copper wire 2.5mm", "Aluminium sheet 1mm", "Brass fitting 15mm"}},
    {"31.02", {"PVC pipe 40mm", "Nylon washer M8", "Acrylic panel 3mm", "Rubber seal 20mm"}},
    {"32", {"Carton 40x30x20", "Pallet wrap 500mm", "Bubble wrap roll", "Kraft paper 80g"}},
    {"33", {"Garden bench", "Tool cabinet", "Workshop stool", "Children's tricycle"}}};

}  // namespace

void RunSqlScript(const std::string& sConnectString, const std::string& sScript) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = 0;
  pConnection->Open(sConnectString);
  ado::ExecuteScript(pConnection, sScript);
  pConnection->Close();
}

std::string CreateSourceSchema(const std::string& sServer, const std::string& sDatabase) {
  std::ifstream schema(DataDirectory() + "/schema/source.sql", std::ios::binary);
  if (!schema) throw std::runtime_error("cannot read schema/source.sql");
  std::ostringstream script;
  script << schema.rdbuf();

  CreateDatabase(sServer, sDatabase);
  const std::string sConnect = EngineConnectString(sServer, sDatabase);
  RunSqlScript(sConnect, script.str());
  return sConnect;
}

DemoSourceSummary CreateDemoSource(const std::string& sServer, const std::string& sDatabase,
                                   int32_t lScale) {
  if (lScale < 1 || lScale > kMaxDemoScale) {
    throw std::invalid_argument("scale must lie between 1 and " + std::to_string(kMaxDemoScale));
  }
  const std::string sConnect = CreateSourceSchema(sServer, sDatabase);

  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->CommandTimeout = 0;
  pConnection->Open(sConnect);
  DemoSourceSummary summary;
  Random random(20260101u + static_cast<uint32_t>(lScale));

  // Currencies, voucher groups, settlement methods, measure units.
  {
    TableWriter t(pConnection, "ps_Currency",
                  "FCurrencyID, FNumber, FName, FOperator, FExchangeRate, FDeleted", summary);
    t.Add({"1", Lit("RMB"), Lit("Renminbi"), Lit("*"), "1", "0"});
    t.Add({"2", Lit("USD"), Lit("US Dollar"), Lit("*"), "7.1", "0"});
    t.Add({"3", Lit("EUR"), Lit("Euro"), Lit("*"), "7.8", "0"});
    t.Add({"4", Lit("HKD"), Lit("Hong Kong Dollar"), Lit("*"), "0.91", "0"});
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_VoucherGroup",
                  "FGroupID, FName, FDRange, FCRange, FDCRange, FNDRange, FNCRange, FNDCRange, "
                  "FGroupType",
                  summary);
    t.Add({"1", NLit("General"), "''", "''", "''", "''", "''", "''", "0"});
    t.Add({"2", NLit("Receipt"), Lit("1001,1002"), "''", "''", "''", "''", "''", "1"});
    t.Add({"3", NLit("Payment"), "''", Lit("1001,1002"), "''", "''", "''", "''", "2"});
    t.Add({"4", NLit("Transfer"), "''", "''", "''", Lit("1001,1002"), Lit("1001,1002"), "''", "3"});
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_SettleType", "FItemID, FID, FName, FDeleted", summary);
    t.Add({"1", "1", Lit("Cash"), "0"});
    t.Add({"2", "2", Lit("Cheque"), "0"});
    t.Add({"3", "3", Lit("Wire transfer"), "0"});
    t.Add({"4", "4", Lit("Bank draft"), "0"});
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_MeasureUnit", "FItemID, FNumber, FName, FDeleted", summary);
    const char* const units[][2] = {{"PCS", "Piece"}, {"KG", "Kilogram"}, {"M", "Metre"},
                                    {"BOX", "Box"},   {"SET", "Set"},     {"L", "Litre"}};
    for (int i = 0; i < 6; ++i) t.Add({Num(i + 1), Lit(units[i][0]), Lit(units[i][1]), "0"});
    t.Add({"7", Lit("DOZ"), Lit("Dozen"), "1"});
    t.Flush();
  }

  // Accounts: a dotted hierarchy; ids by order.
  std::map<std::string, int32_t> account;
  {
    TableWriter t(pConnection, "ps_Account",
                  "FAccountID, FNumber, FName, FLevel, FParent, FGroup, FDetail, FDC, "
                  "FHelperCode, FCurrencyID, FDeleted",
                  summary);
    struct A { std::string sNumber, sName; int iGroup, iDC, iCurrency; bool bDetail; };
    std::vector<A> accounts = {
        {"1001", "Cash on hand", 1, 1, 1, true},
        {"1002", "Bank deposits", 1, 1, 1, false},
        {"1002.01", "Bank of the North's current account", 1, 1, 1, true},
        {"1002.02", "Harbour Bank USD account", 1, 1, 2, true},
        {"1122", "Accounts receivable", 1, 1, 1, false},
        {"1122.01", "Trade receivables", 1, 1, 1, true},
        {"1403", "Raw materials", 1, 1, 1, true},
        {"2202", "Accounts payable", 2, -1, 1, false},
        {"2202.01", "Trade payables", 2, -1, 1, true},
        {"2221", "Taxes payable", 2, -1, 1, false},
        {"2221.01", "VAT payable", 2, -1, 1, false},
        {"2221.01.01", "Input VAT", 2, -1, 1, true},
        {"2221.01.02", "Output VAT", 2, -1, 1, true},
        {"5001", "Production costs", 5, 1, 1, true},
        {"6001", "Revenue from main operations", 6, -1, 1, true},
        {"6401", "Cost of main operations", 6, 1, 1, true},
        {"6602", "Administrative expenses", 6, 1, 1, false},
        {"6602.01", "Salaries", 6, 1, 1, true},
        {"6602.02", "Travel", 6, 1, 1, true},
    };
    for (int32_t i = 3; i <= 2 + 2 * lScale && i < 100; ++i) {
      accounts.push_back({Seq("6602.", i, 2), "Office costs, site " + Num(i - 2), 6, 1, 1, true});
    }
    int32_t lID = 0;
    for (const A& a : accounts) {
      account[a.sNumber] = ++lID;
      const size_t dot = a.sNumber.rfind('.');
      const int32_t lParent = dot == std::string::npos ? 0 : account[a.sNumber.substr(0, dot)];
      const int32_t lLevel =
          1 + static_cast<int32_t>(std::count(a.sNumber.begin(), a.sNumber.end(), '.'));
      t.Add({Num(lID), Lit(a.sNumber), NLit(a.sName), Num(lLevel), Num(lParent), Num(a.iGroup),
             a.bDetail ? "1" : "0", Num(a.iDC), "NULL", Num(a.iCurrency), "0"});
    }
    t.Flush();
  }

  // Base items.
  std::vector<Item> suppliers, materials, customers, employees, departments;
  {
    TableWriter t(pConnection, "ps_Supplier", "FItemID, FFullNumber, FName, FLevel, FDetail",
                  summary);
    t.Add({"1000", Lit("21"), Lit("Domestic suppliers"), "0", "0"});
    t.Add({"1001", Lit("22"), Lit("Overseas suppliers"), "0", "0"});
    const int32_t n = 6 * lScale;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t lID = 1002 + i;
      const std::string sNumber = Seq(i % 3 == 2 ? "22." : "21.", i + 1);
      std::string sName = kSupplierNames[i % 10];
      if (i >= 10) sName += " (branch " + Num(i / 10 + 1) + ")";
      t.Add({Num(lID), Lit(sNumber), Lit(sName), "1", "1"});
      suppliers.push_back({lID, sNumber});
    }
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_Material",
                  "FItemID, FFullNumber, FName, FLevel, FDetail, FUnitID", summary);
    t.Add({"2000", Lit("31"), Lit("Raw materials"), "0", "0", "NULL"});
    t.Add({"2001", Lit("31.01"), Lit("Metals"), "1", "0", "NULL"});
    t.Add({"2002", Lit("31.02"), Lit("Plastics"), "1", "0", "NULL"});
    t.Add({"2003", Lit("32"), Lit("Packaging"), "0", "0", "NULL"});
    t.Add({"2004", Lit("33"), Lit("Finished goods"), "0", "0", "NULL"});
    const int32_t n = 10 * lScale;
    for (int32_t i = 0; i < n; ++i) {
      const auto& group = kMaterialGroups[i % 4];
      const int32_t lID = 2005 + i;
      const std::string sGroup = group.sGroup;
      const std::string sNumber = sGroup + "." + Seq("", i + 1);
      std::string sName = group.sItems[(i / 4) % 4];
      if (i >= 16) sName += ", grade " + Num(i / 16 + 1);
      const int32_t lLevel =
          1 + static_cast<int32_t>(std::count(sGroup.begin(), sGroup.end(), '.'));
      t.Add({Num(lID), Lit(sNumber), Lit(sName), Num(lLevel), "1", Num(1 + random.Next(6))});
      materials.push_back({lID, sNumber});
    }
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_Customer", "FItemID, FFullNumber, FName, FLevel, FDetail",
                  summary);
    t.Add({"3000", Lit("41"), Lit("Retail customers"), "0", "0"});
    t.Add({"3001", Lit("42"), Lit("Wholesale customers"), "0", "0"});
    const int32_t n = 6 * lScale;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t lID = 3002 + i;
      const std::string sNumber = Seq(i % 2 ? "42." : "41.", i + 1);
      std::string sName = kCustomerNames[i % 8];
      if (i >= 8) sName += " (store " + Num(i / 8 + 1) + ")";
      t.Add({Num(lID), Lit(sNumber), Lit(sName), "1", "1"});
      customers.push_back({lID, sNumber});
    }
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_Employee",
                  "FItemID, FFullNumber, FName, FLevel, FDetail, FSex", summary);
    const int32_t n = 4 * lScale;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t lID = 4000 + i;
      const auto& e = kEmployees[i % 8];
      std::string sName = e.sName;
      if (i >= 8) sName += " " + Num(i / 8 + 1);
      t.Add({Num(lID), Lit(Seq("5", i + 1, 3)), Lit(sName), "0", "1", Num(e.iSex)});
      employees.push_back({lID, Seq("5", i + 1, 3)});
    }
    t.Flush();
  }
  {
    TableWriter t(pConnection, "ps_Department", "FItemID, FFullNumber, FName, FLevel, FDetail",
                  summary);
    const struct { const char* sNumber; const char* sName; bool bDetail; } depts[] = {
        {"61", "Administration", false}, {"61.01", "Finance", true},
        {"61.02", "Human resources", true}, {"62", "Sales", false},
        {"62.01", "Sales North", true},     {"62.02", "Sales South", true},
        {"63", "Purchasing", true},         {"64", "Production", true}};
    int32_t lID = 5000;
    for (const auto& d : depts) {
      const std::string sNumber = d.sNumber;
      const int32_t lLevel =
          static_cast<int32_t>(std::count(sNumber.begin(), sNumber.end(), '.'));
      t.Add({Num(lID), Lit(sNumber), Lit(d.sName), Num(lLevel), d.bDetail ? "1" : "0"});
      if (d.bDetail) departments.push_back({lID, sNumber});
      ++lID;
    }
    t.Flush();
  }

  // Vouchers: balanced entries in five patterns.
  {
    TableWriter head(pConnection, "ps_Voucher",
                     "FInterID, FNumber, FDate, FPeriod, FGroup, FReference, FExplanation, "
                     "FAttachments",
                     summary);
    TableWriter line(pConnection, "ps_VoucherEntry",
                     "FInterID, FEntryID, FExplanation, FAccountID, FCurrencyID, FExchangeRate, "
                     "FDC, FAmount, FAmountFor, FPrice, FSettleTypeID, FTransID, FItemID",
                     summary);
    const int32_t n = 4 * lScale;
    for (int32_t v = 1; v <= n; ++v) {
      const int32_t lPattern = (v - 1) % 5;
      const int64_t lNet = 10000 * (5 + random.Next(200));  // whole amounts in cents
      const int64_t lVat = lNet * 13 / 100;
      const Item& customer = customers[static_cast<size_t>(random.Next(static_cast<int32_t>(customers.size())))];
      const Item& supplier = suppliers[static_cast<size_t>(random.Next(static_cast<int32_t>(suppliers.size())))];
      struct E { std::string sAccount; int iDC; int64_t lAmount; std::string sSettle, sItem, sText; };
      std::vector<E> entries;
      std::string sText;
      int iGroup = 1;
      switch (lPattern) {
        case 0:
          sText = "Sale on credit to customer " + customer.sNumber;
          entries = {{"1122.01", 1, lNet + lVat, "NULL", Num(customer.lID), "Invoice raised"},
                     {"6001", 0, lNet, "NULL", "NULL", "Revenue"},
                     {"2221.01.02", 0, lVat, "NULL", "NULL", "Output VAT"}};
          break;
        case 1:
          sText = "Customer's payment received";
          iGroup = 2;
          entries = {{"1002.01", 1, lNet, "2", "NULL", "Cheque deposited"},
                     {"1122.01", 0, lNet, "NULL", Num(customer.lID), "Settled"}};
          break;
        case 2:
          sText = "Purchase of materials from " + supplier.sNumber;
          entries = {{"1403", 1, lNet, "NULL", "NULL", "Materials received"},
                     {"2221.01.01", 1, lVat, "NULL", "NULL", "Input VAT"},
                     {"2202.01", 0, lNet + lVat, "NULL", Num(supplier.lID), "Supplier's invoice"}};
          break;
        case 3:
          sText = "Payment to supplier";
          iGroup = 3;
          entries = {{"2202.01", 1, lNet, "NULL", Num(supplier.lID), "Paid"},
                     {"1002.01", 0, lNet, "3", "NULL", "Wire transfer"}};
          break;
        default:
          sText = "Travel expenses of the sales team";
          entries = {{"6602.02", 1, lNet / 10, "NULL",
                      Num(employees[static_cast<size_t>(v) % employees.size()].lID), "Trip"},
                     {"1001", 0, lNet / 10, "1", "NULL", "Cash advance"}};
          break;
      }
      head.Add({Num(v), Num(v), Date(v), "1", Num(iGroup), Lit(Seq("REF-", v, 4)), Lit(sText),
                Num(random.Next(3))});
      int32_t lEntry = 0;
      for (const E& e : entries) {
        line.Add({Num(v), Num(++lEntry), Lit(e.sText), Num(account.at(e.sAccount)), "1", "1",
                  Num(e.iDC), Money(e.lAmount), Money(e.lAmount), "0", e.sSettle,
                  e.sSettle == "NULL" ? "NULL" : Lit(Seq("T-", v, 5)), e.sItem});
      }
    }
    head.Flush();
    line.Flush();
  }

  // Invoices and orders.
  auto documents = [&](const std::string& sHead, const std::string& sHeadColumns,
                       const std::string& sLines, bool bWithTax, int32_t lFirstID, int32_t n,
                       const std::function<std::vector<std::string>(int32_t)>& headValues) {
    TableWriter head(pConnection, sHead, sHeadColumns, summary);
    TableWriter line(pConnection, sLines,
                     bWithTax ? "FInterID, FEntryID, FItemID, FQty, FPrice, FAmount, FTaxRate, "
                                "FTaxAmount"
                              : "FInterID, FEntryID, FItemID, FQty, FPrice, FAmount",
                     summary);
    for (int32_t d = lFirstID; d < lFirstID + n; ++d) {
      head.Add(headValues(d));
      const int32_t lLines = 1 + random.Next(3);
      for (int32_t l = 1; l <= lLines; ++l) {
        const Item& material =
            materials[static_cast<size_t>(random.Next(static_cast<int32_t>(materials.size())))];
        const int64_t lQty = 1 + random.Next(50);
        const int64_t lPrice = 100 * (2 + random.Next(300)) + 50 * random.Next(2);
        const int64_t lAmount = lQty * lPrice;
        std::vector<std::string> values = {Num(d), Num(l), Num(material.lID), Num(lQty),
                                           Money(lPrice), Money(lAmount)};
        if (bWithTax) {
          values.push_back("13");
          values.push_back(Money((lAmount * 13 + 50) / 100));
        }
        line.Add(values);
      }
    }
    head.Flush();
    line.Flush();
  };
  auto pick = [&](const std::vector<Item>& items) {
    return Num(items[static_cast<size_t>(random.Next(static_cast<int32_t>(items.size())))].lID);
  };
  auto currency = [](int32_t d) { return d % 7 == 0 ? std::string("NULL") : d % 4 == 0 ? "2" : "1"; };
  documents("ps_PurInvoice",
            "FInterID, FBillNo, FDate, FSupplyID, FTranType, FNote, FCurrencyID",
            "ps_PurInvoiceEntry", true, 1, 3 * lScale, [&](int32_t d) {
              return std::vector<std::string>{
                  Num(d), Lit(Seq("PI-2026-", d, 4)), Date(d), pick(suppliers),
                  d % 5 == 0 ? "75" : "0",
                  d % 3 == 0 ? Lit("Delivery for O'Neill's order " + Num(d)) : "NULL",
                  currency(d)};
            });
  documents("ps_SaleInvoice",
            "FInterID, FBillNo, FDate, FCustID, FEmpID, FDeptID, FTranType, FNote, FCurrencyID",
            "ps_SaleInvoiceEntry", true, 1, 3 * lScale, [&](int32_t d) {
              return std::vector<std::string>{
                  Num(d), Lit(Seq("SI-2026-", d, 4)), Date(d + 3), pick(customers),
                  pick(employees), pick(departments), d % 6 == 0 ? "80" : "0",
                  d % 4 == 1 ? Lit("Customer's reference " + Seq("C", d, 5)) : "NULL",
                  currency(d)};
            });
  documents("ps_PurOrder", "FInterID, FBillNo, FDate, FSupplyID, FEmpID, FDeptID, FCurrencyID",
            "ps_PurOrderEntry", false, 1, 2 * lScale, [&](int32_t d) {
              return std::vector<std::string>{Num(d), Lit(Seq("PO-2026-", d, 4)), Date(d),
                                              pick(suppliers), pick(employees),
                                              pick(departments), currency(d)};
            });
  documents("ps_SaleOrder", "FInterID, FBillNo, FDate, FCustID, FEmpID, FDeptID, FCurrencyID",
            "ps_SaleOrderEntry", false, 5001, 2 * lScale, [&](int32_t d) {
              return std::vector<std::string>{Num(d), Lit(Seq("SO-2026-", d - 5000, 4)), Date(d + 5),
                                              pick(customers), pick(employees),
                                              pick(departments), currency(d)};
            });

  pConnection->Close();
  return summary;
}

}  // namespace glimport
