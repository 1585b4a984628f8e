/*
 * Drives a ChatHeader through its public calls and reads the result from child widgets found by
 * object name, then checks chatStatusLine on its own with a table of cases. A header test places
 * the header in a themed window, gives it a chat through showChat, and then changes the
 * connection, the offers, the way back or the verified mark. Visibility, texts, geometry and
 * emitted signals are the evidence. The window has to be shown before the checks, since
 * isVisible() is false for a child of a hidden window.
 */
#include "features/conversation/chat_header.h"

#include "l10n/app_localizations.h"
#include "widgets/connection_title.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::chat_header_cases {
namespace {

// Fields not set here keep their defaults, so a test adds a typing list or the saved flag itself.
// For example chat(false, 5) is a group of five, and chat(true, 2) a direct chat.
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
    // The scope is declared before the header because members are initialised in that order and
    // the header takes its address. As the parent it also deletes the header, so the frame needs
    // no destructor.
    ThemeScope scope{Theme::light(true)};
    ChatHeader* header = new ChatHeader(&scope);
    Frame() {
        auto* column = new QVBoxLayout(&scope);
        column->addWidget(header);
        header->restyle();
        // Set before show(): the widgets then count as visible and are laid out, while no window
        // appears on the screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    template <class T>
    T* find(const char* key) {
        // Searches all descendants and gives null when no child has both the name and the type T.
        // Some tests use that null as proof that a widget was not created at all.
        return scope.findChild<T*>(QLatin1String(key));
    }
};

TEST(ChatHeader, BeforeTheChatIsKnownItShowsTheOpenersTitleAndNoMenu) {
    Frame f;
    // A null chat stands for one not known yet; the second argument is then the only source of a
    // title.
    f.header->showChat(nullptr, QStringLiteral("@ann"));
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QStringLiteral("@ann"));
    EXPECT_FALSE(f.find<QLabel>("chat-status")->isVisible()) << "connected and unknown: no status";
    EXPECT_FALSE(f.find<QWidget>("chat-more")->isVisible());
    EXPECT_FALSE(f.find<QWidget>("chat-avatar")) << "no avatar before the chat is known";
    // With neither a chat nor an opener's title the label must be emptied, or "@ann" from the call
    // before would stay.
    f.header->showChat(nullptr, std::nullopt);
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QString());
}

TEST(ChatHeader, AGroupNamesItsMembersAndTheSavedChatHasNoMore) {
    Frame f;
    // The expected texts come from the header's own localizations, so the checks hold in whatever
    // language the header runs.
    const AppLocalizations l10n = AppLocalizations::of(f.header);
    const ChatSummary group = chat(false, 5);
    // Both a chat and an opener's title are given, and the chat's own title has to win.
    f.header->showChat(&group, QStringLiteral("opened as"));
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), QStringLiteral("Book club"));
    EXPECT_EQ(f.find<QLabel>("chat-status")->text(), l10n.members(5));
    EXPECT_TRUE(f.find<QLabel>("chat-status")->isVisible());
    EXPECT_TRUE(f.find<QWidget>("chat-more")->isVisible());
    // No count known yet: no status, the title alone.
    const ChatSummary unknown = chat(false, 0);
    f.header->showChat(&unknown, std::nullopt);
    EXPECT_FALSE(f.find<QLabel>("chat-status")->isVisible());
    // The saved chat's title is the run's, not the room's; no More button.
    ChatSummary saved = chat(true, 1);
    saved.isSaved = true;
    f.header->showChat(&saved, std::nullopt);
    EXPECT_EQ(f.find<QLabel>("chat-title")->text(), l10n.text("chatSavedMessages"));
    EXPECT_FALSE(f.find<QWidget>("chat-more")->isVisible());
}

TEST(ChatHeader, TheConnectionStateStandsInForTheStatusExceptInSavedMessages) {
    Frame f;
    const AppLocalizations l10n = AppLocalizations::of(f.header);
    ChatSummary group = chat(false, 5);
    // Typing is the one status here that is highlighted, so it shows clearly when a connection
    // state takes over both the text and the highlight.
    group.typing = {QStringLiteral("Ann")};
    f.header->showChat(&group, std::nullopt);
    // No setConnection call has been made yet: a new header counts as connected.
    EXPECT_TRUE(f.header->statusLine().highlighted) << "typing wins while connected";
    for (const ConnectionStatus s :
         {ConnectionStatus::waitingForNetwork, ConnectionStatus::connecting, ConnectionStatus::updating}) {
        f.header->setConnection(s);
        // A state without a line of its own would be compared as an empty label, which is what
        // value_or turns it into.
        EXPECT_EQ(f.find<QLabel>("chat-status")->text(), connectionStatusLine(l10n, s).value_or(QString()));
        EXPECT_FALSE(f.header->statusLine().highlighted);
    }
    ChatSummary saved = chat(true, 1);
    saved.isSaved = true;
    // The connection is still at updating, the last value of the loop. The hidden status therefore
    // comes from the saved chat itself and not from a restored connection.
    f.header->showChat(&saved, std::nullopt);
    EXPECT_FALSE(f.find<QLabel>("chat-status")->isVisible());
    // Connected again before the chat is taken away, so the last check is about an unknown chat
    // and not about the connection.
    f.header->setConnection(ConnectionStatus::connected);
    f.header->showChat(nullptr, QStringLiteral("x"));
    EXPECT_FALSE(f.find<QLabel>("chat-status")->isVisible());
}

TEST(ChatHeader, ItsButtonsShowAsOfferedAndReachTheOwner) {
    Frame f;
    const ChatSummary group = chat(false, 3);
    f.header->showChat(&group, std::nullopt);
    f.header->setBackShown(false);
    EXPECT_FALSE(f.find<QWidget>("chat-back")->isVisible());
    // No setOffers call has been made yet, so this also fixes the defaults: search, call and info
    // stay hidden until the owner offers them.
    EXPECT_FALSE(f.find<QWidget>("chat-search")->isVisible());
    EXPECT_FALSE(f.find<QWidget>("chat-call")->isVisible()) << "no calls offered: no call button";
    EXPECT_FALSE(f.find<QWidget>("chat-info")->isVisible());
    f.header->setBackShown(true);
    // The three flags are search, call and info, in that order.
    f.header->setOffers(true, true, true);
    EXPECT_TRUE(f.find<QWidget>("chat-back")->isVisible());
    EXPECT_TRUE(f.find<QWidget>("chat-avatar")) << "beside the way back the avatar shows";
    // A spy records only what is emitted after it is made, so all four stand before the first
    // click.
    QSignalSpy back(f.header, &ChatHeader::backClicked);
    QSignalSpy search(f.header, &ChatHeader::searchClicked);
    QSignalSpy info(f.header, &ChatHeader::infoClicked);
    QSignalSpy menu(f.header, &ChatHeader::menuClicked);
    f.find<QAbstractButton>("chat-back")->click();
    f.find<QAbstractButton>("chat-search")->click();
    f.find<QAbstractButton>("chat-info")->click();
    QWidget* area = f.find<QWidget>("chat-header");
    // The middle of the bar belongs to the title area and not to a button. A click there emits
    // infoClicked again, which with the info button's own click makes two.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() / 2));
    f.find<QAbstractButton>("chat-more")->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(info.count(), 2) << "the info button and the title area";
    // An assertion that stops the test, because front() below needs at least one recorded signal.
    ASSERT_EQ(menu.count(), 1);
    // The menu opens under its button.
    auto* button = f.find<QWidget>("chat-more");
    // The first front() is the emission, the second its first argument. The point is in global
    // coordinates, at the button's left edge and one pixel below its last row.
    EXPECT_EQ(menu.front().front().toPoint(), button->mapToGlobal(QPoint(0, button->height())));
    // Without info the title area taps to nothing.
    f.header->setOffers(true, false, false);
    // The same click as before, now with info withdrawn: the count has to stay at 2.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() / 2));
    EXPECT_EQ(info.count(), 2);
}

// The desktop header shows the chat's avatar only beside the way back: two
// columns show neither, one column shows both, the avatar before the title.
TEST(ChatHeader, TheDesktopHeadersAvatarStandsBesideTheWayBackOnly) {
    Frame f;
    const ChatSummary group = chat(false, 3);
    f.header->setBackShown(false);
    f.header->showChat(&group, std::nullopt);
    // Lets pending layout work run, so visibility and positions are those of the settled header.
    QApplication::processEvents();
    EXPECT_FALSE(f.find<QWidget>("chat-back")->isVisible());
    auto* wide = f.find<QWidget>("chat-avatar");
    // Either outcome is accepted, an avatar never created or one that exists but is hidden.
    EXPECT_TRUE(!wide || !wide->isVisible()) << "two columns: no avatar";
    f.header->setBackShown(true);
    QApplication::processEvents();
    auto* avatar = f.find<QWidget>("chat-avatar");
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->isVisible());
    auto* title = f.find<QLabel>("chat-title");
    // Both points are mapped to the scope, so they compare correctly whatever the parents of the
    // two widgets are. The avatar's right edge must lie left of the title's left edge.
    EXPECT_LT(avatar->mapTo(&f.scope, QPoint(avatar->width(), 0)).x(), title->mapTo(&f.scope, QPoint(0, 0)).x());
}

TEST(ChatHeader, TheVerifiedMarkFollowsTheOwner) {
    Frame f;
    ChatSummary direct = chat(true, 2);
    f.header->showChat(&direct, std::nullopt);
    // The mark is switched by this call and not by a field of the summary, so the owner has to
    // report each change.
    f.header->setVerified(true, QStringLiteral("Verified"));
    EXPECT_TRUE(f.find<QWidget>("chat-header-verified")->isVisible());
    f.header->setVerified(false, QString());
    EXPECT_FALSE(f.find<QWidget>("chat-header-verified")->isVisible());
}

// The phone look: the way back always, the avatar with a known chat, no
// info button (the title pill taps to the info).
TEST(ChatHeader, ThePhoneLooksTitlePillTapsToTheInfo) {
    // Built by hand because Frame always takes the desktop theme; false selects the phone look.
    ThemeScope scope{Theme::light(false)};
    auto* header = new ChatHeader(&scope);
    auto* column = new QVBoxLayout(&scope);
    column->addWidget(header);
    header->restyle();
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    const ChatSummary group = chat(false, 3);
    header->showChat(&group, std::nullopt);
    // Info is offered and its button still stays hidden, since on the phone the title area leads
    // there. The way back shows although setBackShown was never called.
    header->setOffers(false, false, true);
    auto find = [&](const char* key) { return scope.findChild<QWidget*>(QLatin1String(key)); };
    EXPECT_TRUE(find("chat-back")->isVisible());
    EXPECT_TRUE(find("chat-avatar"));
    EXPECT_FALSE(find("chat-info")->isVisible());
    EXPECT_FALSE(find("chat-search")->isVisible());
    EXPECT_EQ(header->height(), kConversationMetrics.phoneHeaderHeight);
    QSignalSpy info(header, &ChatHeader::infoClicked);
    QWidget* area = find("chat-header");
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() / 2));
    EXPECT_EQ(info.count(), 1);
}

// The status line: the first rule that holds.
// The title and status follow the interface scale with the bar's box and
// buttons, and both lines fit in the bar.
TEST(ChatHeader, TitleAndStatusGrowWithTheBarAtAScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Frame f;
        // The theme is replaced after the header was built and shown, and restyle() is not called
        // again here. The header has to pick up the new sizes by itself.
        f.scope.setTheme(scaledTheme(Theme::light(true), k));
        ChatSummary c = chat(false, 12);
        f.header->showChat(&c, std::nullopt);
        f.header->setBackShown(true);
        f.header->setOffers(true, false, true);
        // Wide enough for the whole title beside the buttons. The events processed next apply the
        // new size before anything is measured.
        f.scope.resize(800, 200);
        QCoreApplication::processEvents();
        const Theme& theme = Theme::of(f.header);
        QLabel* title = f.find<QLabel>("chat-title");
        QLabel* status = f.find<QLabel>("chat-status");
        // lround rounds halves away from zero: 13 * 1.25 = 16.25 gives 16, and 13 * 1.5 = 19.5
        // gives 20.
        EXPECT_EQ(title->font().pixelSize(), std::lround(13 * k));
        EXPECT_EQ(title->font().pixelSize(), theme.text.chatHeaderTitle.font().pixelSize());
        EXPECT_EQ(title->font().weight(), QFont::DemiBold);
        EXPECT_EQ(status->font().pixelSize(), std::lround(13 * k));
        EXPECT_EQ(f.header->height(), std::lround(kConversationMetrics.headerHeight * k));
        EXPECT_EQ(f.find<QWidget>("chat-search")->height(), std::lround(kConversationMetrics.headerHeight * k));
        EXPECT_EQ(f.find<QWidget>("chat-back")->width(), std::lround(kConversationMetrics.headerBackWidth * k));
        // Nothing clipped: each line as tall as its font, both inside the bar.
        const QFontMetrics tm(title->font());
        const QFontMetrics sm(status->font());
        EXPECT_GE(title->height(), tm.height());
        EXPECT_GE(status->height(), sm.height());
        const QRect titleBox(title->mapTo(f.header, QPoint(0, 0)), title->size());
        const QRect statusBox(status->mapTo(f.header, QPoint(0, 0)), status->size());
        EXPECT_GE(titleBox.top(), 0);
        // QRect::bottom() is the last row inside the rectangle, so the lowest row allowed is
        // height() - 1 and not height().
        EXPECT_LE(statusBox.bottom(), f.header->height() - 1);
        // The two boxes may share one pixel row but may not overlap by more.
        EXPECT_LE(titleBox.bottom(), statusBox.top());
        EXPECT_GE(title->width(), tm.horizontalAdvance(title->text())) << "the title is not cut on a wide bar";
    }
}

// The cases give the order in which chatStatusLine decides. Most isolate one rule, and a few set a
// lower-ranking fact as well to show which one wins. A nullopt text means no status line at all,
// which differs from an empty text.
TEST(ChatStatusLine, TypingThenWhatTheChatIs) {
    const AppLocalizations en = AppLocalizations::forLocale(QLocale(QLocale::English));
    ServiceAccountIds ids;
    ids.officialBot = QStringLiteral("@official:vantor.chat");
    // A fixed time keeps the presence texts independent of the clock of the machine.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    auto base = [](bool direct, ChatNetwork network) {
        ChatSummary c;
        c.id = QStringLiteral("!c");
        c.title = QStringLiteral("C");
        c.isDirect = direct;
        c.network = network;
        return c;
    };
    // Chat and facts are held by value, because the blocks below go on changing the same summary
    // after it has been added.
    struct Case {
        const char* name;
        ChatSummary chat;
        ChatStatusFacts facts;
        std::optional<QString> text;
        bool highlighted;
    };
    std::vector<Case> cases;
    ChatStatusFacts plain;
    plain.now = now;
    plain.ids = ids;
    {
        ChatSummary c = base(false, ChatNetwork::vantor);
        c.memberCount = 3;
        c.typing = {QStringLiteral("Ann")};
        // The count of 3 alone would give a members line, so typing has to outrank it. The
        // expected text comes from typingText, so this case checks the choice and not the wording.
        cases.push_back({"typing wins", c, plain, typingText(en, c), true});
    }
    {
        ChatSummary c = base(true, ChatNetwork::vantor);
        c.isSaved = true;
        cases.push_back({"saved: none", c, plain, std::nullopt, false});
    }
    {
        ChatSummary c = base(true, ChatNetwork::vantor);
        // The partner is compared with the id in the facts. A match gives the service line without
        // any presence.
        c.partnerId = ids.officialBot;
        cases.push_back({"official", c, plain, QStringLiteral("service notifications"), false});
    }
    {
        ChatSummary c = base(false, ChatNetwork::telegram);
        c.forumTitle = QStringLiteral("Forum");
        cases.push_back({"a topic: its forum", c, plain, QStringLiteral("Forum"), false});
    }
    {
        ChatStatusFacts bot = plain;
        bot.telegramBot = true;
        cases.push_back({"telegram bot", base(true, ChatNetwork::telegram), bot, QStringLiteral("bot"), false});
    }
    // A direct chat on these two networks gets a fixed line when no presence is known, while on
    // the own network the same lack of facts gives no line.
    cases.push_back({"whatsapp", base(true, ChatNetwork::whatsapp), plain, QStringLiteral("last seen recently"), false});
    cases.push_back({"instagram", base(true, ChatNetwork::instagram), plain, QStringLiteral("last seen recently"), false});
    cases.push_back({"own network, no partner", base(true, ChatNetwork::vantor), plain, std::nullopt, false});
    {
        ChatSummary c = base(true, ChatNetwork::vantor);
        c.partnerId = QStringLiteral("@ann:vantor.chat");
        cases.push_back({"no presence yet", c, plain, std::nullopt, false});
        ChatStatusFacts online = plain;
        // Online needs no last-seen time, and among the presences it is the one that is
        // highlighted.
        online.presence = UserPresence{true, std::nullopt};
        cases.push_back({"online", c, online, presenceText(en, online.presence, now).line, true});
        ChatStatusFacts seen = plain;
        // One hour before the fixed now; the expected line is computed against that same now.
        seen.presence = UserPresence{false, now.addSecs(-3600)};
        cases.push_back({"last seen", c, seen, presenceText(en, seen.presence, now).line, false});
    }
    {
        ChatSummary c = base(false, ChatNetwork::vantor);
        c.memberCount = 1;
        cases.push_back({"one member", c, plain, QStringLiteral("1 member"), false});
        // Zero stands for a count not known yet, so the line is left out and never reads "0
        // members".
        c.memberCount = 0;
        cases.push_back({"no members known", c, plain, std::nullopt, false});
        ChatSummary t = base(false, ChatNetwork::telegram);
        t.memberCount = 4;
        ChatStatusFacts info = plain;
        // The ready subtitle wins over the chat's own count of 4, which serves only when there is
        // no subtitle.
        info.telegramSubtitle = QStringLiteral("1 250 members, 3 online");
        cases.push_back({"telegram subtitle", t, info, QStringLiteral("1 250 members, 3 online"), false});
        cases.push_back({"telegram without info", t, plain, QStringLiteral("4 members"), false});
    }
    {
        // A channel counts its subscribers, on every network.
        ChatSummary c = base(false, ChatNetwork::vantor);
        c.isBroadcast = true;
        c.memberCount = 3;
        cases.push_back({"own channel", c, plain, QStringLiteral("3 subscribers"), false});
        c.memberCount = 1;
        cases.push_back({"own channel, one", c, plain, QStringLiteral("1 subscriber"), false});
        ChatSummary t = base(false, ChatNetwork::telegram);
        t.isBroadcast = true;
        t.memberCount = 4;
        cases.push_back({"telegram channel without info", t, plain, QStringLiteral("4 subscribers"), false});
    }
    for (const Case& c : cases) {
        // Names the case in the output, since all of them fail on the same two lines below.
        SCOPED_TRACE(c.name);
        const ChatStatusLine line = chatStatusLine(c.chat, en, c.facts);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.highlighted, c.highlighted);
    }
}

TEST(ChatHeader, TheCallButtonShowsWhenOfferedAndAsksForVoiceOrVideo) {
    Frame f;
    const ChatSummary direct = chat(true, 2);
    f.header->showChat(&direct, std::nullopt);
    f.header->setOffers(true, false, true);
    // The button exists while it is hidden, so this one pointer serves for both offers.
    auto* call = f.find<QAbstractButton>("chat-call");
    ASSERT_TRUE(call);
    EXPECT_FALSE(call->isVisible());
    f.header->setOffers(true, true, true);
    EXPECT_TRUE(call->isVisible());
    QSignalSpy asked(f.header, &ChatHeader::callClicked);
    QTest::mouseClick(call, Qt::LeftButton);
    // Emitted directly in place of a right click: the test covers how the header answers the
    // request, not how Qt raises it.
    Q_EMIT call->customContextMenuRequested(QPoint(1, 1));
    // Stops the test when a signal is absent, since at(0) and at(1) below need both. The argument
    // is false for voice and true for video.
    ASSERT_EQ(asked.count(), 2);
    EXPECT_FALSE(asked.at(0).at(0).toBool()) << "a click: a voice call";
    EXPECT_TRUE(asked.at(1).at(0).toBool()) << "a secondary click: a video call";
}

} // namespace
} // namespace tolm::chat_header_cases
