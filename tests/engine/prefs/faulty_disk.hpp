/*
 * Registers a file system with SQLite that wraps the real one, so that code opening databases by
 * the usual calls meets a broken disk without knowing it. The constructor copies the current
 * default and puts its own entry points over some of them; the destructor makes the real one the
 * default again. Each file SQLite opens gets a small wrapper whose methods look at the current
 * fault, then answer with an error or forward to the real file. The fault and both file systems
 * are static, so all open files share them and only one FaultyDisk may live at a time. It must
 * exist before the connection it is to affect, since a connection keeps the file system it was
 * opened with.
 */
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstddef>
#include <new>

// The machine's disk with a fault, as SQLite sees it: for as long as a FaultyDisk lives it is
// SQLite's default file system. Read-only: no file can be created, written or deleted, and files
// open for reading only (a read-only mount or folder; the shared memory of a write-ahead log,
// which SQLite opens on its own, stays usable, as a read-only mount lets it be). Full: nothing can
// grow, neither a file nor that shared memory. Healthy: the real disk, unchanged.
class FaultyDisk {
  public:
    enum class Fault { kHealthy, kReadOnly, kFull };

    explicit FaultyDisk(Fault fault) {
        fault_ = fault;
        // Looked up before ours is registered: a null name asks for the current default, which
        // afterwards would be vfs_ itself, and Open would then call itself without end.
        real_ = sqlite3_vfs_find(nullptr);
        // The copy keeps the real entry points for whatever is not replaced below, such as path
        // handling and time.
        vfs_ = *real_;
        vfs_.zName = "faulty-disk";
        // SQLite allocates this many bytes for each file it opens, so there must be room for our
        // wrapper and for the real file behind it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = Open;
        vfs_.xDelete = Delete;
        vfs_.xAccess = Access;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        // Registering a file system again is allowed and, with 1, moves it back to being the
        // default.
        sqlite3_vfs_register(real_, 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Takes effect on files already open too, since the methods read fault_ at each call.
    void set(Fault fault) { fault_ = fault; }

  private:
    // Our file wraps the real one, which lives in the bytes right after it.
    struct File {
        // Must stay the first member: SQLite hands us a sqlite3_file*, and Real() and Open cast
        // that same address to File*.
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // SQLite passes a null name for a temporary file, which counts as not existing.
    static bool Exists(const char* name) {
        struct stat st {};
        return name != nullptr && stat(name, &st) == 0;
    }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* out_flags) {
        auto* ours = reinterpret_cast<File*>(file);
        // SQLite calls xClose on a file whose pMethods is set even when opening it failed, so it
        // stays null until the real open has succeeded.
        ours->base.pMethods = nullptr;
        ours->real =
            reinterpret_cast<sqlite3_file*>(reinterpret_cast<std::byte*>(file) + sizeof(File));
        if (fault_ == Fault::kReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
            if (!Exists(name)) return SQLITE_CANTOPEN;
            // A request to read and write an existing file is turned into a read-only one instead
            // of being refused. With SQLite's values, READWRITE | CREATE (2 | 4) becomes READONLY
            // (1), and the other flags stay.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = real_->xOpen(real_, name, ours->real, flags, out_flags);
        if (rc == SQLITE_OK) ours->base.pMethods = &methods_;
        return rc;
    }
    static int Delete(sqlite3_vfs*, const char* name, int sync) {
        if (fault_ == Fault::kReadOnly) return SQLITE_IOERR_DELETE;
        return real_->xDelete(real_, name, sync);
    }
    static int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
        const int rc = real_->xAccess(real_, name, flags, out);
        // Only the question of write access gets a changed answer; whether a file exists is still
        // told truthfully.
        if (fault_ == Fault::kReadOnly && flags == SQLITE_ACCESS_READWRITE) *out = 0;
        return rc;
    }

    static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
    static int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
        return Real(f)->pMethods->xRead(Real(f), out, amount, offset);
    }
    static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (fault_ == Fault::kReadOnly) return SQLITE_READONLY;
        if (fault_ == Fault::kFull) {
            sqlite3_int64 size = 0;
            Real(f)->pMethods->xFileSize(Real(f), &size);
            // A write passes only if it ends within the present size. In a file of 8192 bytes,
            // 4096 bytes at offset 4096 end at 8192 and go through; at offset 8192 they would end
            // at 12288 and are refused whole.
            if (offset + amount > size) return SQLITE_FULL;
        }
        return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) {
        return Real(f)->pMethods->xUnlock(Real(f), level);
    }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        if (fault_ == Fault::kFull && extend) {
            // Only a region that is already there can be mapped: none can be added.
            const int rc = Real(f)->pMethods->xShmMap(Real(f), region, size, 0, out);
            // Asked not to extend, the real method reports success with a null pointer for a
            // missing region. SQLite asked for it to be made and would go on to use the pointer,
            // so this has to become an error.
            if (rc == SQLITE_OK && *out == nullptr) return SQLITE_IOERR_SHMSIZE;
            return rc;
        }
        return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int drop) {
        return Real(f)->pMethods->xShmUnmap(Real(f), drop);
    }
    static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
    }

    // Static because SQLite calls the methods as plain C functions, with no pointer to a
    // FaultyDisk.
    static inline Fault fault_ = Fault::kHealthy;
    static inline sqlite3_vfs* real_ = nullptr;
    // SQLite's list of file systems links to this object and does not copy it, so it must stay in
    // place while registered.
    static inline sqlite3_vfs vfs_{};
    // Version 3 tells SQLite that the shared memory and fetch entries are present. The forwarders
    // call the real ones without checking, so the real file system must offer version 3 as well.
    static inline const sqlite3_io_methods methods_ = {3,
                                                       Close,
                                                       Read,
                                                       Write,
                                                       Truncate,
                                                       Sync,
                                                       FileSize,
                                                       Lock,
                                                       Unlock,
                                                       CheckReservedLock,
                                                       FileControl,
                                                       SectorSize,
                                                       DeviceCharacteristics,
                                                       ShmMap,
                                                       ShmLock,
                                                       ShmBarrier,
                                                       ShmUnmap,
                                                       Fetch,
                                                       Unfetch};
};
