#include "engine/prefs/pref_store.hpp"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "engine/core/bit_cast.hpp"

namespace engine {

static_assert(std::is_same_v<int, int32_t>, "GetInt/SetInt hand out the stored 32-bit integer");
static_assert(sizeof(float) == sizeof(uint32_t) && std::numeric_limits<float>::is_iec559);

namespace {

namespace fs = std::filesystem;

// One table, one row per key. `kind` says which of the three kinds the row holds:
//   'int'    value is an INTEGER in the 32-bit range;
//   'float'  value is an INTEGER holding the float's 32 bits (0 .. 2^32-1), so that every float
//            comes back bit for bit: NaN payloads and -0.0 included, which a REAL column would
//            not keep (SQLite stores a NaN as NULL);
//   'string' value is TEXT, UTF-8.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
    "value NOT NULL) WITHOUT ROWID";
constexpr int kSchemaVersion = 1;

constexpr std::string_view kKindInt = "int";
constexpr std::string_view kKindFloat = "float";
constexpr std::string_view kKindString = "string";

// Another copy of the game may have the same file open. Opening waits for it (it holds a lock for
// the moment of its own opening or commit, never longer). In a frame a file that stays busy is
// not worth a stall: after a short wait the write stays pending and the next frame tries again.
// When the store closes there is no next frame, so it waits a little longer.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kFrameBusyTimeoutMs = 10;
constexpr int kCloseBusyTimeoutMs = 2000;

// Every companion file SQLite may keep beside a database. A stale one left next to a fresh
// store would be replayed into it, so they move aside together with the file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

bool Present(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // An error other than "not there" counts as present: never pick a name we cannot check.
    return !(status.type() == fs::file_type::not_found);
}

std::string ErrorOf(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A file name as an SQLite URI, every byte outside the unreserved set and '/' percent-escaped.
std::string FileUri(const fs::path& file, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

// Runs SQL that returns no rows we care about; on failure leaves SQLite's message in `problem`.
int Exec(sqlite3* db, const char* sql, std::string& problem) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) problem = ErrorOf(db);
    return rc;
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    const int bytes = sqlite3_column_bytes(stmt, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)};
}

// The preference a row of the table holds, or nothing when the row is not one the game writes.
std::optional<PrefStore::Value> RowValue(sqlite3_stmt* row) {
    const std::string_view kind = ColumnText(row, 1);
    const int type = sqlite3_column_type(row, 2);
    if (kind == kKindInt && type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, 2);
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    } else if (kind == kKindFloat && type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(row, 2);
        if (v >= 0 && v <= UINT32_MAX) return BitCast<float>(static_cast<uint32_t>(v));
    } else if (kind == kKindString && type == SQLITE_TEXT) {
        return std::string(ColumnText(row, 2));
    }
    return std::nullopt;
}

bool SameValue(const PrefStore::Value& a, const PrefStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        return BitCast<uint32_t>(*fa) == BitCast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

}  // namespace

void PrefStore::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void PrefStore::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

PrefStore::PrefStore(std::filesystem::path file, Log log)
    : file_(std::move(file)), log_(std::move(log)) {
    Open();
}

PrefStore::~PrefStore() {
    if (!db_) return;
    sqlite3_busy_timeout(db_.get(), kCloseBusyTimeoutMs);
    Commit();
    if (const size_t lost = pending_.size() + (clear_pending_ ? 1 : 0); lost > 0) {
        Write(std::to_string(lost) + " preference change" + (lost == 1 ? "" : "s") +
              " could not be saved to " + file_.string() + " (" + last_problem_ +
              ") and will be missing next time");
    }
}

std::filesystem::path PrefStore::DefaultPath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is to be ignored, like an unset one.
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') {
            base = fs::path(home) / ".local" / "share";
        } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir) {
            base = fs::path(pw->pw_dir) / ".local" / "share";
        } else {
            base = ".";
        }
    }
    return base / "pufterin" / "prefs.db";
}

// ---- opening ---------------------------------------------------------------------------------

void PrefStore::Open() {
    std::string problem;
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        Write("Could not create the preference folder " + file_.parent_path().string() + " (" +
              ec.message() + "); preferences will not be kept after this run");
        return;
    }

    switch (TryOpen(problem)) {
        case OpenResult::kOpened:
            return;
        case OpenResult::kDamaged:
            ReplaceDamaged(problem);
            return;
        case OpenResult::kBusy:
            Write("Preference file " + file_.string() + " is in use by another program (" +
                  problem + "); preferences will not be kept after this run");
            return;
        case OpenResult::kUnavailable:
            break;
    }
    // A read-only folder or a full disk: the stored preferences can often still be read.
    const std::string why = problem;
    if (ReadOnly(problem)) {
        Write("Preference file " + file_.string() + " can be read but not written (" + why +
              "); the game starts with what it holds, but changes will not be kept after this "
              "run");
    } else {
        Write("Could not open the preference file " + file_.string() + " (" + why +
              "); preferences will not be kept after this run");
    }
}

// A damaged file: what can still be read from it is taken over, then it moves aside and a fresh
// store, holding what was taken over, takes its place.
void PrefStore::ReplaceDamaged(const std::string& why) {
    Rows kept = ReadWhatRemains();
    const std::string taken_over = kept.empty()
                                       ? std::string()
                                       : " with the " + std::to_string(kept.size()) +
                                             " preferences that could still be read from it";
    std::string problem;
    const std::optional<fs::path> moved = MoveAside(problem);
    if (!moved) {
        values_ = std::move(kept);
        Write("Preference file " + file_.string() + " was not readable (" + why +
              ") and could not be moved aside (" + problem + "); starting" + taken_over +
              ", but preferences will not be kept after this run");
        return;
    }
    if (TryOpen(problem) != OpenResult::kOpened) {
        values_ = std::move(kept);
        Write("Preference file was not readable (" + why + "); moved it to " + moved->string() +
              " but could not start a fresh one (" + problem +
              "); preferences will not be kept after this run");
        return;
    }
    for (auto& [key, value] : kept) {
        MarkPending(key);
        values_.insert_or_assign(key, std::move(value));
    }
    Commit();
    Write("Preference file was not readable (" + why + "); moved it to " + moved->string() +
          " and started afresh" + taken_over);
}

PrefStore::Db PrefStore::OpenReadOnly(bool immutable, std::string& problem) const {
    // An immutable file is read without the locks and the shared-memory file a write-ahead log
    // needs, which a read-only folder cannot give; it is the last resort, as it also skips
    // what is still only in a left-over -wal file.
    const std::string uri = FileUri(file_, immutable ? "mode=ro&immutable=1" : "mode=ro");
    int rc = SQLITE_OK;
    return Connect(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, problem, rc);
}

PrefStore::Db PrefStore::Connect(const std::string& name, int flags, std::string& problem,
                                 int& rc) {
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        problem = ErrorOf(db.get());
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
    return db;
}

bool PrefStore::ReadOnly(std::string& problem) {
    for (const bool immutable : {false, true}) {
        Db db = OpenReadOnly(immutable, problem);
        if (!db) continue;
        Rows values;
        if (ReadRows(db.get(), values, problem)) {
            values_ = std::move(values);
            return true;
        }
    }
    return false;
}

PrefStore::Rows PrefStore::ReadWhatRemains() const {
    Rows values;
    std::string ignored;
    Db db = OpenReadOnly(false, ignored);
    if (db) ReadRows(db.get(), values, ignored);
    return values;
}

// Every row that reads as a preference; rows that do not are skipped. A damaged page stops a
// scan where it lies, so the table is read from both ends: up to the damage and back down to it.
// False when nothing could be read (a table of no rows read in full counts as read).
bool PrefStore::ReadRows(sqlite3* db, Rows& values, std::string& problem) {
    for (const char* sql : {"SELECT key, kind, value FROM prefs ORDER BY key",
                            "SELECT key, kind, value FROM prefs ORDER BY key DESC"}) {
        sqlite3_stmt* raw_stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw_stmt, nullptr);
        Stmt rows(raw_stmt);
        if (rc != SQLITE_OK) {
            problem = ErrorOf(db);
            return false;
        }
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            if (std::optional<Value> value = RowValue(rows.get())) {
                values.try_emplace(std::string(ColumnText(rows.get(), 0)), std::move(*value));
            }
        }
        if (rc == SQLITE_DONE) return true;
        problem = ErrorOf(db);
    }
    return !values.empty();
}

PrefStore::OpenResult PrefStore::Classify(int rc) {
    if (IsDamage(rc)) return OpenResult::kDamaged;
    if (IsBusy(rc)) return OpenResult::kBusy;
    return OpenResult::kUnavailable;
}

PrefStore::OpenResult PrefStore::TryOpen(std::string& problem) {
    values_.clear();
    int open_rc = SQLITE_OK;
    Db db = Connect(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, problem, open_rc);
    if (!db) return Classify(open_rc);
    // SQLite quietly opens a file it may not write (a read-only file system) for reading only.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        problem = "the file is read-only";
        return OpenResult::kUnavailable;
    }
    // Until the file has proven to be ours, closing must not write into it: no checkpoint of a
    // WAL into a file that may be moved aside as damaged.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto fail = [&](int rc, std::string message) {
        problem = std::move(message);
        values_.clear();
        return Classify(rc);
    };

    // The structure of the whole file, before anything reads the table.
    {
        sqlite3_stmt* raw_stmt = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &raw_stmt, nullptr);
        Stmt check(raw_stmt);
        if (rc != SQLITE_OK) return fail(rc, ErrorOf(db.get()));
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, ErrorOf(db.get()));
        const std::string_view verdict = ColumnText(check.get(), 0);
        if (verdict != "ok") return fail(SQLITE_CORRUPT, std::string(verdict));
    }

    // An empty database (a new file, or a zero-length one) becomes a store; one that holds
    // anything must hold our table in our shape.
    bool empty = false;
    {
        sqlite3_stmt* raw_stmt = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM sqlite_master", -1, &raw_stmt,
                                    nullptr);
        Stmt count(raw_stmt);
        if (rc != SQLITE_OK) return fail(rc, ErrorOf(db.get()));
        rc = sqlite3_step(count.get());
        if (rc != SQLITE_ROW) return fail(rc, ErrorOf(db.get()));
        empty = sqlite3_column_int64(count.get(), 0) == 0;
    }
    if (!empty) {
        sqlite3_stmt* raw_stmt = nullptr;
        int rc = sqlite3_prepare_v2(db.get(),
                                    "SELECT name, upper(type), pk FROM pragma_table_info('prefs') "
                                    "ORDER BY cid",
                                    -1, &raw_stmt, nullptr);
        Stmt columns(raw_stmt);
        if (rc != SQLITE_OK) return fail(rc, ErrorOf(db.get()));
        struct Column {
            std::string_view name, type;
            int pk;
        };
        constexpr Column kExpected[] = {{"key", "TEXT", 1}, {"kind", "TEXT", 0}, {"value", "", 0}};
        size_t seen = 0;
        bool shaped = true;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            if (seen >= std::size(kExpected) ||
                ColumnText(columns.get(), 0) != kExpected[seen].name ||
                ColumnText(columns.get(), 1) != kExpected[seen].type ||
                sqlite3_column_int(columns.get(), 2) != kExpected[seen].pk) {
                shaped = false;
            }
            ++seen;
        }
        if (rc != SQLITE_DONE) return fail(rc, ErrorOf(db.get()));
        if (seen == 0) return fail(SQLITE_NOTADB, "it holds no preference table");
        if (!shaped || seen != std::size(kExpected)) {
            return fail(SQLITE_NOTADB, "its preference table has an unexpected shape");
        }
    }

    db_ = std::move(db);
    if (!empty) {
        if (const OpenResult loaded = LoadRows(problem); loaded != OpenResult::kOpened) {
            db_.reset();
            values_.clear();
            return loaded;
        }
    }

    // The file is ours. WAL with synchronous=NORMAL: a commit is a write() into the WAL with no
    // fsync, which a killed process cannot undo; only a power loss can take the last frames.
    std::string mode;
    const int wal_rc = sqlite3_exec(
        db_.get(), "PRAGMA journal_mode=WAL",
        [](void* out, int, char** text, char**) {
            if (text[0] != nullptr) *static_cast<std::string*>(out) = text[0];
            return 0;
        },
        &mode, nullptr);
    if (wal_rc != SQLITE_OK || mode != "wal") {
        const std::string why = wal_rc != SQLITE_OK ? ErrorOf(db_.get()) : "mode " + mode;
        Write("Preference file " + file_.string() + " could not use a write-ahead log (" + why +
              "); writes will be slower");
    }
    if (const int rc = Exec(db_.get(), "PRAGMA synchronous=NORMAL", problem); rc != SQLITE_OK) {
        db_.reset();
        return fail(rc, problem);
    }
    if (empty) {
        // IF NOT EXISTS: a second copy of the game opening the same new file at the same moment
        // may have made the table since this one looked.
        const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                                   "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                   "; COMMIT";
        if (const int rc = Exec(db_.get(), create.c_str(), problem); rc != SQLITE_OK) {
            db_.reset();
            return fail(rc, problem);
        }
    }
    if (!PrepareWrites(problem)) {
        upsert_.reset();
        erase_.reset();
        erase_all_.reset();
        db_.reset();
        values_.clear();
        return OpenResult::kUnavailable;
    }
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db_.get(), kFrameBusyTimeoutMs);
    return OpenResult::kOpened;
}

PrefStore::OpenResult PrefStore::LoadRows(std::string& problem) {
    sqlite3_stmt* raw_stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(db_.get(), "SELECT key, kind, value FROM prefs", -1, &raw_stmt, nullptr);
    Stmt rows(raw_stmt);
    if (rc != SQLITE_OK) {
        problem = ErrorOf(db_.get());
        return Classify(rc);
    }
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        std::optional<Value> value = RowValue(row);
        if (!value) {
            problem = "its preference table holds a row that is not a preference";
            return OpenResult::kDamaged;
        }
        values_.insert_or_assign(std::string(ColumnText(row, 0)), std::move(*value));
    }
    if (rc != SQLITE_DONE) {
        problem = ErrorOf(db_.get());
        return Classify(rc);
    }
    return OpenResult::kOpened;
}

bool PrefStore::PrepareWrites(std::string& problem) {
    auto prepare = [&](const char* sql, Stmt& out) {
        sqlite3_stmt* raw_stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw_stmt, nullptr);
        out.reset(raw_stmt);
        if (rc != SQLITE_OK) problem = ErrorOf(db_.get());
        return rc == SQLITE_OK;
    };
    return prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                   upsert_) &&
           prepare("DELETE FROM prefs WHERE key = ?1", erase_) &&
           prepare("DELETE FROM prefs", erase_all_);
}

std::optional<std::filesystem::path> PrefStore::MoveAside(std::string& problem) const {
    // The first free name: <file>.damaged, then <file>.damaged-2, -3, ... A name is free only
    // when neither it nor any of its companions exists, so nothing earlier is ever replaced.
    constexpr int kMaxAttempts = 10000;
    for (int n = 1; n <= kMaxAttempts; ++n) {
        const fs::path target =
            WithSuffix(file_, n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n));
        bool taken = Present(target);
        for (const char* companion : kCompanions) {
            taken = taken || Present(WithSuffix(target, companion));
        }
        if (taken) continue;

        std::error_code ec;
        fs::rename(file_, target, ec);
        if (ec) {
            problem = ec.message();
            return std::nullopt;
        }
        // Companions keep their suffix after the new name, so that SQLite pairs them again
        // should anyone open the moved file to rescue it.
        for (const char* companion : kCompanions) {
            const fs::path from = WithSuffix(file_, companion);
            if (!Present(from)) continue;
            fs::rename(from, WithSuffix(target, companion), ec);
            if (ec) {
                problem = "moved the file to " + target.string() + " but not " + from.string() +
                          ": " + ec.message();
                return std::nullopt;
            }
        }
        return target;
    }
    problem = "every name up to " + file_.string() + ".damaged-" + std::to_string(kMaxAttempts) +
              " is taken";
    return std::nullopt;
}

// ---- reads -----------------------------------------------------------------------------------

int PrefStore::GetInt(std::string_view key, int fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(fallback);
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<PrefStore::Value> PrefStore::Get(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, PrefStore::Value> PrefStore::Values() const {
    return {values_.begin(), values_.end()};
}

// ---- writes ----------------------------------------------------------------------------------

void PrefStore::SetInt(std::string_view key, int value) {
    Set(key, Value(value));
}
void PrefStore::SetFloat(std::string_view key, float value) {
    Set(key, Value(value));
}
void PrefStore::SetString(std::string_view key, std::string_view value) {
    Set(key, Value(std::in_place_type<std::string>, value));
}

void PrefStore::Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
        MarkPending(key);
    } else if (!SameValue(it->second, value)) {
        // Writing back the value the file already has (a game may do so every frame) costs
        // no commit.
        it->second = std::move(value);
        MarkPending(key);
    }
    if (on_change_) Notify(key, std::optional<Value>(it->second));
}

void PrefStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    const std::string removed = it->first;
    values_.erase(it);
    MarkPending(removed);
    Notify(removed, std::nullopt);
}

void PrefStore::DeleteAll() {
    std::vector<std::string> removed;
    if (on_change_) {
        removed.reserve(values_.size());
        for (const auto& entry : values_)
            removed.push_back(entry.first);
    }
    values_.clear();
    pending_.clear();
    clear_pending_ = true;
    for (const std::string& key : removed)
        Notify(key, std::nullopt);
}

void PrefStore::MarkPending(std::string_view key) {
    if (pending_.find(key) == pending_.end()) pending_.emplace(key);
}

void PrefStore::SetOnChange(ChangeListener listener) {
    on_change_ = std::move(listener);
}

void PrefStore::Notify(std::string_view key, const std::optional<Value>& value) {
    if (!on_change_) return;
    // Copies, so that a listener that writes to the store (or replaces itself) cannot pull the
    // key or the listener out from under this call. `value` is never a reference into the store.
    const ChangeListener listener = on_change_;
    const std::string key_copy(key);
    listener(key_copy, value);
}

void PrefStore::Save() {
    Commit();
}
void PrefStore::EndFrame() {
    Commit();
}

void PrefStore::Commit() {
    if (!db_) {
        pending_.clear();
        clear_pending_ = false;
        return;
    }
    if (!clear_pending_ && pending_.empty()) return;

    sqlite3* db = db_.get();
    std::string problem;
    auto step = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) problem = ErrorOf(db);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };

    bool ok = Exec(db, "BEGIN IMMEDIATE", problem) == SQLITE_OK;
    if (ok && clear_pending_) ok = step(erase_all_.get());
    for (auto key = pending_.begin(); ok && key != pending_.end(); ++key) {
        const auto it = values_.find(*key);
        if (it == values_.end()) {
            sqlite3_bind_text64(erase_.get(), 1, key->data(), key->size(), nullptr, SQLITE_UTF8);
            ok = step(erase_.get());
            continue;
        }
        sqlite3_stmt* stmt = upsert_.get();
        sqlite3_bind_text64(stmt, 1, key->data(), key->size(), nullptr, SQLITE_UTF8);
        if (const int32_t* i = std::get_if<int32_t>(&it->second)) {
            sqlite3_bind_text64(stmt, 2, kKindInt.data(), kKindInt.size(), nullptr, SQLITE_UTF8);
            sqlite3_bind_int64(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&it->second)) {
            sqlite3_bind_text64(stmt, 2, kKindFloat.data(), kKindFloat.size(), nullptr,
                                SQLITE_UTF8);
            sqlite3_bind_int64(stmt, 3, BitCast<uint32_t>(*f));
        } else {
            const std::string& s = std::get<std::string>(it->second);
            sqlite3_bind_text64(stmt, 2, kKindString.data(), kKindString.size(), nullptr,
                                SQLITE_UTF8);
            sqlite3_bind_text64(stmt, 3, s.data(), s.size(), nullptr, SQLITE_UTF8);
        }
        ok = step(stmt);
    }
    if (ok) ok = Exec(db, "COMMIT", problem) == SQLITE_OK;

    if (!ok) {
        if (!sqlite3_get_autocommit(db)) {
            std::string ignored;
            Exec(db, "ROLLBACK", ignored);
        }
        // What was written stays in memory and pending; the next commit tries again.
        last_problem_ = problem;
        if (!write_failing_) {
            Write("Could not save preferences to " + file_.string() + " (" + problem +
                  "); keeping them in memory and trying again");
        }
        write_failing_ = true;
        return;
    }
    pending_.clear();
    clear_pending_ = false;
    write_failing_ = false;
}

void PrefStore::Write(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "prefs: %s\n", line.c_str());
    }
}

}  // namespace engine
