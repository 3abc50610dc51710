// The translations of batches and their prepared statements, kept for one Database.
//
// A Database is one SQLite connection, and a prepared statement belongs to its connection, so
// the cache lives with the Database and every session on it (every connection enlisted in one
// host transaction) shares it. Texts that differ only in the literals that auto-parameterisation
// lifts (auto_parameters.h) share one Program: one parse, one translation and one prepared
// statement per data statement. A batch that names a # table gets a Program of its own per
// session, as its translation names the session's tables.
//
// Lookups cost one hash of the text when the text itself was seen before and lifts nothing;
// else one quick scan and hash of the text with its literals cut out, when a text of that form
// was seen before and every literal of its shape is lifted; otherwise a tokenization and one or
// two hashes of its shape. The tables are least recently used caches of kPlanCacheCapacity
// entries. A Program stays valid when the schema changes: each
// prepared statement remembers the catalog version it was made for and is made again when the
// version moved (DDL of this connection, or another connection's seen by Catalog::Refresh).
//
// Thread-compatible, as the Database.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/auto_parameters.h"
#include "platform/engine/engine.h"
#include "platform/engine/sql_type.h"

namespace engine {

// Entries of each table of a PlanCache.
inline constexpr size_t kPlanCacheCapacity = 1024;

// One generated SQLite statement, prepared on first use.
struct Prepared {
  uint64_t version = 0;             // catalog version it was generated for
  std::string sql;
  std::vector<int> params;
  std::vector<int> dateLiterals;    // lifted literal slots compared with dates (bound in date form)
  sqlite3_stmt* stmt = nullptr;
  bool columnsKnown = false;
  std::vector<SqlType> inferredTypes;  // from the query, for columns SQLite cannot type
  std::vector<SqlType> columnTypes;
  std::vector<Column> columns;
  // INSERT: identity rules.
  std::string identityTable;        // physical name when the table has an identity column
  std::string identityUserName;
  std::string identitySchema;
  bool identityIsRowid = false;
  bool explicitIdentity = false;

  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() { sqlite3_finalize(stmt); }
};

struct Program {
  Batch batch;
  std::vector<LiftedLiteral> lifted;  // by slot
  int sessionId = 0;                  // the session whose # tables it names, else 0
  std::unordered_map<const Stmt*, std::unique_ptr<Prepared>> prepared;
};

// A map from text keys to values that forgets the least recently used entry beyond its
// capacity. Lookups take a string_view and allocate nothing.
template <typename Value>
class LruMap {
 public:
  explicit LruMap(size_t capacity) : capacity_(capacity) {}

  // The value of `key`, now the most recently used, or nullptr.
  Value* Find(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  // Sets the value of `key` (most recently used), forgetting the least recently used entry
  // when the map is full.
  void Put(std::string key, Value value) {
    auto it = index_.find(std::string_view(key));
    if (it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    if (order_.size() >= capacity_) {
      index_.erase(std::string_view(order_.back().first));
      order_.pop_back();
    }
    order_.emplace_front(std::move(key), std::move(value));
    index_.emplace(std::string_view(order_.front().first), order_.begin());
  }
  void Clear() {
    index_.clear();
    order_.clear();
  }
  size_t Size() const { return order_.size(); }

 private:
  using Entry = std::pair<std::string, Value>;
  size_t capacity_;
  std::list<Entry> order_;  // most recently used first; the keys that index_ views live here
  std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

class PlanCache {
 public:
  explicit PlanCache(size_t capacity = kPlanCacheCapacity)
      : texts_(capacity), shapes_(capacity), quick_(capacity) {}

  struct Plan {
    std::shared_ptr<Program> program;
    std::vector<Variant> literals;  // values of the lifted literals of this text, by slot
  };
  // The Program of `batch` run by session `sessionId`, parsed on a miss (raising its syntax
  // errors), with the values its lifted literals take in this text.
  Plan Lookup(std::string_view batch, int sessionId);
  // Finalizes every prepared statement (before the connection goes back to the pool).
  void Clear();

  // For tests: batches parsed, and entries kept in each table.
  uint64_t Parses() const { return parses_; }
  size_t TextEntries() const { return texts_.Size(); }
  size_t ShapeEntries() const { return shapes_.Size(); }
  size_t QuickEntries() const { return quick_.Size(); }

 private:
  struct Shape {
    std::vector<bool> lifted;          // per number or text token: lifted into a parameter
    std::shared_ptr<Program> program;  // when every literal is lifted; else see inline keys
  };
  struct Quick {
    std::shared_ptr<Program> program;
    std::vector<uint32_t> spanOfSlot;  // which literal of the text each lifted slot binds
  };
  // Remembers the quick key of a text whose tokens and quick scan agree on every literal.
  void RememberQuick(std::string key, const std::vector<LiteralSpan>& spans, const std::vector<Token>& tokens,
                     const std::shared_ptr<Program>& program);
  std::shared_ptr<Program> Parse(std::string_view batch, std::vector<Token> tokens, int sessionId, bool sessionBound);

  LruMap<std::shared_ptr<Program>> texts_;  // texts whose Program lifts nothing
  LruMap<Shape> shapes_;  // "S" + shape: lifted literals; "P" + shape + inline literals: Program
  LruMap<Quick> quick_;   // quick keys (AppendQuickShapeKey) of shapes whose literals are all lifted
  uint64_t parses_ = 0;
  std::string quickKey_;             // scratch of Lookup
  std::vector<LiteralSpan> spans_;   // scratch of Lookup
};

}  // namespace engine
