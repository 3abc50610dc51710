#include "writers/document_mechanics.h"

#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl {

using automation::Currency;
using automation::Variant;

double LookupDocumentRate(ImportRun& run) {
  const ado::CommandPtr& main = run.MainCommand;
  main->CommandType = ado::adCmdText;
  main->CommandText = "Select FExchangeRate From t_Currency Where FCurrencyID = " +
                      IdTextOr(run.Field("FCurrencyID"), "1");
  ado::RecordsetPtr rs = run.Execute(main);
  if (rs->State() != ado::adStateOpen || rs->Eof()) {
    automation::Raise(kErrInvalidData, kUpdateDataSource, "Invalid CurrencyID");
  }
  return rs->Value("FExchangeRate").ToDouble();
}

int32_t DocumentID(const ImportRun& run) { return run.Field("FInterID").ToLong(); }

SqlList InvoiceHeaderItems(const ImportRun& run, int32_t lSpecialTranType) {
  const Variant& vTranType = run.Field("FTranType");
  const bool bSpecial = !vTranType.IsNull() && vTranType.ToDouble() == lSpecialTranType;
  const Variant& vGLInterID = run.Field("FGLInterID");
  const std::string sVoucherID = IdTextOr(vGLInterID, "0");
  const Variant& vNote = run.Field("FNote");
  return SqlList()
      .Assign("FInvoiceID", IntegerText(DocumentID(run)))
      .Assign("FNumber", "'" + QuoteSQL(run.Field("FBillNo").ToString()) + "'")
      .Assign("FType", bSpecial ? "3" : "1")
      .Assign("FDate", "?")
      .Add(" FImport =1")
      .Add(" FVoucherID = " + sVoucherID)
      .Assign("FGroupID", vGLInterID.IsNull()
                              ? std::string("0")
                              : "(Select FGroupID From t_Voucher Where FVoucherID = " +
                                    sVoucherID + ")")
      .Assign("FExplanation", "'" + QuoteSQL(vNote.IsNull() ? std::string() : vNote.ToString()) + "'")
      .Assign("FCurrencyID", IdTextOr(run.Field("FCurrencyID"), "1"));
}

bool OnDocumentLine(const ImportRun& run, int32_t lDocumentID) {
  return !run.Rows->Eof() && DocumentID(run) == lDocumentID;
}

void StepBack(ImportRun& run) { run.Rows->MovePrevious(); }

double Rated(Currency cValue, double dRate) { return cValue.ToDouble() * dRate; }

Currency RatedCurrency(Currency cValue, double dRate) {
  return Currency::FromDouble(Rated(cValue, dRate));
}

}  // namespace opvgl
