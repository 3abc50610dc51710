// ADO: the database access objects the system uses (Connection, Command, Parameter, Recordset,
// Fields, Errors, Properties), over the embedded SQL Server engine.
//
// Contract:
//   - Objects are reference counted (shared_ptr) and made with their static Create().
//   - Recordsets are client-side and fully materialised: they move both ways, know their
//     RecordCount, and stay usable after their connection closes. A recordset can also be built
//     in memory (AppendField, Open, AddNew, SetValue, Update) and handed to a caller.
//   - Field and parameter lookups by name ignore letter case.
//   - Failures raise automation::Error. A database error has Number = the provider HRESULT
//     (kErrorsInCommand for statement errors, kCannotOpen for a connection that cannot open),
//     Source = kProviderSource and Description = the SQL Server message; the connection's Errors
//     collection then holds the same with NativeError (SQL Server's number, e.g. 208) and
//     SQLState. The collection is cleared at the start of each Execute or Open.
//   - A parameter whose value does not fit its declared type or size raises kParameterInvalid
//     (never a silent truncation). adSingle values travel as single precision, adBoolean as 0/1,
//     adDate/adDBTimeStamp as dates.
//   - The Provider key of the connection string picks the provider: SQLOLEDB, SQLOLEDB.1,
//     SQLNCLI*, MSOLEDBSQL* (or no Provider) open the embedded engine; others raise kNoProvider.
//     Data Source names the server directory, Initial Catalog the database.
//   - A connection opened on a thread while a host transaction is active enlists in it (see
//     interfaces/complus.h): all connections to one catalog in that transaction share one
//     physical connection and see each other's uncommitted writes; `#` tables stay private to
//     each connection and go when it closes. A connection opened outside a transaction commits
//     every statement on its own. The embedded engine takes a whole catalog's write lock when
//     the first connection to it enlists, so a connection outside the transaction that writes
//     to that catalog waits for the transaction to end (on the same thread: until the engine's
//     busy timeout fails it).
//   - Execute on a closed connection, or a command without an open connection, raises
//     kConnectionInvalid; other members of closed objects raise kObjectClosed.
//   - User ID and Password of the connection string are ignored by the embedded engine and are
//     never logged or put into an error description.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace ado {

using automation::Variant;

enum DataTypeEnum : int32_t {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adBigInt = 20,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
};

enum ParameterDirectionEnum : int32_t {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4,
};

enum CommandTypeEnum : int32_t {
  adCmdUnspecified = -1,
  adCmdText = 1,
  adCmdTable = 2,
  adCmdStoredProc = 4,
  adCmdUnknown = 8,
};

enum CursorLocationEnum : int32_t { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum : int32_t { adStateClosed = 0, adStateOpen = 1 };

// HRESULTs raised by the layer.
inline constexpr int32_t kErrorsInCommand = static_cast<int32_t>(0x80040E14);   // DB_E_ERRORSINCOMMAND
inline constexpr int32_t kQueryTimeout = static_cast<int32_t>(0x80040E31);      // DB_E_ABORTLIMITREACHED
inline constexpr int32_t kCannotOpen = static_cast<int32_t>(0x80004005);        // E_FAIL (login/open)
inline constexpr int32_t kItemNotFound = 3265;                                  // adErrItemNotFound
inline constexpr int32_t kObjectClosed = 3704;                                  // adErrObjectClosed
inline constexpr int32_t kNoCurrentRecord = 3021;                               // adErrNoCurrentRecord
inline constexpr int32_t kParameterInvalid = static_cast<int32_t>(0x80040E21);  // DB_E_ERRORSOCCURRED
inline constexpr int32_t kNoProvider = 3706;                                    // adErrProviderNotFound
inline constexpr int32_t kConnectionInvalid = 3709;                             // adErrInvalidConnection
inline constexpr const char* kProviderSource = "Microsoft OLE DB Provider for SQL Server";
inline constexpr const char* kAdoSource = "ADODB";

class Connection;
class Command;
class Parameter;
class Recordset;
using ConnectionPtr = std::shared_ptr<Connection>;
using CommandPtr = std::shared_ptr<Command>;
using ParameterPtr = std::shared_ptr<Parameter>;
using RecordsetPtr = std::shared_ptr<Recordset>;

// One error of a connection's Errors collection. Class (severity), State and LineNumber are
// what SQL Server's provider adds to a server error (0 for errors that are not the server's).
struct ErrorItem {
  int32_t Number = 0;
  std::string Source;
  std::string Description;
  int32_t NativeError = 0;
  std::string SQLState;
  int32_t Class = 0;
  int32_t State = 0;
  int32_t LineNumber = 0;
};

// Named values of a connection (the provider properties). Lookup ignores case; a missing
// name raises kItemNotFound.
class Properties {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Contains(const std::string& name) const;
  const Variant& Item(const std::string& name) const;
  void Set(const std::string& name, Variant value);
  const std::vector<std::pair<std::string, Variant>>& Items() const { return items_; }

 private:
  std::vector<std::pair<std::string, Variant>> items_;
};

class Field {
 public:
  Field(std::string name, DataTypeEnum type, int32_t definedSize)
      : name_(std::move(name)), type_(type), definedSize_(definedSize) {}
  const std::string& Name() const { return name_; }
  DataTypeEnum Type() const { return type_; }
  int32_t DefinedSize() const { return definedSize_; }

 private:
  std::string name_;
  DataTypeEnum type_;
  int32_t definedSize_;
};

class Recordset {
 public:
  static RecordsetPtr Create();
  virtual ~Recordset() = default;

  // Building in memory: declare fields, Open(), then AddNew / SetValue / Update per row.
  virtual void AppendField(const std::string& name, DataTypeEnum type, int32_t definedSize = 0) = 0;
  virtual void Open() = 0;
  virtual void AddNew() = 0;
  virtual void SetValue(const std::string& field, Variant value) = 0;
  virtual void Update() = 0;

  virtual ObjectStateEnum State() const = 0;
  virtual void Close() = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual void MoveNext() = 0;
  virtual void MovePrevious() = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual int32_t RecordCount() const = 0;
  virtual int32_t AbsolutePosition() const = 0;  // 1-based; 0 when at BOF or EOF

  // Fields of the recordset.
  virtual int32_t FieldCount() const = 0;
  virtual const Field& FieldAt(int32_t index) const = 0;       // 0-based; kItemNotFound
  virtual int32_t FieldIndex(const std::string& name) const = 0;  // -1 when absent
  // The value of a field on the current row: by name (kItemNotFound when absent) or position.
  // At BOF or EOF raises kNoCurrentRecord.
  virtual const Variant& Value(const std::string& field) const = 0;
  virtual const Variant& Value(int32_t index) const = 0;

  // The next result set of a batch, or nullptr when there is none.
  virtual RecordsetPtr NextRecordset() = 0;
};

class Parameter {
 public:
  std::string Name;
  DataTypeEnum Type = adEmpty;
  ParameterDirectionEnum Direction = adParamInput;
  int32_t Size = 0;           // characters for texts, bytes for binaries
  uint8_t Precision = 0;
  uint8_t NumericScale = 0;
  Variant Value;
};

class Command {
 public:
  static CommandPtr Create();
  virtual ~Command() = default;

  std::string CommandText;
  CommandTypeEnum CommandType = adCmdText;
  int32_t CommandTimeout = 30;
  bool Prepared = false;

  virtual void SetActiveConnection(ConnectionPtr connection) = 0;
  virtual ConnectionPtr ActiveConnection() const = 0;

  static ParameterPtr CreateParameter(const std::string& name = "", DataTypeEnum type = adEmpty,
                                      ParameterDirectionEnum direction = adParamInput,
                                      int32_t size = 0, Variant value = Variant());
  virtual std::vector<ParameterPtr>& Parameters() = 0;
  void Append(ParameterPtr parameter) { Parameters().push_back(std::move(parameter)); }
  // Parameter by name (ignoring case) or position; kItemNotFound when absent.
  ParameterPtr ParameterByName(const std::string& name);
  ParameterPtr ParameterAt(int32_t index);
  void DeleteParameter(int32_t index);

  // Runs the command; returns the first result set (an open recordset), or a closed recordset
  // when the command returns no rows. Output parameters are filled in.
  virtual RecordsetPtr Execute(int32_t* recordsAffected = nullptr) = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  static ConnectionPtr Create();
  virtual ~Connection() = default;

  std::string ConnectionString;
  CursorLocationEnum CursorLocation = adUseServer;
  int32_t CommandTimeout = 30;

  // Opens with `connectionString`, or with the ConnectionString property when it is empty.
  // A catalog that cannot be opened raises kCannotOpen (Errors: native 4060).
  virtual void Open(const std::string& connectionString = "", const std::string& userId = "",
                    const std::string& password = "", int32_t options = -1) = 0;
  virtual void Close() = 0;
  virtual ObjectStateEnum State() const = 0;
  // Runs a batch of text; returns the first result set, or a closed recordset.
  virtual RecordsetPtr Execute(const std::string& commandText, int32_t* recordsAffected = nullptr,
                               int32_t options = -1) = 0;
  virtual const std::vector<ErrorItem>& Errors() const = 0;
  virtual Properties& GetProperties() = 0;
};

// Where the last failed Execute (of a command or a connection) on this thread failed, beyond
// the error's number, source and description, which stay as raised: the parameter whose value
// did not fit its type or size, or the column that a NOT NULL or length error is about. Every
// Execute clears it when it starts; it then stays until the next Execute on the thread, so a
// caller that handles an error reads it before it runs another statement.
struct FailurePoint {
  int32_t Parameter = 0;      // 1-based position of the parameter that did not fit; 0 when none
  Variant Value;              // that parameter's value
  DataTypeEnum Type = adEmpty;  // its declared type and size
  int32_t Size = 0;
  std::string Table;          // the table and column the database named ("" when none)
  std::string Column;
  std::string CommandText;    // the statement that failed
};
const FailurePoint& LastFailurePoint();

// Runs a script the way a query tool does: batches are separated by lines that hold only "GO"
// (any letter case, blanks around it allowed); a batch of nothing but blank and "--" comment
// lines is skipped. Each batch runs with Execute; the first error ends the script.
void ExecuteScript(const ConnectionPtr& connection, const std::string& script);

// The batches of a script, split as ExecuteScript splits them. firstLine is the script's line
// (from 1) on which the batch starts.
struct ScriptBatch {
  std::string text;
  int firstLine = 1;
};
std::vector<ScriptBatch> SplitScript(const std::string& script);

}  // namespace ado
