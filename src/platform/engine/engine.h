// The embedded SQL Server engine: runs Transact-SQL batches on SQLite database files.
//
// This header is the engine's whole public surface; only the ADO layer includes it. Nothing of
// SQLite shows through it.
//
// A "server" is a directory; a "database" (catalog) is the file <catalog>.sqlite in it. A
// Database is one physical connection to one catalog; a Session is one logical connection (what
// an ADO Connection holds). Several sessions may share one Database: they then see each other's
// uncommitted writes and commit or roll back together (this is how connections enlisted in one
// host transaction behave). `#` temporary tables belong to the session that made them, even
// when the Database is shared, and are dropped when the session is destroyed.
//
// A target whose catalog is master is the server itself (an ADO connection string without
// Initial Catalog opens master, the login's default database; an empty name still fails with
// 4060). Its Database is an in-memory one (no file is made for it, nothing made in it is kept)
// on which `CREATE DATABASE name` makes a catalog, `DROP DATABASE [IF EXISTS] name` removes
// one (its file with the WAL and shared-memory files; 3702 while a Database of this process
// holds it open, 3701 when missing, 3708 for master and tempdb), and `DB_ID('name')`,
// `SELECT name, database_id FROM sys.databases` and `master..sysdatabases` (name, dbid) tell
// which catalogs exist. These also work on a catalog's session, for the catalog's server. Names
// are file names: DB_ID matches them with regard to case, as opening one does. Database ids are
// 1 for master, 2 for tempdb and from 5 for the catalogs in name order, so creating or dropping
// a catalog may renumber others. CREATE and DROP DATABASE are refused inside an explicit
// transaction (226, 574): a file made or removed cannot be rolled back.
//
// Outside an explicit Begin() on its Database, every statement commits on its own. Two
// processes that write the same catalog wait for each other (busy timeout) and never corrupt it.
//
// Errors are raised as engine::Error with SQL Server's native number (208 unknown object,
// 207 unknown column, 102 syntax, 515 NULL into NOT NULL, 2627 duplicate key, 2601 duplicate
// in a unique index, 8152 text too long, 512 subquery with several rows, 544 identity value
// without IDENTITY_INSERT, 8134 division by zero, 4060 cannot open database, ...), its SQL
// state and its message text. As in SQL Server, a constraint, truncation, 512 or arithmetic
// error ends only its statement: the rest of the batch still runs and the first such error is
// raised when the batch ends. Syntax, name and conversion errors end the batch.
//
// Numbers of decimal and money columns are rounded to the column's scale when written and
// are exact (sums, + - *, comparisons) for values of up to 15 significant digits, e.g.
// 999,999,999,999.99 or 99,999,999,999.9999; larger values keep 15 to 17 digits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace engine {

using automation::Variant;

// A failure as SQL Server reports it: native number, SQL state, message, severity (level),
// state, and the line of the batch (from 1) on which the failing statement starts; 0 while
// the line is not known yet (Session::Execute always fills it in).
class Error : public std::runtime_error {
 public:
  Error(int32_t nativeError, std::string sqlState, const std::string& message, int severity = 16,
        int state = 1)
      : std::runtime_error(message), nativeError_(nativeError), sqlState_(std::move(sqlState)),
        severity_(severity), state_(state) {}
  int32_t NativeError() const { return nativeError_; }
  const std::string& SqlState() const { return sqlState_; }
  int Severity() const { return severity_; }
  // The column a constraint error is about (515 NOT NULL, 8152 length), with its table when the
  // database names it; both "" otherwise. Not part of the message, which stays SQL Server's.
  const std::string& Table() const { return table_; }
  const std::string& Column() const { return column_; }
  Error& SetColumn(std::string table, std::string column) {
    table_ = std::move(table);
    column_ = std::move(column);
    return *this;
  }
  int State() const { return state_; }
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }

 private:
  int32_t nativeError_;
  std::string sqlState_;
  int severity_;
  std::string table_;
  std::string column_;
  int state_;
  int line_ = 0;
};

// The SQL state of a query timeout (CommandTimeout elapsed); such an error has native number 0.
inline constexpr const char* kTimeoutSqlState = "HYT00";

// Where a catalog lives. `server` is the connection string's Data Source: a directory path, or
// a bare name looked up under the data root (setting GLIMPORT_DATA_ROOT, default "./data").
struct Target {
  std::string server;
  std::string catalog;
};

// The directory that a Data Source names.
std::string ResolveServerDirectory(const std::string& server);
// The file of a catalog.
std::string CatalogPath(const Target& target);
// Makes a new, empty catalog; raises 1801 when it exists already or is named master or tempdb.
// Creates the server directory.
void CreateCatalog(const Target& target);
bool CatalogExists(const Target& target);
// True when the target names the server itself (the catalog master, any case): see above.
bool IsServerLevel(const Target& target);

// Column types as ADO type codes (adInteger 3, adVarChar 200, ...), so that the ADO layer can
// describe fields without knowing SQL types.
struct Column {
  std::string name;
  int32_t adoType = 12;      // adVariant when unknown
  int32_t definedSize = 0;   // characters for texts, bytes for binaries, 0 otherwise
};

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<Variant>> rows;
};

enum class Direction { Input = 1, Output = 2, InputOutput = 3, ReturnValue = 4 };

// A bound parameter. `value` already has the type the ADO layer decided (it converts and checks
// sizes); output and in/out parameters receive their value back after the call.
struct Param {
  Variant value;
  Direction direction = Direction::Input;
  std::string name;  // used by procedure calls; empty for positional `?` markers
};

struct Result {
  std::vector<ResultSet> resultSets;   // one per row-returning statement, in order
  int64_t rowsAffected = -1;           // of the last row-changing statement, -1 when none
  Variant returnValue;                 // procedures: the RETURN value
};

// One physical connection to one catalog. Thread-compatible: use from one thread at a time.
class Database {
 public:
  // Raises 4060 ("Cannot open database ...") when the catalog does not exist. A server-level
  // target opens the server's in-memory Database.
  static std::shared_ptr<Database> Open(const Target& target);
  virtual ~Database() = default;

  // Explicit transaction around everything run on this Database until Commit or Rollback.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;
  virtual const Target& GetTarget() const = 0;
};

// One logical connection. Thread-compatible.
class Session {
 public:
  // A session on a Database of its own (autocommit), or on a shared one.
  static std::unique_ptr<Session> Open(const Target& target);
  static std::unique_ptr<Session> Open(std::shared_ptr<Database> database);
  virtual ~Session() = default;

  // Runs a batch. `?` markers are numbered across the whole batch, including both branches of
  // an IF, in the order they appear in the text; params[i] binds the i-th marker.
  virtual Result Execute(std::string_view batch, std::vector<Param>& params) = 0;
  // Calls a stored procedure by name with named or positional parameters.
  virtual Result ExecuteProcedure(std::string_view name, std::vector<Param>& params) = 0;
  // Seconds that each later Execute or ExecuteProcedure may run (0: no limit, the default).
  // When they have passed, the running statement is interrupted, the session's open
  // transaction is rolled back and Error(0, kTimeoutSqlState, "Query timeout expired") is
  // raised.
  virtual void SetCommandTimeout(int32_t seconds) = 0;

  virtual Database& GetDatabase() = 0;
};

// What a stored procedure written in C++ receives when it is called (through
// Session::ExecuteProcedure or EXEC in a batch).
class ProcedureContext {
 public:
  virtual ~ProcedureContext() = default;
  // The call's parameters in order; names are given without '@' (empty for positional ones).
  // Output and in/out parameters are written back to the caller after the call.
  virtual std::vector<Param>& Params() = 0;
  // The parameter of this name (with or without '@', any case), else the one at `position`
  // among the parameters that are not return values; nullptr when there is none.
  virtual Param* Find(std::string_view name, size_t position) = 0;
  // Runs Transact-SQL on the calling session: same transaction, same # tables.
  virtual Result Execute(std::string_view batch, std::vector<Param>& params) = 0;
  virtual void AddResultSet(ResultSet resultSet) = 0;
  virtual void SetReturnValue(Variant value) = 0;
};

using Procedure = std::function<void(ProcedureContext&)>;

// Registers a procedure by name (without regard to case) for every database of the process;
// a later registration of the same name replaces the earlier one. Unknown procedures raise
// 2812 ("Could not find stored procedure '...'.").
void RegisterProcedure(const std::string& name, Procedure procedure);

}  // namespace engine
