// The peer: the same book in SQLite, on disk, WAL, one table with a REAL
// ordering key. Changes are measured twice: synchronous=NORMAL, which syncs
// the WAL only at checkpoints (what our unsynced mode is measured against),
// and synchronous=FULL, which syncs it at every commit (against our synced
// changes). A position is the rank by that key; an
// insertion takes the midpoint of the keys around it; a sort is a new table
// written in key order (NOCASE folds a to z only, as the books compare).
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "common.h"

namespace bench {
namespace {

class Db {
 public:
  explicit Db(const std::string& path, bool full = false) {
    Must(sqlite3_open(path.c_str(), &db_) == SQLITE_OK, "sqlite3_open " + path);
    Exec("PRAGMA journal_mode=WAL");
    Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  }
  ~Db() {
    for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const char* sql) {
    char* err = nullptr;
    const int r = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    Must(r == SQLITE_OK, std::string("sqlite: ") + sql + ": " + msg);
  }

  // A prepared statement, reset and with its bindings cleared.
  sqlite3_stmt* Stmt(const char* sql) {
    sqlite3_stmt*& st = stmts_[sql];
    if (!st) Must(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK, sql);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
  }

  void Done(sqlite3_stmt* st) {
    Must(sqlite3_step(st) == SQLITE_DONE, sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> stmts_;
};

constexpr const char* kSchema = "(ord REAL NOT NULL UNIQUE, key TEXT NOT NULL, data BLOB NOT NULL)";

std::string KeyText(const uint8_t* rec, int32_t size) {
  const Key k = KeyOf(size);
  const char* p = reinterpret_cast<const char*>(rec + k.offset);
  return std::string(p, strnlen(p, static_cast<size_t>(k.length)));
}

// Record k of the random book has ord k + 1.
std::string PeerBook(int32_t size, int32_t count) {
  const std::string path =
      options().dir + "/peer-" + std::to_string(size) + "-" + std::to_string(count) + ".sqlite";
  if (std::filesystem::exists(path)) return path;
  const std::string part = path + ".part";
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(part + ext);
  {
    Db db(part);
    db.Exec((std::string("CREATE TABLE b") + kSchema).c_str());
    const std::vector<uint8_t> recs = MakeRecords(size, count, Order::kRandom);
    db.Exec("BEGIN");
    for (int32_t k = 0; k < count; ++k) {
      const uint8_t* rec = recs.data() + static_cast<size_t>(k) * static_cast<size_t>(size);
      sqlite3_stmt* st = db.Stmt("INSERT INTO b(ord, key, data) VALUES (?1, ?2, ?3)");
      const std::string key = KeyText(rec, size);
      sqlite3_bind_double(st, 1, k + 1.0);
      sqlite3_bind_text(st, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 3, rec, size, SQLITE_STATIC);
      db.Done(st);
    }
    db.Exec("COMMIT");
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::filesystem::rename(part, path);
  for (const char* ext : {"-wal", "-shm"}) std::filesystem::remove(part + ext);
  return path;
}

struct Row {
  double ord = 0;
  std::string key;
  std::vector<uint8_t> data;
};

Row Fetch(sqlite3_stmt* st) {
  Must(sqlite3_step(st) == SQLITE_ROW, "a row");
  Row r;
  r.ord = sqlite3_column_double(st, 0);
  r.key = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 2));
  r.data.assign(p, p + sqlite3_column_bytes(st, 2));
  sqlite3_reset(st);
  return r;
}

void Put(Db& db, const Row& r) {
  sqlite3_stmt* st = db.Stmt("INSERT INTO b(ord, key, data) VALUES (?1, ?2, ?3)");
  sqlite3_bind_double(st, 1, r.ord);
  sqlite3_bind_text(st, 2, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
  sqlite3_bind_blob(st, 3, r.data.data(), static_cast<int>(r.data.size()), SQLITE_STATIC);
  db.Done(st);
}

void Remove(Db& db, double ord) {
  sqlite3_stmt* st = db.Stmt("DELETE FROM b WHERE ord = ?1");
  sqlite3_bind_double(st, 1, ord);
  db.Done(st);
}

Row RowAt(Db& db, double ord) {
  sqlite3_stmt* st = db.Stmt("SELECT ord, key, data FROM b WHERE ord = ?1");
  sqlite3_bind_double(st, 1, ord);
  return Fetch(st);
}

// A copy of the peer book that the benchmark may change.
std::string PeerWork(int32_t size, int32_t count) {
  const std::string path = WorkPath("peer.sqlite");
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
  CopyFile(PeerBook(size, count), path);
  return path;
}

// The record at a position: the row of that rank.
void ReadByPosition(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerBook(size, count));
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const int32_t p = at(rng);
    int n = 0;
    s.Time([&] {
      sqlite3_stmt* q = db.Stmt("SELECT key, data FROM b ORDER BY ord LIMIT 1 OFFSET ?1");
      sqlite3_bind_int(q, 1, p);
      if (sqlite3_step(q) == SQLITE_ROW) {
        n = sqlite3_column_bytes(q, 1);
        std::memcpy(buf.data(), sqlite3_column_blob(q, 1), static_cast<size_t>(n));
      }
      sqlite3_reset(q);
    });
    Must(n == size, "a row by rank");
  }
  s.Finish();
}

// The record whose ordering key the caller knows, as a screen knows the
// key of a record it has shown.
void ReadByKey(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerBook(size, count));
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    const double ord = at(rng) + 1.0;
    int n = 0;
    s.Time([&] {
      sqlite3_stmt* q = db.Stmt("SELECT key, data FROM b WHERE ord = ?1");
      sqlite3_bind_double(q, 1, ord);
      if (sqlite3_step(q) == SQLITE_ROW) {
        n = sqlite3_column_bytes(q, 1);
        std::memcpy(buf.data(), sqlite3_column_blob(q, 1), static_cast<size_t>(n));
      }
      sqlite3_reset(q);
    });
    Must(n == size, "a row by key");
  }
  s.Finish();
}

template <bool kFull>
void Write(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerWork(size, count), kFull);
  std::mt19937 rng(2);
  std::uniform_int_distribution<int32_t> at(0, count - 1);
  Samples s(st);
  for (auto _ : st) {
    Row r = RowAt(db, at(rng) + 1.0);
    // A byte past the key changed: SQLite does not write a row whose bytes
    // are the same, and so would neither log nor sync anything.
    r.data.back() ^= 1;
    s.Time([&] {
      sqlite3_stmt* q = db.Stmt("UPDATE b SET data = ?2 WHERE ord = ?1");
      sqlite3_bind_double(q, 1, r.ord);
      sqlite3_bind_blob(q, 2, r.data.data(), size, SQLITE_STATIC);
      db.Done(q);
    });
  }
  s.Finish();
}

enum class Where { kFront, kMiddle, kEnd };

// Before the first row, after the middle one, after the last: the
// neighbour's key is looked up from the key of the row at the position,
// the new row takes the midpoint (or the key one beyond at the ends).
// Each insertion is deleted again, untimed.
template <Where where, bool kFull>
void Insert(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerWork(size, count), kFull);
  Row rec = RowAt(db, 1.0);
  const double at = where == Where::kFront    ? 1.0
                    : where == Where::kMiddle ? count / 2 + 1.0
                                              : count;
  Samples s(st);
  for (auto _ : st) {
    s.Time([&] {
      sqlite3_stmt* q = where == Where::kFront
                            ? db.Stmt("SELECT ord FROM b WHERE ord < ?1 ORDER BY ord DESC LIMIT 1")
                            : db.Stmt("SELECT ord FROM b WHERE ord > ?1 ORDER BY ord LIMIT 1");
      sqlite3_bind_double(q, 1, at);
      const bool found = sqlite3_step(q) == SQLITE_ROW;
      const double next = found ? sqlite3_column_double(q, 0) : 0;
      sqlite3_reset(q);
      rec.ord = found ? (at + next) / 2 : where == Where::kFront ? at - 1 : at + 1;
      Put(db, rec);
    });
    Remove(db, rec.ord);
  }
  s.Finish();
}

template <Where where, bool kFull>
void Delete(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerWork(size, count), kFull);
  const double at = where == Where::kFront ? 1.0 : count;
  Samples s(st);
  for (auto _ : st) {
    const Row r = RowAt(db, at);
    s.Time([&] { Remove(db, at); });
    Put(db, r);
  }
  s.Finish();
}

// The sorted book as a new table, its keys the ranks in key order.
template <bool kFull>
void Sort(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerWork(size, count), kFull);
  const std::string create = std::string("CREATE TABLE s") + kSchema;
  Samples s(st);
  for (auto _ : st) {
    s.Time([&] {
      db.Exec("BEGIN");
      db.Exec(create.c_str());
      db.Exec(
          "INSERT INTO s(ord, key, data) SELECT row_number() OVER (ORDER BY key COLLATE NOCASE), "
          "key, data FROM b ORDER BY key COLLATE NOCASE");
      db.Exec("COMMIT");
    });
    db.Exec("DROP TABLE s");
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  s.Finish();
}

// The rows whose key starts with a prefix, in order (LIKE folds a to z).
void Scan(benchmark::State& st, int32_t size, int32_t count) {
  Db db(PeerBook(size, count));
  const std::string like = std::string(kAbsentPrefix) + "%";
  Samples s(st);
  for (auto _ : st) {
    int hits = 0;
    s.Time([&] {
      sqlite3_stmt* q = db.Stmt("SELECT ord, data FROM b WHERE key LIKE ?1 ORDER BY ord");
      sqlite3_bind_text(q, 1, like.data(), static_cast<int>(like.size()), SQLITE_STATIC);
      while (sqlite3_step(q) == SQLITE_ROW) ++hits;
      sqlite3_reset(q);
    });
    Must(hits == 0, "scan");
  }
  s.Finish();
}

}  // namespace

void RegisterPeer(int32_t size, int32_t count) {
  Register("sqlite", "LeeReg", size, count, ReadByPosition)
      ->Iterations(Iterations(count, 300, 2000, 10000));
  Register("sqlite", "LeeReg.key", size, count, ReadByKey)->MinTime(0.2);
  // Each change with synchronous=NORMAL, then FULL (".full").
  Register("sqlite", "EscribeReg", size, count, Write<false>)->MinTime(0.2);
  Register("sqlite", "EscribeReg.full", size, count, Write<true>)->MinTime(0.2);
  Register("sqlite", "InsReg.front", size, count, Insert<Where::kFront, false>)->MinTime(0.2);
  Register("sqlite", "InsReg.front.full", size, count, Insert<Where::kFront, true>)->MinTime(0.2);
  Register("sqlite", "InsReg.middle", size, count, Insert<Where::kMiddle, false>)->MinTime(0.2);
  Register("sqlite", "InsReg.middle.full", size, count, Insert<Where::kMiddle, true>)->MinTime(0.2);
  Register("sqlite", "InsReg.end", size, count, Insert<Where::kEnd, false>)->MinTime(0.2);
  Register("sqlite", "InsReg.end.full", size, count, Insert<Where::kEnd, true>)->MinTime(0.2);
  Register("sqlite", "DelReg.front", size, count, Delete<Where::kFront, false>)->MinTime(0.2);
  Register("sqlite", "DelReg.front.full", size, count, Delete<Where::kFront, true>)->MinTime(0.2);
  Register("sqlite", "DelReg.end", size, count, Delete<Where::kEnd, false>)->MinTime(0.2);
  Register("sqlite", "DelReg.end.full", size, count, Delete<Where::kEnd, true>)->MinTime(0.2);
  const int64_t sorts = Iterations(count, 3, 5, 15);
  Register("sqlite", "SortReg.random", size, count, Sort<false>)->Iterations(sorts);
  Register("sqlite", "SortReg.random.full", size, count, Sort<true>)->Iterations(sorts);
  Register("sqlite", "Scan", size, count, Scan)->Iterations(Iterations(count, 5, 20, 100));
}

}  // namespace bench
