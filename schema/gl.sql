-- The general-ledger (GL) database: tables, keys and the seed rows of a new ledger.
--
-- Run by `glimport init` on a new, empty database of the engine, followed by
-- schema/gl-procedures.sql (the stored procedures). One T-SQL batch; later parts
-- of the system append their tables below. Conventions: ids are int, money values money or
-- decimal(28,10) for rates, texts varchar(n) with the widths the import binds.

-- ---------------------------------------------------------------------------------------------
-- Settings
-- ---------------------------------------------------------------------------------------------

-- Ledger settings, one text value per category and key.
CREATE TABLE t_SystemProfile (
  FCategory varchar(30) NOT NULL,
  FKey varchar(30) NOT NULL,
  FValue varchar(255) NULL,
  FDescription varchar(255) NULL,
  FLevel varchar(10) NOT NULL DEFAULT '0',
  PRIMARY KEY (FCategory, FKey)
);

-- Settings of the payables (AP) and receivables (AR) side.
CREATE TABLE t_RP_SystemProfile (
  FCategory varchar(30) NOT NULL,
  FKey varchar(30) NOT NULL,
  FValue varchar(255) NULL,
  FDescription varchar(255) NULL,
  PRIMARY KEY (FCategory, FKey)
);

-- ---------------------------------------------------------------------------------------------
-- Users, groups and rights (read by the security service)
-- ---------------------------------------------------------------------------------------------

-- Users and groups. FSID is the login name of the operating-system account that the security
-- service maps to the user; groups have FType 1 and no FSID.
CREATE TABLE t_User (
  FUserID int NOT NULL PRIMARY KEY,
  FName varchar(80) NOT NULL,
  FSID varchar(255) NULL,
  FType smallint NOT NULL DEFAULT 0,
  FDescription varchar(255) NULL,
  FForbidden bit NOT NULL DEFAULT 0,
  FPrimaryGroup int NOT NULL DEFAULT 0,
  FDataVokeType int NOT NULL DEFAULT 0
);
-- The security service finds the caller by login name.
CREATE INDEX ix_t_User_SID ON t_User (FSID);

-- Group memberships: the user FUserID belongs to the group FGroupID (a t_User row of FType 1).
CREATE TABLE t_Group (
  FGroupID int NOT NULL,
  FUserID int NOT NULL,
  PRIMARY KEY (FGroupID, FUserID)
);

-- Rights granted to users or groups: the bits of FAccessMask on an object type (and one object
-- id, or 0 for all objects of the type).
CREATE TABLE t_AccessControl (
  FUserID int NOT NULL,
  FObjectType int NOT NULL,
  FObjectID int NOT NULL DEFAULT 0,
  FAccessMask int NOT NULL DEFAULT 0,
  PRIMARY KEY (FUserID, FObjectType, FObjectID)
);

-- Row access rights (read by the data access service): which accounts, currencies and items a
-- user or group (FUserID) may see in reports. FItemID is the id of a row of the table named
-- after "Access_"; the fourth character of FDataAccessView is a digit whose bit 2 marks the row
-- visible ('0002' visible, '0000' hidden). A user for whom (or for whose groups) a table has no
-- rows sees all of that table; administrators see everything.
CREATE TABLE Access_t_Account (
  FUserID int NOT NULL,
  FItemID int NOT NULL,
  FDataAccessView varchar(20) NOT NULL DEFAULT '0002',
  PRIMARY KEY (FUserID, FItemID)
);
CREATE TABLE Access_t_Currency (
  FUserID int NOT NULL,
  FItemID int NOT NULL,
  FDataAccessView varchar(20) NOT NULL DEFAULT '0002',
  PRIMARY KEY (FUserID, FItemID)
);
CREATE TABLE Access_t_Item (
  FUserID int NOT NULL,
  FItemID int NOT NULL,
  FDataAccessView varchar(20) NOT NULL DEFAULT '0002',
  PRIMARY KEY (FUserID, FItemID)
);

-- ---------------------------------------------------------------------------------------------
-- Reference data
-- ---------------------------------------------------------------------------------------------

CREATE TABLE t_Currency (
  FCurrencyID int NOT NULL PRIMARY KEY,
  FNumber varchar(3) NOT NULL,
  FName varchar(40) NOT NULL,
  FOperator char(1) NOT NULL DEFAULT '*',
  FExchangeRate decimal(28,10) NOT NULL DEFAULT 1,
  FDeleted smallint NOT NULL DEFAULT 0
);

CREATE TABLE t_Account (
  FAccountID int NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 1,
  FParentID int NOT NULL DEFAULT 0,
  FRootID int NOT NULL DEFAULT 0,
  FGroupID int NOT NULL DEFAULT 0,
  FDetail bit NOT NULL DEFAULT 1,
  FDC smallint NOT NULL DEFAULT 1,
  FHelperCode varchar(20) NULL,
  FCurrencyID int NOT NULL DEFAULT 0,
  FDetailID int NOT NULL DEFAULT 0,
  FQuantities bit NOT NULL DEFAULT 0,
  FMeasureUnitID int NOT NULL DEFAULT 0
);
-- The root fix-up finds the accounts below a level-1 account by number.
CREATE INDEX ix_t_Account_Number ON t_Account (FNumber);

CREATE TABLE t_VoucherGroup (
  FGroupID int NOT NULL PRIMARY KEY,
  FName varchar(10) NOT NULL,
  FDRange varchar(50) NULL,
  FCRange varchar(50) NULL,
  FDCRange varchar(50) NULL,
  FNDRange varchar(50) NULL,
  FNCRange varchar(50) NULL,
  FNDCRange varchar(50) NULL,
  FGroupType int NOT NULL DEFAULT 0
);

-- Rows that the source system deleted: the GL table and the id of the deleted row.
CREATE TABLE t_Recycle (
  FID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FTableName varchar(80) NOT NULL,
  FDeletedID int NOT NULL
);

CREATE TABLE t_UnitGroup (
  FUnitGroupID int NOT NULL PRIMARY KEY,
  FName varchar(80) NOT NULL,
  FDefaultUnitID int NOT NULL DEFAULT 0
);

CREATE TABLE t_MeasureUnit (
  FMeasureUnitID int NOT NULL PRIMARY KEY,
  FNumber varchar(30) NOT NULL,
  FName varchar(80) NOT NULL,
  FUnitGroupID int NOT NULL DEFAULT 0,
  FCoefficient decimal(28,10) NOT NULL DEFAULT 1
);

-- ---------------------------------------------------------------------------------------------
-- Items (accounting items) and their classes
-- ---------------------------------------------------------------------------------------------

-- Item classes. FSQLTableName names the class table that holds class-specific columns;
-- FImport = 1 marks the classes that the import fills.
CREATE TABLE t_ItemClass (
  FItemClassID int NOT NULL PRIMARY KEY,
  FNumber varchar(30) NOT NULL,
  FName varchar(80) NOT NULL,
  FSQLTableName varchar(80) NULL,
  FImport smallint NOT NULL DEFAULT 0,
  FType smallint NOT NULL DEFAULT 0
);

-- Items of every class. FExternID is the source system's id of an imported item.
CREATE TABLE t_Item (
  FItemID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FItemClassID int NOT NULL,
  FExternID int NOT NULL DEFAULT 0,
  FNumber varchar(80) NOT NULL,
  FName varchar(255) NOT NULL,
  FParentID int NOT NULL DEFAULT 0,
  FLevel smallint NOT NULL DEFAULT 1,
  FDetail bit NOT NULL DEFAULT 1,
  FUseSign int NOT NULL DEFAULT 0,
  FDeleted smallint NOT NULL DEFAULT 0
);
CREATE INDEX ix_t_Item_Extern ON t_Item (FItemClassID, FExternID);
-- The voucher service resolves an external id of any item class; the parent fix-up finds the
-- children of an item by the range of numbers that continue its own.
CREATE INDEX ix_t_Item_ExternID ON t_Item (FExternID);
CREATE INDEX ix_t_Item_Number ON t_Item (FNumber);

-- Class tables (one row per item of the class, keyed by t_Item.FItemID).
CREATE TABLE t_Organization (           -- class 1, customers
  FItemID int NOT NULL PRIMARY KEY,
  FAddress varchar(255) NULL,
  FPhone varchar(40) NULL
);
CREATE TABLE t_Department (             -- class 2, departments
  FItemID int NOT NULL PRIMARY KEY,
  FManager int NULL,
  FPhone varchar(40) NULL
);
CREATE TABLE t_Emp (                    -- class 3, employees
  FItemID int NOT NULL PRIMARY KEY,
  FGender varchar(20) NULL,
  FDepartmentID int NULL,
  FPhone varchar(40) NULL
);
CREATE TABLE t_Settle (                 -- class 8, settlement methods
  FItemID int NOT NULL PRIMARY KEY,
  FAccountID int NULL
);
CREATE TABLE t_Supplier (               -- class 47, suppliers
  FItemID int NOT NULL PRIMARY KEY,
  FAddress varchar(255) NULL,
  FPhone varchar(40) NULL
);
CREATE TABLE t_ICItem (                 -- class 48, materials
  FItemID int NOT NULL PRIMARY KEY,
  FModel varchar(80) NULL,
  FUnitID int NULL
);

-- Item combinations attached to accounts and voucher entries: one column per item class
-- ("F" and the class id) holding the item id, and FDetailCount classes set.
CREATE TABLE t_ItemDetail (
  FDetailID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FDetailCount int NOT NULL DEFAULT 0,
  F1 int NOT NULL DEFAULT 0,
  F2 int NOT NULL DEFAULT 0,
  F3 int NOT NULL DEFAULT 0,
  F8 int NOT NULL DEFAULT 0,
  F47 int NOT NULL DEFAULT 0,
  F48 int NOT NULL DEFAULT 0
);
-- The voucher service finds an existing combination by all of its columns.
CREATE INDEX ix_t_ItemDetail_Items ON t_ItemDetail (FDetailCount, F1, F2, F3, F8, F47, F48);

-- The items of a combination, one row per item class.
CREATE TABLE t_ItemDetailV (
  FDetailID int NOT NULL,
  FItemClassID int NOT NULL,
  FItemID int NOT NULL,
  PRIMARY KEY (FDetailID, FItemClassID)
);

-- ---------------------------------------------------------------------------------------------
-- Payables and receivables
-- ---------------------------------------------------------------------------------------------

-- Companies of the payables (FRP 0, suppliers) and receivables (FRP 1, customers) side.
CREATE TABLE t_RP_CompanyInfo (
  FItemID int NOT NULL,
  FRP smallint NOT NULL,
  FNumber varchar(80) NOT NULL,
  FName varchar(255) NOT NULL,
  PRIMARY KEY (FItemID, FRP)
);

-- Materials of the payables and receivables side; FItemID is the GL item id (written
-- explicitly under IDENTITY_INSERT).
CREATE TABLE t_RP_ICItem (
  FItemID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FName varchar(255) NOT NULL,
  FLevel smallint NOT NULL DEFAULT 1,
  FClass smallint NOT NULL DEFAULT 0,
  FTopID int NOT NULL DEFAULT 0,
  FParentID int NOT NULL DEFAULT 0
);
-- The top and parent fix-ups find the rows below a material by number.
CREATE INDEX ix_t_RP_ICItem_Number ON t_RP_ICItem (FNumber);

-- Purchase invoices.
CREATE TABLE ICPurBill (
  FInvoiceID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FType smallint NOT NULL DEFAULT 1,
  FDate datetime NULL,
  FImport smallint NOT NULL DEFAULT 0,
  FVoucherID int NOT NULL DEFAULT 0,
  FGroupID int NULL,
  FExplanation varchar(255) NULL,
  FCurrencyID int NOT NULL DEFAULT 1,
  FExchangeRate decimal(28,10) NOT NULL DEFAULT 1,
  FVendor int NOT NULL DEFAULT 0,
  FStatus smallint NOT NULL DEFAULT 0,
  FBillID int NOT NULL DEFAULT 0,
  FRPDate datetime NULL,
  FYear int NOT NULL DEFAULT 0,
  FPeriod int NOT NULL DEFAULT 0,
  FPreparer int NOT NULL DEFAULT 0,
  FChecker int NOT NULL DEFAULT (-1),
  FTaxFor money NOT NULL DEFAULT 0,
  FTax money NOT NULL DEFAULT 0,
  FTotalAmountFor money NOT NULL DEFAULT 0,
  FTotalAmount money NOT NULL DEFAULT 0,
  FTotalCostFor money NOT NULL DEFAULT 0,
  FTotalCost money NOT NULL DEFAULT 0
);

CREATE TABLE ICPurEntry (
  FEntryID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FInvoiceID int NOT NULL,
  FProductID int NOT NULL,
  FQuantity decimal(28,10) NOT NULL DEFAULT 0,
  FTaxRate decimal(28,10) NOT NULL DEFAULT 0,
  FTax money NOT NULL DEFAULT 0,
  FTaxFor money NOT NULL DEFAULT 0,
  FAmount money NOT NULL DEFAULT 0,
  FAmountFor money NOT NULL DEFAULT 0,
  FPrice decimal(28,10) NOT NULL DEFAULT 0,
  FPriceFor decimal(28,10) NOT NULL DEFAULT 0,
  FAmountIncludeTax money NOT NULL DEFAULT 0,
  FAmountIncludeTaxFor money NOT NULL DEFAULT 0
);
CREATE INDEX ix_ICPurEntry_Invoice ON ICPurEntry (FInvoiceID);

-- Sales invoices.
CREATE TABLE STInvoice (
  FInvoiceID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FType smallint NOT NULL DEFAULT 1,
  FDate datetime NULL,
  FImport smallint NOT NULL DEFAULT 0,
  FVoucherID int NOT NULL DEFAULT 0,
  FGroupID int NULL,
  FExplanation varchar(255) NULL,
  FCurrencyID int NOT NULL DEFAULT 1,
  FTax money NOT NULL DEFAULT 0,
  FTaxFor money NOT NULL DEFAULT 0,
  FAmount money NOT NULL DEFAULT 0,
  FAmountFor money NOT NULL DEFAULT 0,
  FAmountIncludeTax money NOT NULL DEFAULT 0,
  FAmountIncludeTaxFor money NOT NULL DEFAULT 0,
  FExchangeRate decimal(28,10) NOT NULL DEFAULT 1,
  FCustomer int NOT NULL DEFAULT 0,
  FStatus smallint NOT NULL DEFAULT 0,
  FSalerGroup int NOT NULL DEFAULT 0,
  FBillID int NOT NULL DEFAULT 0,
  FDepartMent int NOT NULL DEFAULT 0,
  FRPDate datetime NULL,
  FYear int NOT NULL DEFAULT 0,
  FPeriod int NOT NULL DEFAULT 0,
  FPreparer int NOT NULL DEFAULT 0,
  FChecker int NOT NULL DEFAULT (-1)
);

CREATE TABLE STInvoiceDetail (
  FEntryID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FInvoiceID int NOT NULL,
  FProductID int NOT NULL,
  FQuantity decimal(28,10) NOT NULL DEFAULT 0,
  FTaxRate decimal(28,10) NOT NULL DEFAULT 0,
  FTax money NOT NULL DEFAULT 0,
  FTaxFor money NOT NULL DEFAULT 0,
  FAmount money NOT NULL DEFAULT 0,
  FAmountFor money NOT NULL DEFAULT 0,
  FPrice decimal(28,10) NOT NULL DEFAULT 0,
  FPriceFor decimal(28,10) NOT NULL DEFAULT 0,
  FAmountIncludeTax money NOT NULL DEFAULT 0,
  FAmountIncludeTaxFor money NOT NULL DEFAULT 0
);
CREATE INDEX ix_STInvoiceDetail_Invoice ON STInvoiceDetail (FInvoiceID);

-- Purchase (FRP 0) and sales (FRP 1) contracts.
CREATE TABLE t_RPContract (
  FContractID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FContractNo varchar(80) NOT NULL,
  FContractTypeID int NOT NULL DEFAULT 0,
  FCurrencyID int NOT NULL DEFAULT 1,
  FCustomer int NOT NULL DEFAULT 0,
  FDepartMent int NOT NULL DEFAULT 0,
  FEmployee int NOT NULL DEFAULT 0,
  FExchangeRate decimal(28,10) NOT NULL DEFAULT 1,
  FContractName varchar(255) NULL,
  FReceiveAmount money NOT NULL DEFAULT 0,
  FReceiveAmountFor money NOT NULL DEFAULT 0,
  FTotalAmount money NOT NULL DEFAULT 0,
  FTotalAmountFor money NOT NULL DEFAULT 0,
  FRP smallint NOT NULL DEFAULT 0
);

CREATE TABLE t_RPContractDetail (
  FEntryID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FContractID int NOT NULL,
  FItemID int NOT NULL DEFAULT 0,
  FQuantity decimal(28,10) NOT NULL DEFAULT 0,
  FAmount money NOT NULL DEFAULT 0,
  FAmountFor money NOT NULL DEFAULT 0
);

-- ---------------------------------------------------------------------------------------------
-- Vouchers (written by the voucher service)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE t_Voucher (
  FVoucherID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FDate datetime NOT NULL,
  FTransDate datetime NULL,
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FGroupID int NOT NULL,
  FNumber int NOT NULL,
  FReference varchar(255) NULL,
  FExplanation varchar(255) NULL,
  FAttachments int NOT NULL DEFAULT 0,
  FEntryCount int NOT NULL DEFAULT 0,
  FDebitTotal money NOT NULL DEFAULT 0,
  FCreditTotal money NOT NULL DEFAULT 0,
  FInternalInd varchar(20) NULL,
  FChecked bit NOT NULL DEFAULT 0,
  FPosted bit NOT NULL DEFAULT 0,
  FPreparerID int NOT NULL DEFAULT 0,
  FCheckerID int NOT NULL DEFAULT (-1),
  FPosterID int NOT NULL DEFAULT (-1),
  FCashierID int NOT NULL DEFAULT (-1),
  FApproveID int NOT NULL DEFAULT (-1),
  FSerialNum int NOT NULL DEFAULT 0,
  FTranType int NOT NULL DEFAULT 0
);
-- The voucher service numbers a voucher within its year, period and group.
CREATE INDEX ix_t_Voucher_Number ON t_Voucher (FYear, FPeriod, FGroupID, FNumber);

CREATE TABLE t_VoucherEntry (
  FVoucherID int NOT NULL,
  FEntryID int NOT NULL,
  FExplanation varchar(255) NULL,
  FAccountID int NOT NULL,
  FAccountID2 int NOT NULL DEFAULT 0,
  FDetailID int NOT NULL DEFAULT 0,
  FCurrencyID int NOT NULL DEFAULT 1,
  FExchangeRate decimal(28,10) NOT NULL DEFAULT 1,
  FDC smallint NOT NULL,
  FAmountFor money NOT NULL DEFAULT 0,
  FAmount money NOT NULL DEFAULT 0,
  FQuantity decimal(28,10) NOT NULL DEFAULT 0,
  FMeasureUnitID int NOT NULL DEFAULT 0,
  FUnitPrice decimal(28,10) NOT NULL DEFAULT 0,
  FInternalInd varchar(20) NULL,
  FSettleTypeID int NOT NULL DEFAULT 0,
  FSettleNo varchar(255) NULL,
  FTransNo varchar(255) NULL,
  PRIMARY KEY (FVoucherID, FEntryID)
);

-- ---------------------------------------------------------------------------------------------
-- Fiscal calendar and DBMS catalog (read by the posting library, the period-date component and
-- the data source's capability catalog). Seed rows at the end of this block.
-- ---------------------------------------------------------------------------------------------

-- Regular periods of each fiscal year; adjusting periods (t_GlAdjustPeriod) have no row here.
CREATE TABLE t_PeriodDate (
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FStartDate datetime NOT NULL,
  FEndDate datetime NOT NULL,
  PRIMARY KEY (FYear, FPeriod)
);

-- Stored procedures of this database that the ledger's modules may call, by name;
-- schema/gl-procedures.sql makes the procedures and lists them here.
CREATE TABLE t_SupportedProc (
  FProcName varchar(128) NOT NULL PRIMARY KEY
);

-- How a logical data type (FDataType, an ADO type code) maps onto the DBMS: FTypeName with
-- "()" where the size goes, the largest precision (size) and scale and the smallest scale
-- (null when the type takes none), the ADO type and size a value of it has (FActualSize null:
-- the size asked for), and the ADO type to bind a parameter of it with.
CREATE TABLE t_DataTypeInfo (
  FDataType int NOT NULL PRIMARY KEY,
  FTypeName varchar(60) NOT NULL,
  FMaxPrecision int NULL,
  FMaxScale int NULL,
  FMinScale int NULL,
  FActualType int NOT NULL,
  FActualSize int NULL,
  FBindType int NOT NULL
);

-- The calendar of the first year of a new ledger: twelve calendar months.
INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES
  (2026, 1, '2026-01-01', '2026-01-31'), (2026, 2, '2026-02-01', '2026-02-28'),
  (2026, 3, '2026-03-01', '2026-03-31'), (2026, 4, '2026-04-01', '2026-04-30'),
  (2026, 5, '2026-05-01', '2026-05-31'), (2026, 6, '2026-06-01', '2026-06-30'),
  (2026, 7, '2026-07-01', '2026-07-31'), (2026, 8, '2026-08-01', '2026-08-31'),
  (2026, 9, '2026-09-01', '2026-09-30'), (2026, 10, '2026-10-01', '2026-10-31'),
  (2026, 11, '2026-11-01', '2026-11-30'), (2026, 12, '2026-12-01', '2026-12-31');

-- The types of the engine, as a SQL Server provider reports them.
INSERT INTO t_DataTypeInfo (FDataType, FTypeName, FMaxPrecision, FMaxScale, FMinScale,
                            FActualType, FActualSize, FBindType) VALUES
  (2, 'smallint', NULL, NULL, NULL, 2, 2, 2),
  (3, 'int', NULL, NULL, NULL, 3, 4, 3),
  (4, 'real', NULL, NULL, NULL, 4, 4, 4),
  (5, 'float', NULL, NULL, NULL, 5, 8, 5),
  (6, 'money', NULL, NULL, NULL, 6, 8, 6),
  (11, 'bit', NULL, NULL, NULL, 11, 2, 11),
  (14, 'decimal()', 38, 38, 0, 131, 19, 131),
  (16, 'tinyint', NULL, NULL, NULL, 17, 1, 17),
  (20, 'bigint', NULL, NULL, NULL, 20, 8, 20),
  (72, 'uniqueidentifier', NULL, NULL, NULL, 72, 16, 72),
  (128, 'binary()', 8000, NULL, NULL, 128, NULL, 128),
  (129, 'char()', 8000, NULL, NULL, 129, NULL, 129),
  (130, 'nchar()', 4000, NULL, NULL, 130, NULL, 130),
  (131, 'numeric()', 38, 38, 0, 131, 19, 131),
  (135, 'datetime', NULL, NULL, NULL, 135, 16, 135),
  (200, 'varchar()', 8000, NULL, NULL, 200, NULL, 200),
  (201, 'text', NULL, NULL, NULL, 201, 2147483647, 201),
  (202, 'nvarchar()', 4000, NULL, NULL, 202, NULL, 202),
  (203, 'ntext', NULL, NULL, NULL, 203, 1073741823, 203),
  (204, 'varbinary()', 8000, NULL, NULL, 204, NULL, 204),
  (205, 'image', NULL, NULL, NULL, 205, 2147483647, 205);

-- ---------------------------------------------------------------------------------------------
-- Balances and adjusting periods (the posting library)
-- ---------------------------------------------------------------------------------------------
-- schema/gl-upgrade.sql adds these to a ledger made before them.

-- Accounts no longer in use (1), left out by the ledger's account lists and the journal. It is
-- the accounts' only deletion mark.
ALTER TABLE t_Account ADD FDelete smallint NOT NULL DEFAULT 0;

-- Account balances per period, item combination (FDetailID, 0 = the account's total) and
-- currency (FCurrencyID, 0 = all currencies in the base currency). The ...For columns are in the
-- row's currency. Parent (summary) accounts have rows of their own.
CREATE TABLE t_Balance (
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FAccountID int NOT NULL,
  FDetailID int NOT NULL DEFAULT 0,
  FCurrencyID int NOT NULL,
  FBeginBalanceFor decimal(28,10) NOT NULL DEFAULT 0,
  FDebitFor decimal(28,10) NOT NULL DEFAULT 0,
  FCreditFor decimal(28,10) NOT NULL DEFAULT 0,
  FYtdDebitFor decimal(28,10) NOT NULL DEFAULT 0,
  FYtdCreditFor decimal(28,10) NOT NULL DEFAULT 0,
  FEndBalanceFor decimal(28,10) NOT NULL DEFAULT 0,
  FBeginBalance decimal(28,10) NOT NULL DEFAULT 0,
  FDebit decimal(28,10) NOT NULL DEFAULT 0,
  FCredit decimal(28,10) NOT NULL DEFAULT 0,
  FYtdDebit decimal(28,10) NOT NULL DEFAULT 0,
  FYtdCredit decimal(28,10) NOT NULL DEFAULT 0,
  FEndBalance decimal(28,10) NOT NULL DEFAULT 0,
  FFrameWorkID int NOT NULL DEFAULT 0,
  FIsAdjustPeriod smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
);

-- Quantity balances of accounts kept in quantities, in the base unit of the measure unit's group
-- (quantity times the unit's FCoefficient); the same row levels as t_Balance.
CREATE TABLE t_QuantityBalance (
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FAccountID int NOT NULL,
  FDetailID int NOT NULL DEFAULT 0,
  FCurrencyID int NOT NULL,
  FBeginQty decimal(28,10) NOT NULL DEFAULT 0,
  FDebitQty decimal(28,10) NOT NULL DEFAULT 0,
  FCreditQty decimal(28,10) NOT NULL DEFAULT 0,
  FYtdDebitQty decimal(28,10) NOT NULL DEFAULT 0,
  FYtdCreditQty decimal(28,10) NOT NULL DEFAULT 0,
  FEndQty decimal(28,10) NOT NULL DEFAULT 0,
  FFrameWorkID int NOT NULL DEFAULT 0,
  FIsAdjustPeriod smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
);

-- Net (debit minus credit) movements of profit-and-loss accounts (groups 400 to 600), per period
-- and year to date; the same row levels as t_Balance.
CREATE TABLE t_ProfitAndLoss (
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FAccountID int NOT NULL,
  FDetailID int NOT NULL DEFAULT 0,
  FCurrencyID int NOT NULL,
  FAmount decimal(28,10) NOT NULL DEFAULT 0,
  FAmountFor decimal(28,10) NOT NULL DEFAULT 0,
  FYtdAmount decimal(28,10) NOT NULL DEFAULT 0,
  FYtdAmountFor decimal(28,10) NOT NULL DEFAULT 0,
  FFrameWorkID int NOT NULL DEFAULT 0,
  FIsAdjustPeriod smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
);

-- Adjusting vouchers and voided vouchers: the columns of t_Voucher, selected by name beside it.
-- Their entries are in t_VoucherEntry. FVoucherID is not an identity here: a voucher keeps the
-- id it was given when it moves between the voucher tables.
CREATE TABLE t_VoucherAdjust (
  FVoucherID int NOT NULL PRIMARY KEY,
  FDate datetime NOT NULL,
  FTransDate datetime NULL,
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FGroupID int NOT NULL,
  FNumber int NOT NULL,
  FReference varchar(255) NULL,
  FExplanation varchar(255) NULL,
  FAttachments int NOT NULL DEFAULT 0,
  FEntryCount int NOT NULL DEFAULT 0,
  FDebitTotal money NOT NULL DEFAULT 0,
  FCreditTotal money NOT NULL DEFAULT 0,
  FInternalInd varchar(20) NULL,
  FChecked bit NOT NULL DEFAULT 0,
  FPosted bit NOT NULL DEFAULT 0,
  FPreparerID int NOT NULL DEFAULT 0,
  FCheckerID int NOT NULL DEFAULT (-1),
  FPosterID int NOT NULL DEFAULT (-1),
  FCashierID int NOT NULL DEFAULT (-1),
  FApproveID int NOT NULL DEFAULT (-1),
  FSerialNum int NOT NULL DEFAULT 0,
  FTranType int NOT NULL DEFAULT 0
);

CREATE TABLE t_VoucherBlankout (
  FVoucherID int NOT NULL PRIMARY KEY,
  FDate datetime NOT NULL,
  FTransDate datetime NULL,
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FGroupID int NOT NULL,
  FNumber int NOT NULL,
  FReference varchar(255) NULL,
  FExplanation varchar(255) NULL,
  FAttachments int NOT NULL DEFAULT 0,
  FEntryCount int NOT NULL DEFAULT 0,
  FDebitTotal money NOT NULL DEFAULT 0,
  FCreditTotal money NOT NULL DEFAULT 0,
  FInternalInd varchar(20) NULL,
  FChecked bit NOT NULL DEFAULT 0,
  FPosted bit NOT NULL DEFAULT 0,
  FPreparerID int NOT NULL DEFAULT 0,
  FCheckerID int NOT NULL DEFAULT (-1),
  FPosterID int NOT NULL DEFAULT (-1),
  FCashierID int NOT NULL DEFAULT (-1),
  FApproveID int NOT NULL DEFAULT (-1),
  FSerialNum int NOT NULL DEFAULT 0,
  FTranType int NOT NULL DEFAULT 0
);

-- The numbers of the adjusting periods that follow the ordinary periods of every year (e.g. 13
-- and 14 after 12); the largest FNumber is the last period number of a year.
CREATE TABLE t_GlAdjustPeriod (
  FNumber int NOT NULL PRIMARY KEY
);

-- The adjusting periods of each year and whether their opening balances were written
-- (FClosePeriod 1) into the balance tables.
CREATE TABLE t_GlAdjustPeriodEntry (
  FYear int NOT NULL,
  FPeriod int NOT NULL,
  FClosePeriod smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (FYear, FPeriod)
);

-- The empty item combination: accounts that keep no item class name FDetailID 0.
SET IDENTITY_INSERT t_ItemDetail ON;
INSERT INTO t_ItemDetail (FDetailID, FDetailCount) VALUES (0, 0);
SET IDENTITY_INSERT t_ItemDetail OFF;

-- =============================================================================================
-- Seed rows of a new ledger
-- =============================================================================================

INSERT INTO t_SystemProfile (FCategory, FKey, FValue, FDescription, FLevel) VALUES
  ('GL', 'ImportConnectString', '', 'import source of the purchase-sale-inventory system', '0'),
  ('GL', 'CurrentYear', '2026', 'current fiscal year', '0'),
  ('GL', 'CurrentPeriod', '1', 'current fiscal period', '0'),
  ('GL', 'StartYear', '2026', 'year in which the ledger started', '0'),
  ('GL', 'StartPeriod', '1', 'period in which the ledger started', '0'),
  ('GL', 'PeriodCount', '12', 'periods in a fiscal year', '0'),
  ('GL', 'AdjustPeriodCheck', '0', 'adjusting periods in use (1 = yes)', '0'),
  ('GL', 'CheckAcctTable', '0', 'account table check', '0'),
  ('GL', 'InitClosed', '1', 'opening balances closed', '0'),
  ('GL', 'LdgViewItemNumber', '0', 'show item numbers in item texts', '0'),
  ('GL', 'ITOfSupply', '', 'watermark: suppliers', '0'),
  ('GL', 'ITOfMeasureUnit', '', 'watermark: measure units', '0'),
  ('GL', 'ITOfMaterial', '', 'watermark: materials', '0'),
  ('GL', 'ITofOrganization', '', 'watermark: customers', '0'),
  ('GL', 'ITOfPersonnel', '', 'watermark: employees', '0'),
  ('GL', 'ITOfDepartMent', '', 'watermark: departments', '0'),
  ('GL', 'ITOfVoucher', '', 'watermark: vouchers', '0'),
  ('GL', 'ITOfPurchase', '', 'watermark: purchase invoices', '0'),
  ('GL', 'ITOfSale', '', 'watermark: sales invoices', '0'),
  ('GL', 'ITOfPOrder', '', 'watermark: purchase contracts', '0'),
  ('GL', 'ITOfSOrder', '', 'watermark: sales contracts', '0');

INSERT INTO t_RP_SystemProfile (FCategory, FKey, FValue, FDescription) VALUES
  ('ARP', 'FAPCurYear', '2026', 'current year of payables'),
  ('ARP', 'FAPCurPeriod', '1', 'current period of payables'),
  ('ARP', 'FARCurYear', '2026', 'current year of receivables'),
  ('ARP', 'FARCurPeriod', '1', 'current period of receivables');

INSERT INTO t_ItemClass (FItemClassID, FNumber, FName, FSQLTableName, FImport, FType) VALUES
  (1, '001', 'Customers', 't_Organization', 0, 0),
  (2, '002', 'Departments', 't_Department', 0, 0),
  (3, '003', 'Employees', 't_Emp', 0, 0),
  (8, '008', 'Settlement methods', 't_Settle', 0, 0),
  (47, '047', 'Suppliers', 't_Supplier', 0, 0),
  (48, '048', 'Materials', 't_ICItem', 0, 0);

-- Currency 0 stands for all currencies: the balance tables keep totals under it, and the report
-- sources join their rows with t_Currency, so without it those totals would vanish from them.
-- No entry carries it.
INSERT INTO t_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate) VALUES
  (0, '*', 'All currencies', '*', 1),
  (1, 'RMB', 'Renminbi', '*', 1);

-- The administrators group. `glimport init` adds the administrator user mapped to the account
-- that runs it (t_User FUserID 16 with FSID = that login, member of group 1).
INSERT INTO t_User (FUserID, FName, FSID, FType, FDescription) VALUES
  (1, 'Administrators', NULL, 1, 'administrators group');

-- =============================================================================================
-- Shared ledger utilities: account groups, the object reference check, the period of a date,
-- inter id numbers, item and item class rights and the log of the log service (their procedures
-- are in schema/gl-procedures.sql).
-- =============================================================================================

-- Account groups (assets, liabilities, ...); t_Account.FGroupID names one.
CREATE TABLE t_AcctGroup (
  FGroupID int NOT NULL PRIMARY KEY,
  FNumber varchar(30) NULL,
  FName varchar(80) NOT NULL
);

-- The procedure that answers whether an object is referenced (first row's FProcName).
CREATE TABLE t_ObjectRefs (
  FProcName varchar(128) NULL
);

-- The last inter id handed out per table by GetICMaxNum.
CREATE TABLE t_ICMaxNum (
  FTableName varchar(50) NOT NULL PRIMARY KEY,
  FMaxNum int NOT NULL DEFAULT 0
);

-- Usage rights on single items: the bits of FRightValue for a user or group (FUserID) on an
-- item (FItemID) of a kind of use (FTypeID).
CREATE TABLE t_ItemUsedRight (
  FTypeID int NOT NULL,
  FUserID int NOT NULL,
  FItemID int NOT NULL,
  FRightValue int NOT NULL DEFAULT 0,
  PRIMARY KEY (FTypeID, FUserID, FItemID)
);

-- Rights of a user on a whole item class.
CREATE TABLE t_UserItemClassRight (
  FUserID int NOT NULL,
  FItemClassID int NOT NULL,
  FUserItemClassRight int NOT NULL DEFAULT 0,
  PRIMARY KEY (FUserID, FItemClassID)
);

-- Log records written by the log service (OPVBase.LogServer).
CREATE TABLE t_Log (
  FLogID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  FDate datetime NOT NULL,
  FUserID int NOT NULL DEFAULT 0,
  FText varchar(2000) NOT NULL DEFAULT '',
  FNumber int NOT NULL DEFAULT 0,
  FDetail varchar(255) NOT NULL DEFAULT '',
  FMachineName varchar(128) NOT NULL DEFAULT '',
  FIP varchar(64) NOT NULL DEFAULT ''
);

-- FControl 1 marks measure units and settlement methods that the group presets.
ALTER TABLE t_MeasureUnit ADD FControl smallint NOT NULL DEFAULT 0;
ALTER TABLE t_Settle ADD FControl smallint NOT NULL DEFAULT 0;

-- Item class names in the languages other than Simplified Chinese (column FName_ and the
-- language id of the property string).
ALTER TABLE t_ItemClass ADD FName_ENG varchar(80) NULL, FName_CHT varchar(80) NULL;
UPDATE t_ItemClass SET FName_ENG = FName, FName_CHT = FName;

INSERT INTO t_ObjectRefs (FProcName) VALUES ('sp_ObjectIsReferenced');
GO

-- =============================================================================================
-- Object-in-use check, voucher journal and unposted voucher sums: where objects are referenced,
-- the tables the journal query reads and the view of unposted movements. Databases made by an
-- earlier `glimport init` get the same from schema/gl-upgrade.sql.
-- =============================================================================================

-- Properties of item classes that refer to an object table (FSrcTable) or, for items, to the
-- items of class FSearch: the column FSQLColumnName of the class table (t_ItemClass.FSQLTableName).
CREATE TABLE t_ItemPropDesc (
  FItemClassID int NOT NULL,
  FSQLColumnName varchar(80) NOT NULL,
  FSrcTable varchar(80) NULL,
  FSearch int NOT NULL DEFAULT 0,
  FName varchar(80) NULL
);

-- Registered references: the column FColumn of table FTable holds ids of objects of type
-- FObjectType (of item class FItemClassID, -1 for every class); FDescription says where.
CREATE TABLE t_BASE_ObjectInUsed (
  FObjectType int NOT NULL,
  FItemClassID int NULL,
  FTable varchar(80) NOT NULL,
  FColumn varchar(80) NOT NULL,
  FDescription varchar(255) NOT NULL,
  FDescription_ENG varchar(255) NULL,
  FDescription_CHT varchar(255) NULL
);

-- Bill fields of the industrial bill module: field FFieldName of table FTableName looks up item
-- class FLookupClassID; the bill's class type (icClassType) names its header table.
CREATE TABLE icClassTableInfo (
  FClassTypeID int NOT NULL,
  FBillTypeID int NOT NULL DEFAULT 1,
  FTableName varchar(80) NOT NULL,
  FFieldName varchar(80) NOT NULL,
  FLookupClassID int NOT NULL DEFAULT 0,
  FSourceType int NOT NULL DEFAULT 1,
  FCtlType int NOT NULL DEFAULT 1,
  FKeyWord varchar(80) NOT NULL DEFAULT ''
);
CREATE TABLE icClassType (
  FID int NOT NULL PRIMARY KEY,
  FName varchar(80) NOT NULL,
  FName_CHS varchar(80) NULL,
  FName_ENG varchar(80) NULL,
  FName_CHT varchar(80) NULL,
  FTableName varchar(80) NULL,
  FPrimaryKey varchar(80) NULL,
  FClassTypeKey varchar(80) NULL
);

-- Sub messages (FTypeID their kind) and stock places, objects of the reference check.
CREATE TABLE t_SubMessage (
  FInterID int NOT NULL PRIMARY KEY,
  FTypeID int NOT NULL DEFAULT 0,
  FID varchar(80) NULL,
  FName varchar(80) NULL
);
CREATE TABLE t_StockPlace (
  FSPID int NOT NULL PRIMARY KEY,
  FNumber varchar(80) NULL,
  FName varchar(80) NULL
);

INSERT INTO t_ItemPropDesc (FItemClassID, FSQLColumnName, FSrcTable, FSearch, FName) VALUES
  (8, 'FAccountID', 't_Account', 0, 'Account'),
  (3, 'FDepartmentID', 't_Item', 2, 'Department'),
  (2, 'FManager', 't_Item', 3, 'Manager'),
  (48, 'FUnitID', 't_MeasureUnit', 0, 'Unit');

INSERT INTO t_BASE_ObjectInUsed (FObjectType, FItemClassID, FTable, FColumn, FDescription, FDescription_ENG, FDescription_CHT) VALUES
  (0, 0, 't_VoucherEntry', 'FAccountID', '凭证分录', 'Voucher entries', '憑證分錄'),
  (0, 0, 't_VoucherEntry', 'FAccountID2', '凭证分录对方科目', 'Voucher entries (second account)', '憑證分錄對方科目'),
  (0, 0, 't_Account', 'FParentID', '下级科目', 'Sub-accounts', '下級科目'),
  (1, 0, 't_Account', 'FCurrencyID', '会计科目', 'Accounts', '會計科目'),
  (1, 0, 't_VoucherEntry', 'FCurrencyID', '凭证分录', 'Voucher entries', '憑證分錄'),
  (3, -1, 't_ItemDetailV', 'FItemID', '核算项目组合', 'Item combinations', '核算項目組合'),
  (5, 0, 't_Voucher', 'FGroupID', '凭证', 'Vouchers', '憑證'),
  (7, 0, 't_Account', 'FMeasureUnitID', '会计科目', 'Accounts', '會計科目'),
  (7, 0, 't_VoucherEntry', 'FMeasureUnitID', '凭证分录', 'Voucher entries', '憑證分錄'),
  (10, 0, 't_VoucherEntry', 'FSettleTypeID', '凭证分录', 'Voucher entries', '憑證分錄');

-- What the voucher journal reads beside the vouchers: the columns of the voucher tables' common
-- column block (the three voucher tables keep one layout), the entries' cash flow, resource and
-- task, the accounts' cash flow, cash, bank and contact marks, settlement names,
-- voucher template types and the frameworks of accounts and items.
ALTER TABLE t_Voucher ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL;
ALTER TABLE t_VoucherAdjust ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL;
ALTER TABLE t_VoucherBlankout ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL;
ALTER TABLE t_VoucherEntry ADD FCashFlowItem int NOT NULL DEFAULT 0, FReSourceID int NOT NULL DEFAULT 0,
  FTaskID int NOT NULL DEFAULT 0;
ALTER TABLE t_Account ADD FIsCashFlow smallint NOT NULL DEFAULT 0,
  FIsCash smallint NOT NULL DEFAULT 0, FIsBank smallint NOT NULL DEFAULT 0, FContact smallint NOT NULL DEFAULT 0;
ALTER TABLE t_Settle ADD FNumber varchar(80) NULL, FName varchar(80) NULL;

-- Voucher template types (t_Voucher.FTranType) with their module, names per language.
CREATE TABLE t_VoucherTplType (
  FTplTypeID int NOT NULL PRIMARY KEY,
  FTplTypeName varchar(80) NOT NULL,
  FTplTypeName_ENG varchar(80) NULL,
  FTplTypeName_CHT varchar(80) NULL,
  FModuleName varchar(80) NOT NULL DEFAULT '',
  FModuleName_ENG varchar(80) NULL,
  FModuleName_CHT varchar(80) NULL
);

-- Reporting frameworks and their accounts (FItemType 0) and items (FItemType 1).
CREATE TABLE t_Gr_FrameWork (
  FFrameWorkID int NOT NULL PRIMARY KEY,
  FNumber varchar(80) NOT NULL,
  FName varchar(80) NOT NULL
);
CREATE TABLE t_Gr_FrameWorkItem (
  FFrameWorkID int NOT NULL,
  FItemID int NOT NULL,
  FItemType int NOT NULL DEFAULT 0
);
GO

-- Debit and credit sums of the unposted vouchers (ordinary and adjusting) per year, period,
-- account and currency, repeated for every account above the entry's account; balance-shaped.
CREATE VIEW v_SumUpostVoucher AS
SELECT mt.FYear, mt.FPeriod, a.FAccountID, a.FNumber FAccountNumber, a.FName FAccountName,
       a.FGroupID FAccountGroup, a.FLevel FAccountLevel, a.FDetail FAccountDetail, a.FDC,
       mt.FCurrencyID, mt.FCurrencyNumber, mt.FCurrencyName,
       mt.FBeginBalanceFor, mt.FDebitFor, mt.FCreditFor, mt.FYtdDebitFor, mt.FYtdCreditFor,
       mt.FDebitFor - mt.FCreditFor FEndBalanceFor,
       mt.FBeginBalance, mt.FDebit, mt.FCredit, mt.FYtdDebit, mt.FYtdCredit,
       mt.FDebit - mt.FCredit FEndBalance
  FROM (SELECT v.FYear, v.FPeriod, a.FAccountID, a.FNumber FAccountNumber,
               c.FCurrencyID, c.FNumber FCurrencyNumber, c.FName FCurrencyName,
               0 FBeginBalanceFor,
               SUM(e.FAmountFor * e.FDC) FDebitFor, SUM(e.FAmountFor * (1 - e.FDC)) FCreditFor,
               SUM(e.FAmountFor * e.FDC) FYtdDebitFor, SUM(e.FAmountFor * (1 - e.FDC)) FYtdCreditFor,
               0 FEndBalanceFor, 0 FBeginBalance,
               SUM(e.FAmount * e.FDC) FDebit, SUM(e.FAmount * (1 - e.FDC)) FCredit,
               SUM(e.FAmount * e.FDC) FYtdDebit, SUM(e.FAmount * (1 - e.FDC)) FYtdCredit,
               0 FEndBalance
          FROM (SELECT FVoucherID, FYear, FPeriod, FPosted FROM t_Voucher
                UNION ALL
                SELECT FVoucherID, FYear, FPeriod, FPosted FROM t_VoucherAdjust) v,
               t_VoucherEntry e, t_Account a, t_Currency c
         WHERE v.FVoucherID = e.FVoucherID AND e.FAccountID = a.FAccountID
           AND e.FCurrencyID = c.FCurrencyID AND v.FPosted = 0
         GROUP BY v.FYear, v.FPeriod, a.FAccountID, a.FNumber, c.FCurrencyID, c.FNumber, c.FName) mt,
       t_Account a
 WHERE mt.FAccountNumber LIKE a.FNumber + '.%' OR mt.FAccountNumber = a.FNumber
