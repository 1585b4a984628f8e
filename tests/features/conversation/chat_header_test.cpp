#include "features/conversation/chat_header.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::chat_header_cases {
namespace {

ChatSummary chat(bool direct, int members) {
    ChatSummary c;
    c.id = QStringLiteral("!room:vantor.chat");
    c.title = QStringLiteral("Book club");
    c.isDirect = direct;
    c.memberCount = members;
    return c;
}

// The header alone, in a shown window of the light desktop theme.
struct Frame {
    ThemeScope scope{Theme::light(true)};
    ChatHeader* header = new ChatHeader(&scope);
    Frame() {
        auto* column = new QVBoxLayout(&scope);
        column->addWidget(header);
        header->restyle();
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    template <class T>
    T* find(const char* key) {
        return scope.findChild<T*>(QLatin1String(key));
    }
};

TEST(ChatHeader, BeforeTheChatIsKnownItShowsTheOpenersTitleAndNoMenu) {
    Frame f;
    f.header->showChat(nullptr, QStringLiteral("@ann"));
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QStringLiteral("@ann"));
    EXPECT_FALSE(f.find<QLabel>("chat-subtitle")->isVisible());
    EXPECT_FALSE(f.find<QPushButton>("chat-menu")->isVisible());
    f.header->showChat(nullptr, std::nullopt);
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QString());
}

TEST(ChatHeader, AGroupNamesItsMembersADirectChatDoesNot) {
    Frame f;
    const AppLocalizations l10n = AppLocalizations::of(f.header);
    const ChatSummary group = chat(false, 5);
    f.header->showChat(&group, QStringLiteral("opened as"));
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QStringLiteral("Book club"));
    EXPECT_EQ(f.find<QLabel>("chat-subtitle")->text(), l10n.members(5));
    EXPECT_TRUE(f.find<QLabel>("chat-subtitle")->isVisible());
    EXPECT_TRUE(f.find<QPushButton>("chat-menu")->isVisible());
    // No count known yet: no subtitle.
    const ChatSummary unknown = chat(false, 0);
    f.header->showChat(&unknown, std::nullopt);
    EXPECT_FALSE(f.find<QLabel>("chat-subtitle")->isVisible());
    const ChatSummary direct = chat(true, 2);
    f.header->showChat(&direct, std::nullopt);
    EXPECT_FALSE(f.find<QLabel>("chat-subtitle")->isVisible());
    // The saved chat's title is the run's, not the room's.
    ChatSummary saved = chat(true, 1);
    saved.isSaved = true;
    f.header->showChat(&saved, std::nullopt);
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), l10n.text("chatSavedMessages"));
}

TEST(ChatHeader, ItsButtonsReachTheOwner) {
    Frame f;
    const ChatSummary group = chat(false, 3);
    f.header->showChat(&group, std::nullopt);
    f.header->setBackShown(false);
    EXPECT_FALSE(f.find<QPushButton>("chat-back")->isVisible());
    f.header->setBackShown(true);
    EXPECT_TRUE(f.find<QPushButton>("chat-back")->isVisible());
    QSignalSpy back(f.header, &ChatHeader::backClicked);
    QSignalSpy calendar(f.header, &ChatHeader::calendarClicked);
    QSignalSpy menu(f.header, &ChatHeader::menuClicked);
    f.find<QPushButton>("chat-back")->click();
    f.find<QPushButton>("chat-calendar")->click();
    f.find<QPushButton>("chat-menu")->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(calendar.count(), 1);
    ASSERT_EQ(menu.count(), 1);
    // The menu opens under its button.
    QPushButton* button = f.find<QPushButton>("chat-menu");
    EXPECT_EQ(menu.front().front().toPoint(), button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace
} // namespace tolm::chat_header_cases
