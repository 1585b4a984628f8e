/*
 * Opens a database file in WAL mode and deletes one together with its side files, reporting
 * failures as SqliteError with the file's name but not its folder. A handle is wrapped in the
 * shared object only after both the open and the switch to WAL succeed; until then open closes it
 * by hand.
 */
#include "platform/sqlite_database.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace tolm {
namespace {

// Call this before sqlite3_close, because sqlite3_errmsg reads from the connection. db is null
// only when SQLite could not allocate the handle.
std::string failure(const char* what, const QString& path, sqlite3* db) {
    const char* reason = db ? sqlite3_errmsg(db) : "out of memory";
    return std::string(what) + " " + QFileInfo(path).fileName().toStdString() + ": " + reason;
}

} // namespace

std::shared_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path) {
    if (!makeFolder(QFileInfo(path).absolutePath(), FileAccess::owner))
        throw SqliteError("cannot make the folder of " + QFileInfo(path).fileName().toStdString());
    sqlite3* db = nullptr;
    // FULLMUTEX serializes the calls on this connection, so several threads may share the handle.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = failure("cannot open", path, db);
        // A failed open usually still yields a handle, which has to be closed; closing null does
        // nothing.
        sqlite3_close(db);
        throw SqliteError(message);
    }
    // New files get the user's permissions alone; the WAL and shared-memory
    // files copy them.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Switching to WAL reads the header, so a file that is no database fails here.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = failure("cannot use", path, db);
        sqlite3_close(db);
        throw SqliteError(message);
    }
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<SqliteDatabase>(new SqliteDatabase(db, path));
}

void SqliteDatabase::remove(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(suffix);
        QFileInfo info(file);
        // exists follows links, so a dangling link reads as missing; the second test still gets it
        // removed.
        if (!info.exists() && !info.isSymLink()) continue;
        if (!QFile::remove(file)) throw SqliteError("cannot delete " + info.fileName().toStdString());
    }
}

// close_v2 puts off the real close while prepared statements are still open, instead of failing.
SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db_); }

} // namespace tolm
