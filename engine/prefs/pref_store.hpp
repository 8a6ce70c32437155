#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The player's preferences: 32-bit integers, floats and strings under string keys, kept in one
// SQLite file. Reads come from an in-memory copy loaded when the store opens; writes change the
// copy at once and reach the file in one transaction per frame (EndFrame), so that once a frame
// has ended a crash or a kill loses nothing the game wrote. Main thread only.
//
// Nothing here throws into the game: a file that cannot be opened or written is reported through
// the log and the store carries on in memory.
class PrefStore {
  public:
    using Value = std::variant<int32_t, float, std::string>;
    using ChangeListener =
        std::function<void(const std::string& key, const std::optional<Value>& value)>;
    using Log = std::function<void(const std::string& line)>;

    // Opens the store at `file`, creating its folder and the file when missing. A file that is
    // not a readable store is renamed to `<file>.damaged` (or `.damaged-2`, `-3`, ...) together
    // with its -wal/-shm/-journal companions, and a fresh store takes its place, holding every
    // preference that could still be read from it. A file that can be read but not written (a
    // read-only folder, a full disk) is read, and the store carries on in memory. `log` gets one
    // line per problem; without one, problems go to stderr.
    explicit PrefStore(std::filesystem::path file, Log log = {});
    ~PrefStore();  // commits what is pending, and says what it could not

    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;
    PrefStore(PrefStore&&) = delete;
    PrefStore& operator=(PrefStore&&) = delete;

    // $XDG_DATA_HOME/pufterin/prefs.db, or $HOME/.local/share/pufterin/prefs.db.
    static std::filesystem::path DefaultPath();

    // The stored value when the key holds one of that kind, otherwise `fallback`.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    bool HasKey(std::string_view key) const;
    std::optional<Value> Get(std::string_view key) const;
    std::map<std::string, Value> Values() const;  // the whole store, sorted by key

    // A set replaces the key's value and kind.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);  // no-op (and no change call) for a missing key
    void DeleteAll();

    // Called after every set (with the new value) and every delete of an existing key (with
    // nullopt); DeleteAll calls it once per key it removed, in key order.
    void SetOnChange(ChangeListener listener);

    // Commits what was written since the last commit, if anything. Save() is for the game's
    // explicit saves; the engine calls EndFrame() once per frame.
    void Save();
    void EndFrame();

    const std::filesystem::path& File() const { return file_; }
    // False when the file could not be opened; the store then lives in memory only.
    bool OnDisk() const { return db_ != nullptr; }

  private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Db = std::unique_ptr<sqlite3, DbCloser>;
    using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

    enum class OpenResult { kOpened, kDamaged, kBusy, kUnavailable };
    using Rows = std::map<std::string, Value, std::less<>>;

    void Open();
    OpenResult TryOpen(std::string& problem);
    void ReplaceDamaged(const std::string& why);
    Db OpenReadOnly(bool immutable, std::string& problem) const;
    static Db Connect(const std::string& name, int flags, std::string& problem, int& rc);
    bool ReadOnly(std::string& problem);
    Rows ReadWhatRemains() const;
    static bool ReadRows(sqlite3* db, Rows& values, std::string& problem);
    static OpenResult Classify(int rc);
    OpenResult LoadRows(std::string& problem);
    bool PrepareWrites(std::string& problem);
    std::optional<std::filesystem::path> MoveAside(std::string& problem) const;

    void Set(std::string_view key, Value value);
    void MarkPending(std::string_view key);
    void Notify(std::string_view key, const std::optional<Value>& value);
    void Commit();
    void Write(const std::string& line) const;

    std::filesystem::path file_;
    Log log_;
    ChangeListener on_change_;

    // The in-memory copy every read is served from; std::less<> so that a read with a
    // string_view key finds its entry without building a std::string.
    Rows values_;
    // Keys written since the last commit; their current state in values_ is what gets stored
    // (present: insert or replace, absent: delete). clear_pending_ wipes the table first.
    std::set<std::string, std::less<>> pending_;
    bool clear_pending_ = false;
    bool write_failing_ = false;  // the last commit failed; logged once until one succeeds
    std::string last_problem_;    // why the last commit failed

    Db db_;
    Stmt upsert_;
    Stmt erase_;
    Stmt erase_all_;
};

}  // namespace engine
