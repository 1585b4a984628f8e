#pragma once
// A thin layer over libsqlite3: one connection, cached prepared statements,
// bound parameters only. A connection belongs to one thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tolm::mx::sql {

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    Statement& bind(int index, const QString& text);
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, const QByteArray& utf8);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, qint64(value)); }
    // Text that stays alive and unchanged until the statement is reset (an
    // event's text while it is written): bound without a copy.
    Statement& bindKept(int index, std::string_view text);
    Statement& bindNull(int index);
    Statement& bindOptional(int index, const std::optional<QString>& text);

    // True while a row is ready; throws on an error.
    bool step();
    // Runs the statement to its end.
    void run();
    void reset();

    QString text(int column) const;
    std::string utf8(int column) const;
    const char* raw(int column, int* size) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// Resets the statement when the scope ends, so it can be used again.
class Use {
public:
    explicit Use(Statement& s) : s_(s) { s_.reset(); }
    ~Use() { s_.reset(); }
    Statement* operator->() { return &s_; }
    Statement& operator*() { return s_; }

private:
    Statement& s_;
};

class Connection {
public:
    // Opens or creates the database. Throws MatrixException (local) on failure.
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql);
    // One statement, prepared once and kept (transaction control that runs
    // with every write: parsing it each time costs more than running it).
    void run(const char* sql);
    // A statement prepared once per connection and kept.
    Statement& cached(const char* sql);
    int userVersion();
    void setUserVersion(int version);
    qint64 changes() const;
    bool inTransaction() const;

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when it goes out of scope uncommitted.
// Nested use on a connection already in a transaction does nothing.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();

private:
    Connection& c_;
    bool owner_ = false;
    bool done_ = false;
};

} // namespace tolm::mx::sql
