-- Brings a GL database made by an earlier `glimport init` up to the tables of schema/gl.sql that
-- it lacks: the fiscal calendar (t_PeriodDate), the DBMS catalog (t_SupportedProc,
-- t_DataTypeInfo), the balance and adjusting-period tables of the posting library and the
-- reference catalogs of the object-in-use check, the tables and columns of the shared ledger
-- utilities and currency 0, each created and seeded only when missing (the view is made
-- again), and the indexes that keep an import linear. schema/gl-procedures.sql follows it with
-- the procedures. Safe to run again:
--   glimport init --upgrade --server DIR --database NAME
-- The import itself does not read these tables, so an older ledger imports without them; the
-- posting library and the data source's catalog need them.

IF OBJECT_ID('t_PeriodDate') IS NULL
BEGIN
  CREATE TABLE t_PeriodDate (
    FYear int NOT NULL,
    FPeriod int NOT NULL,
    FStartDate datetime NOT NULL,
    FEndDate datetime NOT NULL,
    PRIMARY KEY (FYear, FPeriod)
  )
  INSERT INTO t_PeriodDate (FYear, FPeriod, FStartDate, FEndDate) VALUES
    (2026, 1, '2026-01-01', '2026-01-31'), (2026, 2, '2026-02-01', '2026-02-28'),
    (2026, 3, '2026-03-01', '2026-03-31'), (2026, 4, '2026-04-01', '2026-04-30'),
    (2026, 5, '2026-05-01', '2026-05-31'), (2026, 6, '2026-06-01', '2026-06-30'),
    (2026, 7, '2026-07-01', '2026-07-31'), (2026, 8, '2026-08-01', '2026-08-31'),
    (2026, 9, '2026-09-01', '2026-09-30'), (2026, 10, '2026-10-01', '2026-10-31'),
    (2026, 11, '2026-11-01', '2026-11-30'), (2026, 12, '2026-12-01', '2026-12-31')
END

IF OBJECT_ID('t_SupportedProc') IS NULL
BEGIN
  CREATE TABLE t_SupportedProc (
    FProcName varchar(128) NOT NULL PRIMARY KEY
  )
  INSERT INTO t_SupportedProc (FProcName) SELECT name FROM sysobjects WHERE xtype = 'P'
END

IF OBJECT_ID('t_DataTypeInfo') IS NULL
BEGIN
  CREATE TABLE t_DataTypeInfo (
    FDataType int NOT NULL PRIMARY KEY,
    FTypeName varchar(60) NOT NULL,
    FMaxPrecision int NULL,
    FMaxScale int NULL,
    FMinScale int NULL,
    FActualType int NOT NULL,
    FActualSize int NULL,
    FBindType int NOT NULL
  )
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
    (205, 'image', NULL, NULL, NULL, 205, 2147483647, 205)
END

-- The balance tables and adjusting periods of the posting library, t_Account.FDelete (the
-- accounts' one deletion mark) and the
-- empty item combination 0.

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Account') AND name = 'FDelete')
  ALTER TABLE t_Account ADD FDelete smallint NOT NULL DEFAULT 0

-- Older ledgers kept a second mark, FDeleted, that nothing read: its marks move to FDelete, the
-- one the ledger's account lists and the journal read, and it goes.
IF EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Account') AND name = 'FDeleted')
BEGIN
  UPDATE t_Account SET FDelete = 1 WHERE FDeleted <> 0
  ALTER TABLE t_Account DROP COLUMN FDeleted
END

IF OBJECT_ID('t_Balance') IS NULL
BEGIN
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
  )
END

IF OBJECT_ID('t_QuantityBalance') IS NULL
BEGIN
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
  )
END

IF OBJECT_ID('t_ProfitAndLoss') IS NULL
BEGIN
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
  )
END

IF OBJECT_ID('t_VoucherAdjust') IS NULL
BEGIN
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
  )
END

IF OBJECT_ID('t_VoucherBlankout') IS NULL
BEGIN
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
  )
END

IF OBJECT_ID('t_GlAdjustPeriod') IS NULL
BEGIN
  CREATE TABLE t_GlAdjustPeriod (
    FNumber int NOT NULL PRIMARY KEY
  )
END

IF OBJECT_ID('t_GlAdjustPeriodEntry') IS NULL
BEGIN
  CREATE TABLE t_GlAdjustPeriodEntry (
    FYear int NOT NULL,
    FPeriod int NOT NULL,
    FClosePeriod smallint NOT NULL DEFAULT 0,
    PRIMARY KEY (FYear, FPeriod)
  )
END

IF NOT EXISTS (SELECT 1 FROM t_ItemDetail WHERE FDetailID = 0)
BEGIN
  SET IDENTITY_INSERT t_ItemDetail ON
  INSERT INTO t_ItemDetail (FDetailID, FDetailCount) VALUES (0, 0)
  SET IDENTITY_INSERT t_ItemDetail OFF
END
-- Currency 0, under which the balance tables keep their all-currency totals.

IF NOT EXISTS (SELECT 1 FROM t_Currency WHERE FCurrencyID = 0)
  INSERT INTO t_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate)
  VALUES (0, '*', 'All currencies', '*', 1)

-- The shared ledger utilities: account groups, the object reference check's procedure name,
-- inter id numbers, item and item class rights, the log service's table, the preset marks of
-- units and settlement methods and the item class names per language. Their procedures are
-- in schema/gl-procedures.sql.

IF OBJECT_ID('t_AcctGroup') IS NULL
  CREATE TABLE t_AcctGroup (
    FGroupID int NOT NULL PRIMARY KEY,
    FNumber varchar(30) NULL,
    FName varchar(80) NOT NULL
  )

IF OBJECT_ID('t_ObjectRefs') IS NULL
BEGIN
  CREATE TABLE t_ObjectRefs (
    FProcName varchar(128) NULL
  )
  INSERT INTO t_ObjectRefs (FProcName) VALUES ('sp_ObjectIsReferenced')
END

IF OBJECT_ID('t_ICMaxNum') IS NULL
  CREATE TABLE t_ICMaxNum (
    FTableName varchar(50) NOT NULL PRIMARY KEY,
    FMaxNum int NOT NULL DEFAULT 0
  )

IF OBJECT_ID('t_ItemUsedRight') IS NULL
  CREATE TABLE t_ItemUsedRight (
    FTypeID int NOT NULL,
    FUserID int NOT NULL,
    FItemID int NOT NULL,
    FRightValue int NOT NULL DEFAULT 0,
    PRIMARY KEY (FTypeID, FUserID, FItemID)
  )

IF OBJECT_ID('t_UserItemClassRight') IS NULL
  CREATE TABLE t_UserItemClassRight (
    FUserID int NOT NULL,
    FItemClassID int NOT NULL,
    FUserItemClassRight int NOT NULL DEFAULT 0,
    PRIMARY KEY (FUserID, FItemClassID)
  )

IF OBJECT_ID('t_Log') IS NULL
  CREATE TABLE t_Log (
    FLogID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    FDate datetime NOT NULL,
    FUserID int NOT NULL DEFAULT 0,
    FText varchar(2000) NOT NULL DEFAULT '',
    FNumber int NOT NULL DEFAULT 0,
    FDetail varchar(255) NOT NULL DEFAULT '',
    FMachineName varchar(128) NOT NULL DEFAULT '',
    FIP varchar(64) NOT NULL DEFAULT ''
  )

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_MeasureUnit') AND name = 'FControl')
  ALTER TABLE t_MeasureUnit ADD FControl smallint NOT NULL DEFAULT 0

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Settle') AND name = 'FControl')
  ALTER TABLE t_Settle ADD FControl smallint NOT NULL DEFAULT 0

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_ItemClass') AND name = 'FName_ENG')
  ALTER TABLE t_ItemClass ADD FName_ENG varchar(80) NULL, FName_CHT varchar(80) NULL
GO

-- New language columns start with the Simplified Chinese name, as a new ledger's do.
UPDATE t_ItemClass SET FName_ENG = FName WHERE FName_ENG IS NULL
UPDATE t_ItemClass SET FName_CHT = FName WHERE FName_CHT IS NULL

-- The reference catalogs of the object-in-use check (t_ItemPropDesc, t_BASE_ObjectInUsed, the
-- bill field tables) and the objects it checks (t_SubMessage, t_StockPlace).

IF OBJECT_ID('t_ItemPropDesc') IS NULL
BEGIN
  CREATE TABLE t_ItemPropDesc (
    FItemClassID int NOT NULL,
    FSQLColumnName varchar(80) NOT NULL,
    FSrcTable varchar(80) NULL,
    FSearch int NOT NULL DEFAULT 0,
    FName varchar(80) NULL
  )
  INSERT INTO t_ItemPropDesc (FItemClassID, FSQLColumnName, FSrcTable, FSearch, FName) VALUES
    (8, 'FAccountID', 't_Account', 0, 'Account'),
    (3, 'FDepartmentID', 't_Item', 2, 'Department'),
    (2, 'FManager', 't_Item', 3, 'Manager'),
    (48, 'FUnitID', 't_MeasureUnit', 0, 'Unit')
END

IF OBJECT_ID('t_BASE_ObjectInUsed') IS NULL
BEGIN
  CREATE TABLE t_BASE_ObjectInUsed (
    FObjectType int NOT NULL,
    FItemClassID int NULL,
    FTable varchar(80) NOT NULL,
    FColumn varchar(80) NOT NULL,
    FDescription varchar(255) NOT NULL,
    FDescription_ENG varchar(255) NULL,
    FDescription_CHT varchar(255) NULL
  )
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
    (10, 0, 't_VoucherEntry', 'FSettleTypeID', '凭证分录', 'Voucher entries', '憑證分錄')
END

IF OBJECT_ID('icClassTableInfo') IS NULL
BEGIN
  CREATE TABLE icClassTableInfo (
    FClassTypeID int NOT NULL,
    FBillTypeID int NOT NULL DEFAULT 1,
    FTableName varchar(80) NOT NULL,
    FFieldName varchar(80) NOT NULL,
    FLookupClassID int NOT NULL DEFAULT 0,
    FSourceType int NOT NULL DEFAULT 1,
    FCtlType int NOT NULL DEFAULT 1,
    FKeyWord varchar(80) NOT NULL DEFAULT ''
  )
END

IF OBJECT_ID('icClassType') IS NULL
BEGIN
  CREATE TABLE icClassType (
    FID int NOT NULL PRIMARY KEY,
    FName varchar(80) NOT NULL,
    FName_CHS varchar(80) NULL,
    FName_ENG varchar(80) NULL,
    FName_CHT varchar(80) NULL,
    FTableName varchar(80) NULL,
    FPrimaryKey varchar(80) NULL,
    FClassTypeKey varchar(80) NULL
  )
END

IF OBJECT_ID('t_SubMessage') IS NULL
BEGIN
  CREATE TABLE t_SubMessage (
    FInterID int NOT NULL PRIMARY KEY,
    FTypeID int NOT NULL DEFAULT 0,
    FID varchar(80) NULL,
    FName varchar(80) NULL
  )
END

IF OBJECT_ID('t_StockPlace') IS NULL
BEGIN
  CREATE TABLE t_StockPlace (
    FSPID int NOT NULL PRIMARY KEY,
    FNumber varchar(80) NULL,
    FName varchar(80) NULL
  )
END

-- What the voucher journal reads, and the view of unposted voucher sums.

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Voucher') AND name = 'FBrNo')
  ALTER TABLE t_Voucher ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_VoucherAdjust') AND name = 'FBrNo')
  ALTER TABLE t_VoucherAdjust ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_VoucherBlankout') AND name = 'FBrNo')
  ALTER TABLE t_VoucherBlankout ADD FBrNo varchar(10) NOT NULL DEFAULT '0', FHandler varchar(50) NULL,
  FOwnerGroupID int NOT NULL DEFAULT 0, FObjectName varchar(100) NULL, FParameter varchar(100) NULL,
  FFrameWorkID int NOT NULL DEFAULT 0, FFootNote varchar(255) NULL, UUID varchar(36) NULL,
  FMODIFYTIME datetime NULL

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_VoucherEntry') AND name = 'FCashFlowItem')
  ALTER TABLE t_VoucherEntry ADD FCashFlowItem int NOT NULL DEFAULT 0, FReSourceID int NOT NULL DEFAULT 0,
  FTaskID int NOT NULL DEFAULT 0

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Account') AND name = 'FIsCashFlow')
  ALTER TABLE t_Account ADD FIsCashFlow smallint NOT NULL DEFAULT 0,
  FIsCash smallint NOT NULL DEFAULT 0, FIsBank smallint NOT NULL DEFAULT 0, FContact smallint NOT NULL DEFAULT 0

IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE id = OBJECT_ID('t_Settle') AND name = 'FNumber')
  ALTER TABLE t_Settle ADD FNumber varchar(80) NULL, FName varchar(80) NULL

IF OBJECT_ID('t_VoucherTplType') IS NULL
BEGIN
  CREATE TABLE t_VoucherTplType (
    FTplTypeID int NOT NULL PRIMARY KEY,
    FTplTypeName varchar(80) NOT NULL,
    FTplTypeName_ENG varchar(80) NULL,
    FTplTypeName_CHT varchar(80) NULL,
    FModuleName varchar(80) NOT NULL DEFAULT '',
    FModuleName_ENG varchar(80) NULL,
    FModuleName_CHT varchar(80) NULL
  )
END

IF OBJECT_ID('t_Gr_FrameWork') IS NULL
BEGIN
  CREATE TABLE t_Gr_FrameWork (
    FFrameWorkID int NOT NULL PRIMARY KEY,
    FNumber varchar(80) NOT NULL,
    FName varchar(80) NOT NULL
  )
END

IF OBJECT_ID('t_Gr_FrameWorkItem') IS NULL
BEGIN
  CREATE TABLE t_Gr_FrameWorkItem (
    FFrameWorkID int NOT NULL,
    FItemID int NOT NULL,
    FItemType int NOT NULL DEFAULT 0
  )
END

IF OBJECT_ID('v_SumUpostVoucher') IS NOT NULL
  DROP VIEW v_SumUpostVoucher

-- The indexes of the per-row lookups and the fix-ups, each made only when missing.
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_User') AND name = 'ix_t_User_SID')
  CREATE INDEX ix_t_User_SID ON t_User (FSID)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_Account') AND name = 'ix_t_Account_Number')
  CREATE INDEX ix_t_Account_Number ON t_Account (FNumber)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_Item') AND name = 'ix_t_Item_ExternID')
  CREATE INDEX ix_t_Item_ExternID ON t_Item (FExternID)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_Item') AND name = 'ix_t_Item_Number')
  CREATE INDEX ix_t_Item_Number ON t_Item (FNumber)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_ItemDetail') AND name = 'ix_t_ItemDetail_Items')
  CREATE INDEX ix_t_ItemDetail_Items ON t_ItemDetail (FDetailCount, F1, F2, F3, F8, F47, F48)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_RP_ICItem') AND name = 'ix_t_RP_ICItem_Number')
  CREATE INDEX ix_t_RP_ICItem_Number ON t_RP_ICItem (FNumber)
IF NOT EXISTS (SELECT * FROM sysindexes WHERE id = OBJECT_ID('t_Voucher') AND name = 'ix_t_Voucher_Number')
  CREATE INDEX ix_t_Voucher_Number ON t_Voucher (FYear, FPeriod, FGroupID, FNumber)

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
GO
