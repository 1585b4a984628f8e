// Local copies of sent files: a send copy in the cache folder moves into the
// media cache once its message is delivered and goes when the message is
// discarded; the user's own files are never touched.
#include "data/matrix/local_copies.h"
#include "data/matrix/media_cache.h"

#include "data/matrix/media_keys.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using tolm::matrix_service::LocalCopies;

namespace {

// Checks what happens to the file a message was sent from, using real files in a temporary home. A
// test writes a file, records it under a transaction id and then reports the message as delivered
// or discarded; pathOf and the disk show the outcome. The media folder lies inside the cache
// folder, so a path's place decides its fate: in the cache but outside media it may be moved or
// deleted, anywhere else it is left alone. The constructor makes the media folder, and with it the
// cache folder, before a test body runs.
class LocalCopiesTest : public ::testing::Test {
protected:
    LocalCopiesTest() : copies(cache(), media()) { QDir().mkpath(media()); }

    QString cache() const { return dir.file(QStringLiteral("cache")); }
    QString media() const { return dir.file(QStringLiteral("cache/media")); }
    // Missing parent folders are made first, and a file already at the path is overwritten. The
    // path comes back so that a call can be used directly as the value to record.
    QString put(const QString& path, const QByteArray& bytes = "bytes") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The folder must be declared before the copies object: members are built in this order, and
    // the constructor works out both paths from dir to build copies.
    TempDir dir;
    LocalCopies copies;
};

// Being a send copy depends on where the path really leads, not on how it begins:
// "cache/../documents/a.png" starts with the cache folder but ends outside it. The cache folder
// itself and an empty path are not copies either.
TEST_F(LocalCopiesTest, OnlyFilesInTheCacheOutsideTheMediaFolderAreSendCopies) {
    const struct {
        QString path;
        bool sendCopy;
    } cases[] = {
        {cache() + QStringLiteral("/pasted.png"), true},
        {cache() + QStringLiteral("/0badc0de-0000-4000-8000-000000000000/a.png"), true},
        {media() + QStringLiteral("/key/a.png"), false},
        {cache(), false},
        {dir.file(QStringLiteral("documents/a.png")), false},
        {cache() + QStringLiteral("/../documents/a.png"), false},
        {QString(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(copies.isSendCopy(c.path), c.sendCopy) << c.path.toStdString();
}

TEST_F(LocalCopiesTest, ADeliveredSendCopyBecomesTheEventsCachedFile) {
    const QString folder = cache() + QStringLiteral("/drop");
    const QString copy = put(folder + QStringLiteral("/report.pdf"), "pdf bytes");
    copies.record(QStringLiteral("t1"), copy);
    // The offered name carries a "../" that must not lead out of the event's folder. Only
    // "report.pdf" is used, as the target path below shows.
    copies.delivered(QStringLiteral("t1"), QStringLiteral("$ev:s"), QStringLiteral("../report.pdf"));
    const QString target = copies.cacheFile(QStringLiteral("$ev:s"), QStringLiteral("../report.pdf"));
    EXPECT_EQ(target, media() + QLatin1Char('/') + media::cacheName(QStringLiteral("$ev:s")) + QStringLiteral("/report.pdf"));
    EXPECT_EQ(read(target), "pdf bytes");
    // The transaction id still finds the file after the move, now at its new place, so a view that
    // asks by that id keeps working.
    EXPECT_EQ(copies.pathOf(QStringLiteral("t1")), target);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the emptied drop folder goes";
    // Tidying up stops at the cache folder: the emptied drop folder goes, its parent stays.
    EXPECT_TRUE(QFileInfo::exists(cache()));
}

// The same file goes through delivery, discarding and the discarding of a prepared file under an
// id that was not recorded. It must survive all three.
TEST_F(LocalCopiesTest, TheUsersOwnFileIsNeverMovedOrDeleted) {
    const QString own = put(dir.file(QStringLiteral("documents/cat.png")));
    copies.record(QStringLiteral("t1"), own);
    copies.delivered(QStringLiteral("t1"), QStringLiteral("$e"), QStringLiteral("cat.png"));
    EXPECT_EQ(copies.pathOf(QStringLiteral("t1")), own);
    copies.record(QStringLiteral("t2"), own);
    copies.discard(QStringLiteral("t2"));
    copies.discardPrepared(QStringLiteral("t3"), own);
    EXPECT_TRUE(QFileInfo::exists(own));
    // Discarding forgets the record even when the file itself has to stay.
    EXPECT_FALSE(copies.pathOf(QStringLiteral("t2")));
}

// The unscaled picture is matched by name: "scaled_pic.jpg" belongs to "pic.jpg" in a folder named
// like a lower-case UUID. The upper-case twin shows that other folders are left alone.
TEST_F(LocalCopiesTest, APickersUnscaledCopyGoesUnlessAnotherMessageIsSentFromIt) {
    const QString picker = cache() + QStringLiteral("/0badc0de-0000-4000-8000-000000000000");
    const QString upper = cache() + QStringLiteral("/0BADC0DE-0000-4000-8000-000000000000");
    const QString original = put(picker + QStringLiteral("/pic.jpg"));
    const QString upperOriginal = put(upper + QStringLiteral("/pic.jpg"));
    const QString scaled = put(cache() + QStringLiteral("/scaled_pic.jpg"));

    copies.record(QStringLiteral("other"), original);
    copies.record(QStringLiteral("t1"), scaled);
    copies.delivered(QStringLiteral("t1"), QStringLiteral("$a"), QStringLiteral("pic.jpg"));
    EXPECT_TRUE(QFileInfo::exists(original)) << "another message is still sent from it";

    // Taking the record away frees the original, so the next scaled copy that ends may remove it.
    // A new scaled file is needed because delivery has already used up the first.
    copies.take(QStringLiteral("other"));
    const QString scaled2 = put(cache() + QStringLiteral("/scaled_pic.jpg"));
    copies.record(QStringLiteral("t2"), scaled2);
    copies.discard(QStringLiteral("t2"));
    EXPECT_FALSE(QFileInfo::exists(scaled2));
    EXPECT_FALSE(QFileInfo::exists(original));
    // The picker's folder held only the original, so it goes too once it is empty.
    EXPECT_FALSE(QFileInfo::exists(picker));
    EXPECT_TRUE(QFileInfo::exists(upperOriginal)) << "not a picker folder";
    EXPECT_TRUE(QFileInfo::exists(cache()));
}

TEST_F(LocalCopiesTest, ACopyThatCannotMoveIsDeletedAndForgotten) {
    const QString copy = put(cache() + QStringLiteral("/a.bin"));
    // a file where the event's folder should be
    put(media() + QLatin1Char('/') + media::cacheName(QStringLiteral("$x")));
    copies.record(QStringLiteral("t"), copy);
    // The move fails because the event's folder can't be made where a file stands. The copy is
    // then deleted and its record dropped, so pathOf doesn't point to a missing file and no stray
    // copy stays in the cache.
    copies.delivered(QStringLiteral("t"), QStringLiteral("$x"), QStringLiteral("a.bin"));
    EXPECT_FALSE(copies.pathOf(QStringLiteral("t")));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

} // namespace
