/*
 * Checks how text from Matrix events becomes names on disk. mediaCacheKey must turn different
 * addresses into different keys made of plain ASCII characters, and safeFileName must reduce a
 * sender's file name to a bare name of bounded length. fitFileName is also called on its own, to
 * test the length cut without the cleaning. The expected values pin exact escapes and byte counts,
 * so a changed format fails here.
 */
#include "data/matrix/media_keys.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace tolm;

namespace {

// The pattern needs at least one character, so an empty key fails too.
bool isSafeKey(const QString& key) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(key).hasMatch() && key != QLatin1String(".") && key != QLatin1String("..");
}

TEST(MediaCacheKeyTest, KeepsLettersDigitsAndDashEscapesTheRest) {
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("mxc://s1/a.b")),
              QStringLiteral("mxc_3a_2f_2fs1_2fa_2eb"));
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("AZaz09-")), QStringLiteral("AZaz09-"));
    // The underscore starts an escape and so must be escaped itself. Left alone, the input _2e
    // would share its key with a single dot.
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("a_b")), QStringLiteral("a_5fb"));
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("$ev:srv")), QStringLiteral("_24ev_3asrv"));
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("é")), QStringLiteral("_e9"));
    EXPECT_EQ(media::mediaCacheKey(QStringLiteral("ж")), QStringLiteral("_u0436"));
    // An empty input still needs a file name. A bare underscore is free for it, since a real
    // underscore becomes _5f.
    EXPECT_EQ(media::mediaCacheKey(QString()), QStringLiteral("_"));
}

// Two different addresses must never share a cached file.
TEST(MediaCacheKeyTest, DifferentInputsNeverShareAKey) {
    // Several entries imitate the output format: _2e looks like an escaped dot and _h00 like a
    // hashed key.
    const char* inputs[] = {
        "mxc://a.b/c", "mxc://a/b_c", "mxc://a/b.c", "mxc://a_b/c", "mxc://a/b/c", "mxc://a:b/c",
        "$abc+def", "$abc/def", "$abc_def", "$abc=def", "_2e", ".", "..", "_", "", "a_", "a_5f",
        "_h00", "mxc://s/x y", "mxc://s/x\ty",
    };
    std::set<QString> keys;
    for (const char* in : inputs) {
        const QString key = media::mediaCacheKey(QString::fromUtf8(in));
        EXPECT_TRUE(isSafeKey(key)) << in << " -> " << key.toStdString();
        EXPECT_TRUE(keys.insert(key).second) << "shared key for " << in << ": " << key.toStdString();
    }
    // Lone surrogates and the characters they would be replaced by differ too.
    const QString lone(QChar(0xd800));
    // Going through UTF-8 would turn the lone surrogate into U+FFFD and merge these two keys.
    EXPECT_NE(media::mediaCacheKey(lone), media::mediaCacheKey(QString(QChar(0xfffd))));
}

TEST(MediaCacheKeyTest, LongInputsGetAHashedKeyOfFixedLength) {
    const QString longA = QStringLiteral("mxc://server/") + QString(300, QLatin1Char('a'));
    // Differs from longA only in the last of 313 characters, so a key made by cutting the input
    // would be the same for both.
    const QString longB = QStringLiteral("mxc://server/") + QString(299, QLatin1Char('a')) +
                          QLatin1Char('b');
    const QString keyA = media::mediaCacheKey(longA);
    EXPECT_TRUE(keyA.startsWith(QLatin1String("_h")));
    // The prefix _h and 64 more characters.
    EXPECT_EQ(keyA.size(), 66);
    EXPECT_TRUE(isSafeKey(keyA));
    EXPECT_NE(keyA, media::mediaCacheKey(longB));
    EXPECT_EQ(keyA, media::mediaCacheKey(longA));  // stable

    // Just under the limit stays readable.
    const QString edge = QString(200, QLatin1Char('x'));
    EXPECT_EQ(media::mediaCacheKey(edge), edge);
    // The limit of 200 counts the escaped key, not the input. The 70 dots below grow to three
    // characters each, 210 in all.
    EXPECT_TRUE(media::mediaCacheKey(edge + QLatin1Char('x')).startsWith(QLatin1String("_h")));
    // Escaping that would pass the limit is hashed as well.
    EXPECT_TRUE(media::mediaCacheKey(QString(70, QLatin1Char('.'))).startsWith(QLatin1String("_h")));
}

TEST(SafeFileNameTest, Rules) {
    struct Row {
        QString in;
        QString out;
    };
    // Both kinds of slash end a path. A result that is empty, or exactly one or two dots, becomes
    // file, while three dots are an ordinary name.
    const Row rows[] = {
        {QStringLiteral("../docs/report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("C:\\Users\\x\\photo.jpg"), QStringLiteral("photo.jpg")},
        {QStringLiteral("a:b?.txt"), QStringLiteral("a_b_.txt")},
        {QStringLiteral("<>:\"|?*"), QStringLiteral("_______")},
        {QStringLiteral("tab\there\x01.txt"), QStringLiteral("tab_here_.txt")},
        {QStringLiteral("   "), QStringLiteral("file")},
        {QString(), QStringLiteral("file")},
        {QStringLiteral("dir/"), QStringLiteral("file")},
        {QStringLiteral("."), QStringLiteral("file")},
        {QStringLiteral("a/.."), QStringLiteral("file")},
        {QStringLiteral(" ..."), QStringLiteral("...")},
        {QStringLiteral("  name.txt  "), QStringLiteral("name.txt")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(media::safeFileName(row.in), row.out) << row.in.toStdString();
}

TEST(SafeFileNameTest, LongNamesAreCutToTwoHundredBytes) {
    const QString letters300 = QString(300, QLatin1Char('a'));
    // The extension takes 7 bytes and leaves 193 for the stem.
    EXPECT_EQ(media::safeFileName(letters300 + QStringLiteral(".tar.gz")),
              QString(193, QLatin1Char('a')) + QStringLiteral(".tar.gz"));
    EXPECT_EQ(media::safeFileName(QString(250, QLatin1Char('b'))), QString(200, QLatin1Char('b')));

    const QString twoByte(120, QChar(0x0436));  // 240 bytes
    EXPECT_EQ(media::safeFileName(twoByte), QString(100, QChar(0x0436)));

    // Only the last two extension parts are kept whole.
    EXPECT_EQ(media::fitFileName(letters300 + QStringLiteral(".x.tar.gz")),
              QString(193, QLatin1Char('a')) + QStringLiteral(".tar.gz"));
    // A name that is all extension keeps none.
    const QString dotted = QLatin1Char('.') + QString(250, QLatin1Char('c'));
    EXPECT_EQ(media::fitFileName(dotted).toUtf8().size(), 200);
    // Four-byte code points are never split.
    QString emoji;
    for (int i = 0; i < 60; ++i) emoji += QString::fromUcs4(U"\U0001F600");
    const QString cut = media::fitFileName(emoji + QStringLiteral(".png"));
    // The extension leaves 196 bytes, room for 49 emoji of 4 bytes. left counts UTF-16 units, two
    // for each emoji.
    EXPECT_EQ(cut, emoji.left(2 * 49) + QStringLiteral(".png"));
    // White space left at the cut is dropped.
    const QString spaced = QString(195, QLatin1Char('d')) + QString(20, QLatin1Char(' ')) +
                           QStringLiteral("e.txt");
    // The 196 bytes left for the stem hold 195 letters and one space; without that space the name
    // has 199 bytes.
    EXPECT_EQ(media::fitFileName(spaced), QString(195, QLatin1Char('d')) + QStringLiteral(".txt"));
    // Short names are left alone.
    EXPECT_EQ(media::fitFileName(QStringLiteral(" x ")), QStringLiteral(" x "));
}

} // namespace
