// Contract writers (data types 121 purchase orders, 122 sales orders): t_RPContract.
//
// Both kinds share the table and are told apart by FRP (0 purchase, 1 sales). A contract keeps
// the source's FInterID as FContractID; a later import of the same order replaces it. The
// replace guard fires only for a contract of the writer's own FRP and then deletes the
// contract's lines (t_RPContractDetail) and the contract by id; no lines are written. The
// counterparty, written to FCustomer, is the supplier (FSupplyID) of a purchase order and the
// customer (FCustID) of a sales order; employee, department and counterparty are resolved in
// this order. FTotalAmountFor is the sum of the order's FAmount values, each rounded to a
// currency value; FTotalAmount that sum times the document rate.
#include "common/sql_text.h"
#include "common/statement_builder.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteContract(ImportRun& run) {
  const bool bPurchase = run.DataType == kPurchaseContract;
  const double dRate = LookupDocumentRate(run);
  const int32_t lContractID = DocumentID(run);
  const std::string sContractID = IntegerText(lContractID);
  const ado::CommandPtr& main = run.MainCommand;

  main->CommandText = ReplaceGuard("t_RPContract", "FContractID", "t_RPContractDetail",
                                   sContractID, bPurchase ? "And FRP =0" : " And FRP = 1");
  run.Execute(main);

  const int32_t lEmployee = run.NativeID(kEmployee, run.Field("FEmpID").ToLong());
  const int32_t lDepartment = run.NativeID(kDepartment, run.Field("FDeptID").ToLong());
  const int32_t lCounterparty =
      bPurchase ? run.NativeID(kSupplier, run.Field("FSupplyID").ToLong())
                : run.NativeID(kCustomer, run.Field("FCustID").ToLong());

  main->CommandText =
      IdentityInsertSelect(
          "t_RPContract",
          {"FContractID", "FContractNo", "FContractTypeID", "FCurrencyID", "FCustomer",
           "FDepartMent", "FEmployee", "FExchangeRate", "FContractName", "FReceiveAmount",
           "FReceiveAmountFor", "FTotalAmount", "FTotalAmountFor", "FRP"},
          SqlList()
              .Assign("FInvoiceID", sContractID)
              .Assign("FContractNo", "'" + QuoteSQL(run.Field("FBillNo").ToString()) + "'")
              .Assign("FContractTypeID", bPurchase ? "2" : "1")
              .Assign("FCurrencyID", IdTextOr(run.Field("FCurrencyID"), "1"))
              .Assign("FCustomer", IntegerText(lCounterparty))
              .Assign("FDepartMent", IntegerText(lDepartment))
              .Assign("FEmployee", IntegerText(lEmployee))
              .Assign("FExchangeRate", DoubleText(dRate))
              .Assign("FContractName", "''")
              .Assign("FReceiveAmount", "0")
              .Assign("FReceiveAmountFor", "0")
              .Assign("FTotalAmount", "0")
              .Assign("FTotalAmountFor", "0")
              .Assign("FRP", bPurchase ? "0" : "1")) +
      " ";
  run.Execute(main, "t_RPContract");

  automation::Currency cTotal;
  while (OnDocumentLine(run, lContractID)) {
    cTotal += run.Field("FAmount").ToCurrency();
    run.Rows->MoveNext();
  }

  const ado::CommandPtr& second = run.SecondCommand;
  second->CommandType = ado::adCmdText;
  second->CommandText = UpdateSet("t_RPContract",
                                  SqlList()
                                      .Assign("FTotalAmountFor", CurrencyText(cTotal))
                                      .Assign("FTotalAmount", DoubleText(Rated(cTotal, dRate))),
                                  "FContractID = " + sContractID);
  run.Execute(second);

  StepBack(run);
}

}  // namespace opvgl
