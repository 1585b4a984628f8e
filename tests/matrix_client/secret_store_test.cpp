/*
 * Checks two stores for secrets, one that keeps them as files and one that puts a keychain first
 * and the files second. FakeKeychain plays the keychain: its available flag decides whether a call
 * throws or is served from a map, and the tests flip it between calls. They hold on to the
 * keychain and the file store as well as the store built over them, so that after each call they
 * can look at both places. Every call is a coroutine run to its end through wait, so its effect is
 * there before the next line looks.
 */
#include "wait.h"

#include "matrix_client/matrix_error.h"
#include "matrix_client/secret_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "qt_print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolm::mx;
using tolm::mx::test::wait;

namespace {

// A keychain that is not there, or one that answers.
class FakeKeychain final : public SecretStore {
public:
    bool available = true;
    std::map<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // The body is a coroutine, so this exception is kept in the task and reaches the caller
        // when it awaits, not at the call.
        if (!available) throw MatrixException::local(QStringLiteral("The keychain did not answer"));
        auto it = values.find(key);
        std::optional<QString> v;
        if (it != values.end()) v = it->second;
        co_return v;
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (!available) throw MatrixException::local(QStringLiteral("The keychain did not answer"));
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (!available) throw MatrixException::local(QStringLiteral("The keychain did not answer"));
        values.erase(key);
        co_return;
    }
};

// The mask drops the file type bits and leaves the permissions. A path that cannot be examined
// gives 0, which equals neither 0700 nor 0600, so a file that is absent fails the check too.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(SecretStoreTest, FileSecretsArePrivateAndNamedByHash) {
    tolm::test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("secrets"));
    FileSecretStore store(folder);
    EXPECT_EQ(wait(store.read(QStringLiteral("access-token/@me:x"))), std::nullopt);
    wait(store.write(QStringLiteral("access-token/@me:x"), QStringLiteral("syt_secret")));
    EXPECT_EQ(wait(store.read(QStringLiteral("access-token/@me:x"))), std::optional<QString>(QStringLiteral("syt_secret")));
    const auto files = QDir(folder).entryList(QDir::Files);
    // An assertion and not an expectation, because files[0] is read below.
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(files[0].contains(QStringLiteral("@me")));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(QDir(folder).filePath(files[0])), 0600u);
    wait(store.remove(QStringLiteral("access-token/@me:x")));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(SecretStoreTest, TheFileTakesOverWhileTheKeychainIsAway) {
    tolm::test::TempDir dir;
    auto keychain = std::make_shared<FakeKeychain>();
    auto file = std::make_shared<FileSecretStore>(dir.file(QStringLiteral("secrets")));
    FallbackSecretStore store(keychain, file);
    const QString key = QStringLiteral("k");

    keychain->available = false;
    wait(store.write(key, QStringLiteral("v1")));
    EXPECT_EQ(wait(file->read(key)), std::optional<QString>(QStringLiteral("v1")));
    EXPECT_EQ(wait(store.read(key)), std::optional<QString>(QStringLiteral("v1")));

    // Once the keychain answers, the secret moves there and leaves the disk.
    keychain->available = true;
    // The keychain now answers but holds nothing for the key. An empty answer from it must still
    // lead on to the file.
    EXPECT_EQ(wait(store.read(key)), std::optional<QString>(QStringLiteral("v1"))); // still found
    wait(store.write(key, QStringLiteral("v2")));
    EXPECT_EQ(keychain->values[key], QStringLiteral("v2"));
    // The copy on disk has to go with the write, or v1 could come back when the keychain is away
    // again.
    EXPECT_EQ(wait(file->read(key)), std::nullopt);
    wait(store.remove(key));
    EXPECT_EQ(wait(store.read(key)), std::nullopt);
}

// Only the keys named stay on disk; files that are no secrets are left alone,
// and a keychain (which cannot list what it keeps) keeps everything.
TEST(SecretStoreTest, KeepOnlyRemovesTheFilesOfOtherKeys) {
    tolm::test::TempDir dir;
    auto keychain = std::make_shared<FakeKeychain>();
    auto file = std::make_shared<FileSecretStore>(dir.file(QStringLiteral("secrets")));
    FallbackSecretStore store(keychain, file);
    const QString mine = QStringLiteral("access-token/@me:x"), old = QStringLiteral("access-token/@old:x"),
                  other = QStringLiteral("access-token/@other:y");
    for (const QString& key : {mine, old, other}) wait(file->write(key, QStringLiteral("tok")));
    keychain->values[old] = QStringLiteral("tok");
    // Opening for writing creates the file. The folder is there already, made by the writes above.
    ASSERT_TRUE(QFile(dir.file(QStringLiteral("secrets/notes.txt"))).open(QIODevice::WriteOnly));

    wait(store.keepOnly({mine}));
    EXPECT_TRUE(QFile::exists(file->pathOf(mine)));
    EXPECT_FALSE(QFile::exists(file->pathOf(old)));
    EXPECT_FALSE(QFile::exists(file->pathOf(other)));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("secrets/notes.txt"))));
    EXPECT_EQ(keychain->values.count(old), 1u);

    // An empty list means that no key is kept, not that nothing is to be done.
    wait(store.keepOnly({}));
    EXPECT_FALSE(QFile::exists(file->pathOf(mine)));
    // A folder that is not there is nothing to clear.
    FileSecretStore missing(dir.file(QStringLiteral("nowhere")));
    wait(missing.keepOnly({}));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("nowhere"))));
}
