// The one-line JSON messages between the app and its web-view programs.

#include "features/auth/web_program_messages.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tolm::webprogram {
namespace {

TEST(WebProgramMessages, AnObjectWithinTheLimitIsReadAndNothingElse) {
    struct Row {
        const char* name;
        QByteArray bytes;
        qsizetype limit;
        bool read;
    };
    // The limit counts bytes and is inclusive: {"a":1} is 7 bytes long, so it is read at 7 and
    // refused at 6. Valid JSON that isn't an object is refused as well.
    const Row table[] = {
        {"an object", R"({"a":1})", 64, true},
        {"an object and its line feed", "{\"a\":1}\n", 64, true},
        {"an object at the limit", R"({"a":1})", 7, true},
        {"an object past the limit", R"({"a":1})", 6, false},
        {"an array", "[1,2]", 64, false},
        {"a text", R"("a")", 64, false},
        {"cut short", R"({"a":)", 64, false},
        {"two objects", R"({"a":1}{"b":2})", 64, false},
        {"nothing", "", 64, false},
    };
    for (const Row& row : table) EXPECT_EQ(messageObject(row.bytes, row.limit).has_value(), row.read) << row.name;
}

TEST(WebProgramMessages, AMessageIsOneLineThatReadsBack) {
    QJsonObject o;
    // This text holds a real line feed. Written out raw it would split the message in two for a
    // reader that goes line by line.
    o.insert(QStringLiteral("text"), QStringLiteral("two\nlines"));
    o.insert(QStringLiteral("list"), QJsonArray{1, 2});
    const QByteArray line = messageLine(o);
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1) << "a line feed in a text is escaped";
    // The limit here is the full length with the closing line feed, so a message exactly at its
    // limit must still be read.
    EXPECT_EQ(messageObject(line, line.size()), std::optional<QJsonObject>(o));
}

TEST(WebProgramMessages, ColoursWithAlphaAreEightHexDigits) {
    struct Row {
        const char* colour;
        bool wellFormed;
    };
    // One # and eight digits in either case. The last row matters because a pattern ending in $
    // also matches before a final line feed.
    const Row table[] = {
        {"#1ed6e6fb", true}, {"#FF000000", true}, {"#d6e6fb", false}, {"#1ed6e6fb0", false}, {"#1ed6e6fg", false},
        {"#1ed6e6fb\n", false},
    };
    for (const Row& row : table)
        EXPECT_EQ(wellFormedAlphaColour(QString::fromLatin1(row.colour)), row.wellFormed) << row.colour;
}

TEST(WebProgramMessages, ColoursAreSixHexDigits) {
    struct Row {
        const char* colour;
        bool wellFormed;
    };
    // The # is required and the digits may be in either case. Five or seven digits, a colour name
    // and an empty text are refused.
    const Row table[] = {
        {"#1a2B3c", true}, {"#000000", true}, {"#12345", false},  {"#1234567", false}, {"123456", false},
        {"#12345g", false}, {"red", false},    {"", false},         {"#123456\n", false},
    };
    for (const Row& row : table) EXPECT_EQ(wellFormedColour(QString::fromLatin1(row.colour)), row.wellFormed) << row.colour;
}

} // namespace
} // namespace tolm::webprogram
