/*
 * Opens real SQLite files in a temporary folder and checks what is on disk around them: the side
 * files, the permissions, and what is left after a removal. Files written by hand stand in for
 * damaged or leftover ones.
 */
#include "platform/sqlite_database.h"

#include "platform/files.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tolm {
namespace {

TEST(SqliteDatabase, OpensAPrivateDatabaseInWalMode) {
    test::TempDir dir;
    const QString path = dir.file("support/matrix.sqlite");
    auto db = SqliteDatabase::open(path);
    ASSERT_TRUE(db);
    // Creating a table forces a first write, and the -wal file is looked for while the connection
    // is still open, since SQLite normally deletes it when the last one closes.
    EXPECT_EQ(sqlite3_exec(db->handle(), "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(QFileInfo::exists(path + "-wal"));
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFile(dir.file("support")).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
}

TEST(SqliteDatabase, FileThatIsNoDatabaseFailsToOpen) {
    test::TempDir dir;
    const QString path = dir.file("matrix.sqlite");
    // The file needs wrong content: SQLite accepts an empty one as a new database.
    ASSERT_TRUE(writeFileAtomically(path, QByteArray(4096, 'x')));
    EXPECT_THROW(SqliteDatabase::open(path), SqliteError);
}

TEST(SqliteDatabase, RemoveDeletesTheFileAndItsSideFiles) {
    test::TempDir dir;
    const QString path = dir.file("matrix.sqlite");
    {
        // The inner scope ends the connection before remove runs.
        auto db = SqliteDatabase::open(path);
        sqlite3_exec(db->handle(), "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        // Written by hand, as a database in WAL mode keeps no -journal of its own.
        ASSERT_TRUE(writeFileAtomically(path + "-journal", "j"));
        ASSERT_TRUE(writeFileAtomically(dir.file("other.sqlite"), "keep"));
    }
    SqliteDatabase::remove(path);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
    EXPECT_TRUE(QFileInfo::exists(dir.file("other.sqlite")));
    EXPECT_NO_THROW(SqliteDatabase::remove(path)) << "nothing left to delete is fine";
}

} // namespace
} // namespace tolm
