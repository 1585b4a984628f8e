// Links in an open chat as the user meets them: a tapped Matrix permalink
// opens the person, the chat or the message it names inside the app (what it
// cannot open goes outside), and Copy puts the message's shown text, with the
// addresses of its disguised links, on the clipboard.

#include "features/conversation/conversation_screen_rig.h"

namespace tolm::conversation_screen_cases {
namespace {

// Stands in for the system's link opener: it keeps each address and reports success, so a test
// sees what left the app and nothing is opened.
class OutsideLinks final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened << link.toString();
        return true;
    }
    QStringList opened;
};

struct LinkRig {
    explicit LinkRig(bool desktop)
        : rig(MessageList{message(1)}, desktop, nullptr,
              {linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(outside))}) {
        // The rig's second chat is listed as well. It is "!other:vantor.chat", titled "Bob", in
        // the cases below; a permalink to a chat missing from this list goes outside.
        rig.service->chats->emit(ChatRows{rig.service->summary, rig.other});
        // The chat again, with openers this test watches in place of the pane's.
        delete rig.screen;
        ConversationUses uses = conversationUsesOf(rig.scope->container());
        // A missing title is stored as an empty string, so the pairs can be compared directly.
        uses.open.chat = [this](QWidget*, const QString& chatId, const std::optional<QString>& title) {
            chats.emplace_back(chatId, title.value_or(QString()));
        };
        // The name comes before the user id in the call, but the pair is kept as id, then name.
        uses.open.forwardedProfile = [this](QPointer<QWidget>, QString, QString name,
                                            QString userId) -> QCoro::Task<void> {
            people.emplace_back(userId, name);
            co_return;
        };
        rig.screen = new ConversationScreen(std::move(uses), kChat, rig.theme);
        ConversationScreen::Questions q;
        // Answers yes to the question before a link, so an outside link goes straight on to the
        // recorder.
        q.link = [](const QUrl&) { return true; };
        rig.screen->setQuestions(q);
        rig.theme->layout()->addWidget(rig.screen);
        rig.screen->show();
        rig.settle();
    }
    // Shows one more message, whose text starts with the link, and clicks
    // the link where the list paints it.
    void tapLinkOf(const QString& words, const QString& address) {
        // A copy of message 2, so the tapped row is "$2". Plain text and HTML carry the same
        // words, the link first in both.
        auto m = std::make_shared<ChatMessage>(*message(2));
        m->text = words + QStringLiteral(" and more words");
        m->html = QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + words +
                  QStringLiteral("</a> and more words");
        rig.service->messages = MessageList{m, message(1)};
        rig.service->publish();
        rig.settle();
        MessageListView* list = rig.screen->list();
        const auto rect = list->rowRect(QStringLiteral("$2"));
        // A failed ASSERT leaves only this helper; the test that called it goes on to its own
        // checks.
        ASSERT_TRUE(rect);
        std::optional<QPoint> onLink;
        // The link's place depends on font and layout, so the row is searched in steps of 2 px
        // down and 3 px across, and the first point that hits is clicked. Both scopes count,
        // because a link to a person may be reported as a mention.
        for (int y = int(rect->top()); y < int(rect->bottom()) && !onLink; y += 2)
            for (int x = 0; x < list->viewport()->width() && !onLink; x += 3)
                if (const auto hit = list->targetAt(QPointF(x, y));
                    hit && (hit->second.scope == bubble::RowScope::link || hit->second.scope == bubble::RowScope::mention))
                    onLink = QPoint(x, y);
        ASSERT_TRUE(onLink) << "the row paints its link";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *onLink);
        rig.settle();
    }

    // Has to stay above rig: members are built in the order of their declaration, and the
    // constructor passes this opener into the rig's overrides.
    std::shared_ptr<OutsideLinks> outside = std::make_shared<OutsideLinks>();
    Rig rig;
    std::vector<std::pair<QString, QString>> chats;   // chat id, title
    std::vector<std::pair<QString, QString>> people;  // user id, name
};

TEST(ConversationLinks, ATappedPermalinkOpensWhatItNamesInsideTheApp) {
    // For each tap, what must reach the chat opener, the profile opener, the stored jump and the
    // outside opener. An unknown person is shown under the user id, since the words of a link are
    // the sender's choice: "Vantor Support" must not become the name of "@mallory:vantor.chat". On
    // the phone a link to a person goes outside, while one to a listed chat opens inside.
    const struct {
        const char* what;
        bool desktop;
        const char* words;
        const char* address;
        std::vector<std::pair<QString, QString>> chats;
        std::vector<std::pair<QString, QString>> people;
        std::optional<std::pair<QString, QString>> jump;  // chat id, event id
        bool outside;
    } cases[] = {
        {"a person the chat knows, under their own name", true, "my friend", "https://matrix.to/#/@ann:vantor.chat",
         {}, {{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann")}}, std::nullopt, false},
        {"a person whose link words claim another name", true, "Vantor Support",
         "https://matrix.to/#/@mallory:vantor.chat", {},
         {{QStringLiteral("@mallory:vantor.chat"), QStringLiteral("@mallory:vantor.chat")}}, std::nullopt, false},
        {"a listed chat", true, "our plan", "https://matrix.to/#/!other:vantor.chat?via=vantor.chat",
         {{QStringLiteral("!other:vantor.chat"), QStringLiteral("Bob")}}, {}, std::nullopt, false},
        {"a message of a listed chat", true, "that message",
         "https://matrix.to/#/!other:vantor.chat/$42?via=vantor.chat",
         {{QStringLiteral("!other:vantor.chat"), QStringLiteral("Bob")}}, {},
         std::make_pair(QStringLiteral("!other:vantor.chat"), QStringLiteral("$42")), false},
        {"a chat the user is not in", true, "elsewhere", "https://matrix.to/#/!elsewhere:vantor.chat", {}, {},
         std::nullopt, true},
        {"a room known by its alias only", true, "the lounge", "https://matrix.to/#/%23lounge:vantor.chat", {}, {},
         std::nullopt, true},
        {"a person under the phone's link rules", false, "Bob", "https://matrix.to/#/@bob:vantor.chat", {}, {},
         std::nullopt, true},
        {"a listed chat on the phone", false, "our plan", "https://matrix.to/#/!other:vantor.chat",
         {{QStringLiteral("!other:vantor.chat"), QStringLiteral("Bob")}}, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig per case, so nothing recorded or left waiting by one tap reaches the next.
        LinkRig links(c.desktop);
        links.tapLinkOf(QString::fromUtf8(c.words), QString::fromUtf8(c.address));
        EXPECT_EQ(links.chats, c.chats);
        EXPECT_EQ(links.people, c.people);
        // Opening a chat does not carry the message along; its event id waits in the shared jumps
        // under the chat's id. For "/$42" the chat opener gets "!other:vantor.chat" and the jump
        // holds "$42".
        auto jumps = links.rig.scope->container().read(chatJumpsProvider);
        if (c.jump) {
            ASSERT_TRUE(jumps->has(c.jump->first));
            EXPECT_EQ(jumps->take(c.jump->first), c.jump->second);
        } else {
            // A link to the chat alone must leave no jump behind, or the chat would open at some
            // message.
            EXPECT_FALSE(jumps->has(QStringLiteral("!other:vantor.chat")));
        }
        // The address has to arrive unchanged, so "%23lounge" keeps its escaped "#".
        EXPECT_EQ(links.outside->opened, c.outside ? QStringList{QString::fromUtf8(c.address)} : QStringList{});
    }
}

TEST(ConversationLinks, APermalinkToAMessageOfThisChatShowsIt) {
    LinkRig links(true);
    // The link names this very chat and "$1", which the helper keeps in the list below the tapped
    // row.
    links.tapLinkOf(QStringLiteral("up there"), QStringLiteral("https://matrix.to/#/") + kChat + QStringLiteral("/$1"));
    EXPECT_TRUE(links.chats.empty()) << "this chat stays";
    EXPECT_TRUE(links.outside->opened.isEmpty());
    // The open list marks the message itself, as neither opener was called.
    EXPECT_EQ(links.rig.screen->list()->highlighted(), RowKey(QStringLiteral("$1")));
}

TEST(ConversationLinks, CopyPutsTheShownTextWithItsLinkAddressesOnTheClipboard) {
    // The same message is copied under both layouts, as only the desktop adds addresses.
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        auto m = std::make_shared<ChatMessage>(*message(1));
        m->text = QStringLiteral("see this page now");
        m->html = QStringLiteral("see <a href=\"https://example.org/a\">this page</a> now");
        Rig rig(MessageList{m}, desktop);
        // Emptied first, so text left from the round before cannot pass for this one's copy.
        QApplication::clipboard()->clear();
        // The rig answers the menu with Copy as soon as it is opened, so the point given to
        // openMenu does not matter here.
        rig.menuAnswer = MessageAction::copy;
        rig.screen->openMenu(rig.service->messages[0], QPoint());
        rig.settle();
        // The words "this page" hide where the link leads, so the desktop puts the address in
        // brackets right after them, in the middle of the sentence. The phone copies the shown
        // words alone.
        EXPECT_EQ(QApplication::clipboard()->text(),
                  desktop ? QStringLiteral("see this page (https://example.org/a) now") : QStringLiteral("see this page now"));
    }
}

} // namespace
} // namespace tolm::conversation_screen_cases
