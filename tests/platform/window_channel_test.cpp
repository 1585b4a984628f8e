/*
 * Calls invoke() on a WindowChannel whose two platform callbacks are lambdas that write into the
 * fixture, then compares the reply, the recorded calls and the log text. The log is read through
 * Qt's process-wide message handler, which SetUp installs and TearDown puts back around each test.
 */
#include "platform/window_channel.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

// Qt takes a plain function as message handler, which can hold no state, so the running test's log
// is reached through this pointer. While it is null, messages are dropped.
QStringList* capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (capturedLog) *capturedLog << text;
}

// Records what the channel asked of the platform and what it logged.
struct WindowChannelTest : ::testing::Test {
    QStringList badges;
    int attention = 0;
    QStringList log;
    QtMessageHandler previous = nullptr;
    WindowChannel channel{{[this](const QString& l) { badges << l; }, [this] { ++attention; }}};

    void SetUp() override {
        // Set before the handler goes in and cleared after it is taken out, so the handler never
        // runs with a pointer to a log that is gone.
        capturedLog = &log;
        previous = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        capturedLog = nullptr;
    }
};

} // namespace

TEST_F(WindowChannelTest, IsNamedAfterTheWindow) {
    EXPECT_EQ(channel.name(), QStringLiteral("com.vantor.chat/window"));
}

TEST_F(WindowChannelTest, BadgeTakesOnlyATextLabelFromAMap) {
    struct Case {
        const char* what;
        QVariant arguments;
        QString label;
    };
    const Case cases[] = {
        {"label 5", QVariantMap{{"label", "5"}}, "5"},
        {"label in a hash", QVariantHash{{"label", "12"}}, "12"},
        {"empty label", QVariantMap{{"label", ""}}, ""},
        {"no arguments", QVariant(), ""},
        {"list arguments", QVariantList{"5"}, ""},
        {"number label", QVariantMap{{"label", 5}}, ""},
        {"no label key", QVariantMap{{"text", "5"}}, ""},
        {"text arguments", QVariant(QStringLiteral("5")), ""},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so what the previous case left would fail the exact
        // comparisons below.
        badges.clear();
        log.clear();
        const ChannelReply reply = channel.invoke(QStringLiteral("badge"), c.arguments);
        EXPECT_TRUE(reply.implemented) << c.what;
        EXPECT_TRUE(reply.value.isNull()) << c.what;
        // Comparing whole lists also proves the count: unusable arguments, such as the number 5,
        // still cause exactly one call, with an empty label.
        EXPECT_EQ(badges, QStringList{c.label}) << c.what;
        EXPECT_EQ(log, QStringList{QStringLiteral("Tolm: dock badge '%1'").arg(c.label)}) << c.what;
    }
    EXPECT_EQ(attention, 0);
}

TEST_F(WindowChannelTest, FlashAsksForAttentionOnceAndAnswersNull) {
    const ChannelReply reply = channel.invoke(QStringLiteral("flash"), QVariantMap{{"label", "ignored"}});
    EXPECT_TRUE(reply.implemented);
    EXPECT_TRUE(reply.value.isNull());
    EXPECT_EQ(attention, 1);
    EXPECT_TRUE(badges.isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(WindowChannelTest, EveryOtherMethodIsNotImplemented) {
    // Names must match exactly: other case or a trailing space is already a different method.
    for (const char* method : {"activate", "darkFrame", "smallIconSize", "Badge", "FLASH", "", "badge "}) {
        const ChannelReply reply = channel.invoke(QString::fromLatin1(method), QVariantMap{{"label", "3"}});
        EXPECT_FALSE(reply.implemented) << method;
    }
    EXPECT_TRUE(badges.isEmpty());
    EXPECT_EQ(attention, 0);
}
