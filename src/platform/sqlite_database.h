#pragma once
// The local SQLite database file: opened in WAL mode, readable by the user
// alone (it holds message text), and deleted together with its side files.

#include <QString>

#include <memory>
#include <stdexcept>

struct sqlite3;

namespace tolm {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase {
public:
    // Opens (creating when missing, with its folder) the database at path and
    // checks that it is one. Throws SqliteError.
    static std::shared_ptr<SqliteDatabase> open(const QString& path);
    // Deletes the database file and its journal, WAL and shared-memory files;
    // missing files are fine. Throws SqliteError when one cannot be deleted.
    static void remove(const QString& path);

    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

private:
    SqliteDatabase(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_;
    QString path_;
};

} // namespace tolm
