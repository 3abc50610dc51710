-- The purchase-sale-inventory (PSI) source database read by the export component
-- Q9IExp.DataExport. See README-source.md beside this file for what each table means and how
-- to feed it from another system.
--
-- Every exported table has a rowversion column FOperDate: the database stamps it on every
-- insert and update, and the import asks only for rows whose stamp lies above the stamp it
-- imported last. An index on FOperDate (at the end of this file) serves that question.
-- FDeleted = 0 marks a live row; any other value a deleted one (the GL keeps the record and
-- notes the deletion).

-- Currencies (data type 1).
CREATE TABLE ps_Currency (
  FCurrencyID int NOT NULL PRIMARY KEY,
  FNumber varchar(3) NOT NULL,
  FName varchar(40) NOT NULL,
  FOperator char(1) NOT NULL DEFAULT '*',
  FExchangeRate float NOT NULL DEFAULT 1,
  FDeleted smallint NOT NULL DEFAULT 0,
  FOperDate rowversion
);

-- Accounts (data type 2). Numbers are dotted paths: 1002 (level 1), 1002.01 (level 2), ...
CREATE TABLE ps_Account (
  FAccountID int NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FName nvarchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 1,
  FParent int NOT NULL DEFAULT 0,
  FGroup int NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FDC smallint NOT NULL DEFAULT 1,
  FHelperCode varchar(20) NULL,
  FCurrencyID int NOT NULL DEFAULT 1,
  FDeleted smallint NOT NULL DEFAULT 0,
  FOperDate rowversion
);

-- Voucher groups (data type 3). Never deleted: a group row is always imported.
CREATE TABLE ps_VoucherGroup (
  FGroupID int NOT NULL PRIMARY KEY,
  FName nvarchar(10) NOT NULL,
  FDRange varchar(50) NULL,
  FCRange varchar(50) NULL,
  FDCRange varchar(50) NULL,
  FNDRange varchar(50) NULL,
  FNCRange varchar(50) NULL,
  FNDCRange varchar(50) NULL,
  FGroupType int NOT NULL DEFAULT 0,
  FOperDate rowversion
);

-- Settlement methods (data type 4). FID is the method's number.
CREATE TABLE ps_SettleType (
  FItemID int NOT NULL PRIMARY KEY,
  FID int NOT NULL,
  FName varchar(80) NOT NULL,
  FDeleted smallint NOT NULL DEFAULT 0,
  FOperDate rowversion
);

-- Measure units (data type 52).
CREATE TABLE ps_MeasureUnit (
  FItemID int NOT NULL PRIMARY KEY,
  FNumber varchar(30) NOT NULL,
  FName varchar(80) NOT NULL,
  FDeleted smallint NOT NULL DEFAULT 0,
  FOperDate rowversion
);

-- Base items: suppliers (51), materials (53), customers (54), employees (55), departments (56).
-- FFullNumber is a dotted path (01, 01.001, ...); FLevel counts from 0 at the top; FDetail is 1
-- for a leaf and 0 for a grouping item.
CREATE TABLE ps_Supplier (
  FItemID int NOT NULL PRIMARY KEY,
  FFullNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FOperDate rowversion
);

CREATE TABLE ps_Material (
  FItemID int NOT NULL PRIMARY KEY,
  FFullNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FUnitID int NULL,
  FOperDate rowversion
);

CREATE TABLE ps_Customer (
  FItemID int NOT NULL PRIMARY KEY,
  FFullNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FOperDate rowversion
);

-- FSex: 1 male, 0 female.
CREATE TABLE ps_Employee (
  FItemID int NOT NULL PRIMARY KEY,
  FFullNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FSex bit NOT NULL DEFAULT 1,
  FOperDate rowversion
);

CREATE TABLE ps_Department (
  FItemID int NOT NULL PRIMARY KEY,
  FFullNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FOperDate rowversion
);

-- Vouchers (data type 101): a header and its entries. FGLInterID and FGLNumber are for a source
-- system that knows the GL voucher of a voucher itself; the import never writes them (it
-- records the GL vouchers it creates in ps_VoucherGLLink). Leave them NULL otherwise.
CREATE TABLE ps_Voucher (
  FInterID int NOT NULL PRIMARY KEY,
  FNumber int NOT NULL,
  FDate datetime NOT NULL,
  FPeriod int NOT NULL,
  FGroup int NOT NULL,
  FReference varchar(50) NULL,
  FExplanation varchar(255) NULL,
  FAttachments int NOT NULL DEFAULT 0,
  FGLInterID int NULL,
  FGLNumber int NULL,
  FOperDate rowversion
);

-- FDC: 1 debit, 0 credit. FSettleTypeID names a ps_SettleType.FItemID, FItemID a base item of
-- any kind (by its FItemID); both may be NULL.
CREATE TABLE ps_VoucherEntry (
  FInterID int NOT NULL,
  FEntryID int NOT NULL,
  FExplanation varchar(255) NULL,
  FAccountID int NOT NULL,
  FCurrencyID int NOT NULL DEFAULT 1,
  FExchangeRate float NOT NULL DEFAULT 1,
  FDC smallint NOT NULL,
  FAmount money NOT NULL,
  FAmountFor money NOT NULL,
  FPrice money NOT NULL DEFAULT 0,
  FSettleTypeID int NULL,
  FTransID varchar(50) NULL,
  FItemID int NULL,
  FOperDate rowversion,
  PRIMARY KEY (FInterID, FEntryID)
);

-- The GL voucher of each source voucher, recorded by the import (ReturnID) once the GL holds
-- the voucher. It has no rowversion and is kept apart from ps_Voucher, so that recording a link
-- does not make the voucher look changed. A link here wins over ps_Voucher.FGLInterID and
-- FGLNumber.
CREATE TABLE ps_VoucherGLLink (
  FInterID int NOT NULL PRIMARY KEY,
  FGLInterID int NOT NULL,
  FGLNumber int NOT NULL
);

-- Purchase invoices (data type 111). FTranType 75 marks a special invoice (GL invoice type 3).
CREATE TABLE ps_PurInvoice (
  FInterID int NOT NULL PRIMARY KEY,
  FBillNo varchar(30) NOT NULL,
  FDate datetime NOT NULL,
  FSupplyID int NOT NULL,
  FTranType int NOT NULL DEFAULT 0,
  FGLInterID int NULL,
  FNote varchar(255) NULL,
  FCurrencyID int NULL,
  FOperDate rowversion
);

CREATE TABLE ps_PurInvoiceEntry (
  FInterID int NOT NULL,
  FEntryID int NOT NULL,
  FItemID int NOT NULL,
  FQty decimal(18,4) NOT NULL,
  FPrice money NOT NULL,
  FAmount money NOT NULL,
  FTaxRate decimal(9,4) NOT NULL DEFAULT 0,
  FTaxAmount money NOT NULL DEFAULT 0,
  FOperDate rowversion,
  PRIMARY KEY (FInterID, FEntryID)
);

-- Sales invoices (data type 112).
CREATE TABLE ps_SaleInvoice (
  FInterID int NOT NULL PRIMARY KEY,
  FBillNo varchar(30) NOT NULL,
  FDate datetime NOT NULL,
  FCustID int NOT NULL,
  FEmpID int NOT NULL,
  FDeptID int NOT NULL,
  FTranType int NOT NULL DEFAULT 0,
  FGLInterID int NULL,
  FNote varchar(255) NULL,
  FCurrencyID int NULL,
  FOperDate rowversion
);

CREATE TABLE ps_SaleInvoiceEntry (
  FInterID int NOT NULL,
  FEntryID int NOT NULL,
  FItemID int NOT NULL,
  FQty decimal(18,4) NOT NULL,
  FPrice money NOT NULL,
  FAmount money NOT NULL,
  FTaxRate decimal(9,4) NOT NULL DEFAULT 0,
  FTaxAmount money NOT NULL DEFAULT 0,
  FOperDate rowversion,
  PRIMARY KEY (FInterID, FEntryID)
);

-- Purchase contracts (data type 121) and sales contracts (data type 122).
CREATE TABLE ps_PurOrder (
  FInterID int NOT NULL PRIMARY KEY,
  FBillNo varchar(30) NOT NULL,
  FDate datetime NOT NULL,
  FSupplyID int NOT NULL,
  FEmpID int NOT NULL,
  FDeptID int NOT NULL,
  FCurrencyID int NULL,
  FOperDate rowversion
);

CREATE TABLE ps_PurOrderEntry (
  FInterID int NOT NULL,
  FEntryID int NOT NULL,
  FItemID int NOT NULL,
  FQty decimal(18,4) NOT NULL,
  FPrice money NOT NULL,
  FAmount money NOT NULL,
  FOperDate rowversion,
  PRIMARY KEY (FInterID, FEntryID)
);

CREATE TABLE ps_SaleOrder (
  FInterID int NOT NULL PRIMARY KEY,
  FBillNo varchar(30) NOT NULL,
  FDate datetime NOT NULL,
  FCustID int NOT NULL,
  FEmpID int NOT NULL,
  FDeptID int NOT NULL,
  FCurrencyID int NULL,
  FOperDate rowversion
);

CREATE TABLE ps_SaleOrderEntry (
  FInterID int NOT NULL,
  FEntryID int NOT NULL,
  FItemID int NOT NULL,
  FQty decimal(18,4) NOT NULL,
  FPrice money NOT NULL,
  FAmount money NOT NULL,
  FOperDate rowversion,
  PRIMARY KEY (FInterID, FEntryID)
);

-- The import selects rows by their row version.
CREATE INDEX ix_ps_Currency_FOperDate ON ps_Currency (FOperDate);
CREATE INDEX ix_ps_Account_FOperDate ON ps_Account (FOperDate);
CREATE INDEX ix_ps_VoucherGroup_FOperDate ON ps_VoucherGroup (FOperDate);
CREATE INDEX ix_ps_SettleType_FOperDate ON ps_SettleType (FOperDate);
CREATE INDEX ix_ps_MeasureUnit_FOperDate ON ps_MeasureUnit (FOperDate);
CREATE INDEX ix_ps_Supplier_FOperDate ON ps_Supplier (FOperDate);
CREATE INDEX ix_ps_Material_FOperDate ON ps_Material (FOperDate);
CREATE INDEX ix_ps_Customer_FOperDate ON ps_Customer (FOperDate);
CREATE INDEX ix_ps_Employee_FOperDate ON ps_Employee (FOperDate);
CREATE INDEX ix_ps_Department_FOperDate ON ps_Department (FOperDate);
CREATE INDEX ix_ps_Voucher_FOperDate ON ps_Voucher (FOperDate);
CREATE INDEX ix_ps_VoucherEntry_FOperDate ON ps_VoucherEntry (FOperDate);
CREATE INDEX ix_ps_PurInvoice_FOperDate ON ps_PurInvoice (FOperDate);
CREATE INDEX ix_ps_PurInvoiceEntry_FOperDate ON ps_PurInvoiceEntry (FOperDate);
CREATE INDEX ix_ps_SaleInvoice_FOperDate ON ps_SaleInvoice (FOperDate);
CREATE INDEX ix_ps_SaleInvoiceEntry_FOperDate ON ps_SaleInvoiceEntry (FOperDate);
CREATE INDEX ix_ps_PurOrder_FOperDate ON ps_PurOrder (FOperDate);
CREATE INDEX ix_ps_PurOrderEntry_FOperDate ON ps_PurOrderEntry (FOperDate);
CREATE INDEX ix_ps_SaleOrder_FOperDate ON ps_SaleOrder (FOperDate);
CREATE INDEX ix_ps_SaleOrderEntry_FOperDate ON ps_SaleOrderEntry (FOperDate);
