#include "features/chat/bubble_list_view.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <set>

namespace tolm::bubble {
namespace {

ChatMessage message(const QString& text, bool mine) {
    ChatMessage m;
    m.id = QStringLiteral("$") + text;
    m.senderId = QStringLiteral("@ann:vantor.chat");
    m.senderName = QStringLiteral("Ann");
    m.text = text;
    m.isMine = mine;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    return m;
}

TEST(BubbleListView, PressesReachThePartUnderThePointer) {
    ThemeScope scope(Theme::light(true));
    scope.resize(600, 400);
    auto* list = new BubbleListView(&scope);
    list->resize(600, 400);
    list->setWindowSize(QSizeF(1200, 800));
    list->addDate(QStringLiteral("5 March"));
    ChatMessage reply = message(QStringLiteral("answer"), true);
    reply.replyTo = ReplyPreview{};
    reply.replyTo->senderName = QStringLiteral("Bob");
    reply.replyTo->text = QStringLiteral("question");
    reply.reactions = {Reaction{QStringLiteral("👍"), 1, false, {}}};
    list->addMessage({message(QStringLiteral("hello"), false)}, RunFlags{});
    list->addMessage({reply}, RunFlags{});
    list->addUnreadLine();
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    ASSERT_GT(list->contentHeight(), 0);
    EXPECT_EQ(list->rowCount(), 4u);

    // Walk down the list and collect the parts found along the right edge
    // where the own bubble stands, and along the centre for the small rows.
    QSignalSpy pressed(list, &BubbleListView::partPressed);
    std::set<QString> found;
    for (int y = 0; y < 400; y += 2) {
        for (int x : {300, 560, 575, 590}) {
            if (auto hit = list->hitAt(QPointF(x, y)))
                found.insert(hit->second);
        }
    }
    for (const char* part : {"date-pill", "reply", "reaction-👍", "status", "unread-line"})
        EXPECT_TRUE(found.count(QString::fromUtf8(part))) << part;

    const auto date = list->hitAt(QPointF(300, 12));
    ASSERT_TRUE(date);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(300, 12));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.front().at(0).toInt(), 0);
    EXPECT_EQ(pressed.front().at(1).toString(), QStringLiteral("date-pill"));
    // Empty wallpaper beside an incoming bubble hits nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(590, 50));
    EXPECT_EQ(pressed.count(), 1);
}

} // namespace
} // namespace tolm::bubble
