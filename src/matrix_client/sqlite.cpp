/*
 * Wraps libsqlite3 so that failures come out as MatrixException and SQL text is compiled once per
 * connection. Connection owns the handle and hands out cached statements; a Use resets one before
 * and after its work, and callers bind, step and read columns in between. Errors go through
 * fail(), except those of opening and exec(), which build their own message. A Transaction issues
 * BEGIN, COMMIT and ROLLBACK through the same cache.
 */
#include "matrix_client/sqlite.h"

#include "matrix_client/matrix_error.h"

#include <QFile>

#include <sqlite3.h>

namespace tolm::mx::sql {

namespace {

// Extended codes keep the primary one in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff
// gives 11, SQLITE_CORRUPT.
bool damaged(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Reads the connection's last error, so it has to run before another call on db replaces it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    const QString text = QStringLiteral("Database error (%1): %2")
                             .arg(QString::fromLatin1(what),
                                  QString::fromUtf8(db ? sqlite3_errmsg(db) : "no database"));
    if (db && damaged(sqlite3_extended_errcode(db))) throw MatrixException::storeDamaged(text);
    throw MatrixException::local(text);
}

} // namespace

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone on return.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bindKept(int index, std::string_view text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& utf8) {
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

// An empty text is stored as '', an absent one as NULL.
Statement& Statement::bindOptional(int index, const std::optional<QString>& text) {
    return text ? bind(index, *text) : bindNull(index);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Without this a parameter left unbound would carry the previous run's value.
    sqlite3_clear_bindings(stmt_);
}

QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is asked for after the text, so it counts the UTF-8 form.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

std::string Statement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

// The pointer belongs to SQLite and dies at the next step or reset.
const char* Statement::raw(int column, int* size) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    *size = p ? sqlite3_column_bytes(stmt_, column) : 0;
    return p;
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Connection::Connection(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        QString msg = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
        // A failed open can still leave a handle, and the destructor does not run when a
        // constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw MatrixException::local(QStringLiteral("Cannot open the database: ") + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() {
    cache_.clear();
    // Statement does not finalize its handle, and sqlite3_close refuses while one is open.
    sqlite3_stmt* s = nullptr;
    while ((s = sqlite3_next_stmt(db_, nullptr))) sqlite3_finalize(s);
    sqlite3_close(db_);
}

void Connection::exec(const char* sqlText) {
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db_, sqlText, nullptr, nullptr, &err); rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : "unknown");
        sqlite3_free(err);
        if (damaged(rc)) throw MatrixException::storeDamaged(QStringLiteral("Database error (exec): ") + msg);
        throw MatrixException::local(QStringLiteral("Database error (exec): ") + msg);
    }
}

void Connection::run(const char* sqlText) {
    Use q(cached(sqlText));
    q->run();
}

// Keyed by the pointer, not the characters: pass literals, or other text that stays put and
// unchanged. Two overlapping uses of one text share, and reset, the same statement.
Statement& Connection::cached(const char* sqlText) {
    auto it = cache_.find(sqlText);
    if (it != cache_.end()) return *it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
    auto& slot = cache_[sqlText];
    slot = std::make_unique<Statement>(db_, stmt);
    return *slot;
}

int Connection::userVersion() {
    Use q(cached("PRAGMA user_version"));
    return q->step() ? int(q->integer(0)) : 0;
}

void Connection::setUserVersion(int version) {
    exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

qint64 Connection::changes() const { return sqlite3_changes64(db_); }
bool Connection::inTransaction() const { return !sqlite3_get_autocommit(db_); }

Transaction::Transaction(Connection& c) : c_(c) {
    if (!c_.inTransaction()) {
        c_.run("BEGIN IMMEDIATE");
        owner_ = true;
    }
}

// An inner Transaction leaves the outcome to the outer one. Errors are swallowed because a
// destructor must not throw.
Transaction::~Transaction() {
    if (owner_ && !done_) {
        try {
            c_.run("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    // If COMMIT throws, done_ stays false and the destructor tries ROLLBACK.
    if (owner_ && !done_) c_.run("COMMIT");
    done_ = true;
}

} // namespace tolm::mx::sql
