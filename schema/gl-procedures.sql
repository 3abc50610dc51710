-- The stored procedures of the ledger, each in one place. Run after schema/gl.sql by
-- `glimport init` and after schema/gl-upgrade.sql by `glimport init --upgrade`: every procedure
-- is dropped when it exists and made again, so a new ledger and an upgraded one end with the
-- same texts, and the script may run again. t_SupportedProc then lists the procedures the
-- ledger has. A procedure added here needs nothing else.
IF OBJECT_ID('sp_ObjectIsReferenced') IS NOT NULL
  DROP PROCEDURE sp_ObjectIsReferenced
IF OBJECT_ID('sp_PeriodFromDate') IS NOT NULL
  DROP PROCEDURE sp_PeriodFromDate
IF OBJECT_ID('GetICMaxNum') IS NOT NULL
  DROP PROCEDURE GetICMaxNum
GO

-- Returns 1 when an item (item class @FItemClassID, item @FItemID) is used by an item
-- combination of an account or a voucher entry (t_ItemDetailV), else 0.
CREATE PROCEDURE sp_ObjectIsReferenced @FItemClassID int, @FItemID int AS
BEGIN
  IF EXISTS (SELECT 1 FROM t_ItemDetailV WHERE FItemClassID = @FItemClassID AND FItemID = @FItemID)
    RETURN 1
  RETURN 0
END
GO

-- The fiscal year (@FYear) and period (@FPeriod) of a date in t_PeriodDate, comparing whole
-- days; 0 and 0 for a date outside the calendar.
CREATE PROCEDURE sp_PeriodFromDate @FDate datetime, @FYear int OUTPUT, @FPeriod int OUTPUT AS
BEGIN
  DECLARE @Day varchar(10)
  SET @Day = CONVERT(varchar(10), @FDate, 120)
  SET @FYear = 0
  SET @FPeriod = 0
  SELECT @FYear = FYear, @FPeriod = FPeriod FROM t_PeriodDate
   WHERE CONVERT(varchar(10), FStartDate, 120) <= @Day AND CONVERT(varchar(10), FEndDate, 120) >= @Day
END
GO

-- Hands out the next inter id of a table in @FInterID: one more than the last one handed out
-- for it (the first is 1). The name is a key of t_ICMaxNum only; no table is read by it.
CREATE PROCEDURE GetICMaxNum @TableName varchar(50), @FInterID int OUTPUT AS
BEGIN
  IF NOT EXISTS (SELECT 1 FROM t_ICMaxNum WHERE FTableName = @TableName)
    INSERT INTO t_ICMaxNum (FTableName, FMaxNum) VALUES (@TableName, 0)
  UPDATE t_ICMaxNum SET FMaxNum = FMaxNum + 1 WHERE FTableName = @TableName
  SELECT @FInterID = FMaxNum FROM t_ICMaxNum WHERE FTableName = @TableName
END
GO

-- The procedures the ledger now has, for the data source's catalog.
INSERT INTO t_SupportedProc (FProcName)
  SELECT name FROM sysobjects WHERE xtype = 'P' AND name NOT IN (SELECT FProcName FROM t_SupportedProc)
