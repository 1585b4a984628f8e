// The store found damaged while the service runs: the session tells it once,
// and nothing syncs into the store after it.

#include "service_fixture.h"
#include "support/told.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/sqlite.h"

#include <QFile>

#include <string>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

const QString kA = QStringLiteral("!a:hs.test");

// Points the room tables at pages past the file's end, through SQLite itself
// so that the running store's connection sees it: its next write into them
// fails as CORRUPT, as pages damaged on the disk would.
void breakRoomTables(const QString& path) {
    mx::sql::Connection db(path);
    qint64 version = 0;
    {
        mx::sql::Use q(db.cached("PRAGMA schema_version"));
        ASSERT_TRUE(q->step());
        version = q->integer(0);
    }
    db.exec("PRAGMA writable_schema = ON");
    db.exec("UPDATE sqlite_master SET rootpage = 1000000 WHERE type = 'table' AND name IN ('rooms', 'state', 'events')");
    db.exec(("PRAGMA schema_version = " + std::to_string(version + 1)).c_str());
    db.exec("PRAGMA writable_schema = OFF");
}

// Overwrites the first page of a table in the closed store's file with garbage.
void damageTable(const QString& path, const char* table) {
    qint64 offset = 0;
    {
        mx::sql::Connection db(path);
        mx::sql::Use q(db.cached("SELECT rootpage FROM sqlite_master WHERE name = ?1"));
        q->bind(1, QString::fromLatin1(table));
        ASSERT_TRUE(q->step());
        const qint64 page = q->integer(0);
        mx::sql::Use size(db.cached("PRAGMA page_size"));
        ASSERT_TRUE(size->step());
        offset = (page - 1) * size->integer(0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), offset);
    file.seek(offset);
    file.write(QByteArray(4096, '\xab'));
}

class StoreDamageTest : public ServiceFixture {};

TEST_F(StoreDamageTest, DamageMetWhileRunningIsToldThroughTheSession) {
    start();
    login();
    Told<std::exception_ptr> told;
    Subscription watch = service->session().storeDamage().listen(told.listener());
    sync(syncAnswer(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}), nlohmann::json::array({message(QStringLiteral("$1"), kMe, QStringLiteral("one"))}))})));
    ASSERT_TRUE(room(kA));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0]) << "a store that reads fine is no damage";

    breakRoomTables(dir.file(QStringLiteral("matrix.sqlite")));
    sync(syncAnswer(rooms({joinedRoom(kA, {}, nlohmann::json::array({message(QStringLiteral("$2"), kMe, QStringLiteral("two"), 2000)}))})));
    ASSERT_TRUE(told.waitFor(2));
    ASSERT_TRUE(told[1]);
    try {
        std::rethrow_exception(told[1]);
    } catch (const mx::MatrixException& e) {
        EXPECT_TRUE(e.isStoreDamaged()) << e.what();
    }
    EXPECT_EQ(service->session().storeDamage().value(), std::optional<std::exception_ptr>(told[1]));

    // Nothing syncs into it any more, and the damage is told only once.
    const auto requests = http->requestsTo("GET", kSyncPath).size();
    for (int i = 0; i < 10; ++i) {
        clock->advance(1min);
        EXPECT_TRUE(runUntilIdle());
    }
    EXPECT_EQ(http->requestsTo("GET", kSyncPath).size(), requests);
    EXPECT_EQ(told.size(), 2u);
}

// Damage the client met before the service was made (its stored rooms would
// not load) is the session's first value.
TEST_F(StoreDamageTest, DamageMetBeforeTheServiceIsItsFirstValue) {
    start();
    login();
    sync(syncAnswer(rooms({joinedRoom(kA, nlohmann::json::array({memberEvent(kMe)}), nlohmann::json::array({message(QStringLiteral("$1"), kMe, QStringLiteral("one"))}))})));
    const QString path = dir.file(QStringLiteral("matrix.sqlite"));
    restart([&] {
        // The store closed with its client, its last connection folding the
        // log into the file.
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        damageTable(path, "rooms");
    });
    ASSERT_TRUE(client->storeDamage());
    const auto& value = service->session().storeDamage().value();
    ASSERT_TRUE(value && *value);
    EXPECT_EQ(*value, client->storeDamage());
    EXPECT_TRUE(client->rooms().empty()) << "what is left is not shown as if it were all";
}

} // namespace
} // namespace tolm::test
