/*
 * Drives a chat's info page, with its shared media, member list, contact editor and the viewers it
 * opens, against a scripted chat service in a real page stack that never reaches the screen.
 * InfoService answers from fields that a test sets and records what it was asked; Rig hands it to
 * the page through provider overrides. Details emitted before open() are there for the first
 * build, later ones exercise an update. Answers arrive through coroutines and feeds, so a test
 * runs the event loop with settle() before it looks at the result.
 */
#include "features/chat_info/chat_info_screen.h"

#include "app/section_openers.h"

#include "base/registry/registry.h"
#include "data/host_settings.h"
#include "data/providers.h"
#include "widgets/copy_row.h"
#include "features/chat_info/edit_contact_screen.h"
#include "features/chat_info/member_list_view.h"
#include "features/chat_info/shared_media_section.h"
#include "features/telegram_manage/telegram_members.h"
#include "features/conversation/conversation_page.h"
#include "features/conversation/conversation_screen.h"
#include "features/stories/profile_stories.h"
#include "features/stories/story_viewer_entry.h"
#include "features/media/viewer_screen.h"
#include "l10n/app_localizations.h"
#include "features/calls/driven_calls.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/texts/group_text.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/telegram_manage_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <deque>
#include <limits>

namespace tolm::chat_info_cases {
namespace {

// The fake clock starts at kNow and the messages are dated back from it, so no result depends on
// the day the tests run.
const QString kRoom = QStringLiteral("!room:vantor.chat");
const QString kMe = QStringLiteral("@me:vantor.chat");
const QString kAnn = QStringLiteral("@ann:vantor.chat");
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0));

// The number gives the message its id, its file name and its age: message 30 is "$e30", sent at
// 11:30, half an hour before kNow. A higher number is therefore an older message. Two messages
// with the same number would share an id, so pages used together take separate ranges. Kinds other
// than text get an attachment, without which they would have no file to show.
ChatMessagePtr message(int n, MessageKind kind, QString text = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$e%1").arg(n);
    m->kind = kind;
    m->text = std::move(text);
    m->time = kNow.addSecs(-60 * n);
    if (kind != MessageKind::text) {
        Attachment a;
        a.name = QStringLiteral("file%1.pdf").arg(n);
        a.size = 2048;
        m->attachment = a;
    }
    return m;
}

// One answer of the shared media reading, newest message first. The token for the next page is
// built from the number after the last item, so pageOf(0, 30, ..., true) ends with "t30", which a
// test can look for in the next request. Without a token the start of the history is reached. Text
// messages carry an address, which makes them links.
SharedPage pageOf(int from, int count, MessageKind kind, bool more) {
    SharedPage page;
    for (int i = 0; i < count; ++i)
        page.items.push_back(message(from + i, kind, kind == MessageKind::text ? QStringLiteral("see https://a.test/%1").arg(from + i) : QString()));
    if (more) page.next = QStringLiteral("t%1").arg(from + count);
    return page;
}

ChatMember member(QString id, QString name, std::int64_t level, bool invited = false) {
    return ChatMember{std::move(id), std::move(name), std::nullopt, level, invited};
}

// A chat of two with the same level on both sides. Its title is the last choice for the header,
// used when there is neither a saved name nor a profile.
ChatDetails directChat(ChatNetwork network = ChatNetwork::vantor) {
    ChatDetails d;
    d.chatId = kRoom;
    d.title = QStringLiteral("Ann Lee");
    d.isDirect = true;
    d.ownUserId = kMe;
    d.network = network;
    d.partnerId = kAnn;
    d.members = {member(kMe, QStringLiteral("Me"), 100), member(kAnn, QStringLiteral("Ann Lee"), 100)};
    return d;
}

// Four joined members and one who is only invited, with a kick level of 50. The levels are picked
// around it: one above, one exactly on it, two below, and the user's own level as the argument.
// Tests reach the members by their place in this list, such as 0 for the boss, 3 for Ann and 4 for
// the newcomer, so a new member belongs at the end.
ChatDetails groupChat(std::int64_t ownLevel = 50) {
    ChatDetails d;
    d.chatId = kRoom;
    d.title = QStringLiteral("Weekend trip");
    d.ownUserId = kMe;
    d.ownLevel = ownLevel;
    d.kickLevel = 50;
    d.canRename = true;
    d.members = {member(QStringLiteral("@boss:vantor.chat"), QStringLiteral("Boss"), 100),
                 member(kMe, QStringLiteral("Me"), ownLevel),
                 member(QStringLiteral("@peer:vantor.chat"), QStringLiteral("Peer"), 50),
                 member(kAnn, QStringLiteral("Ann"), 0),
                 member(QStringLiteral("@new:vantor.chat"), QStringLiteral("Newcomer"), 0, true)};
    return d;
}

// The chat service as the info page uses it, each answer scripted.
class InfoService final : public NotBuiltGroup,
                          public NotBuiltContact,
                          public NotBuiltBlocking,
                          public NotBuiltProfile,
                          public NotBuiltSharedMedia,
                          public NotBuiltMute,
                          public NotBuiltDirectory,
                          public NotBuiltTelegramGroup,
                          public NotBuiltChatList,
                          public NotBuiltChatService {
public:
    // The service is split into groups, and each pointer names the object that answers for one of
    // them. Here they all lead back to this object, whose overrides below replace the parts the
    // info page needs. An override in a group that is not listed here would not be reached through
    // it.
    InfoService() {
        Answers a;
        a.chatList = this;
        a.telegramGroups = this;
        a.groups = this;
        a.contacts = this;
        a.blocking = this;
        a.profile = this;
        a.sharedMedia = this;
        a.mutes = this;
        a.directory = this;
        answerWith(a);
    }
    // Starts without a value, which the page shows as loading. An emitted nullopt is something
    // else: it says that the chat is gone.
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    // Unlike the details, the names and the blocked users start with an empty value, so a test
    // that does not care about them need not emit anything.
    FeedPtr<std::map<QString, ContactName>> names = std::make_shared<Feed<std::map<QString, ContactName>>>(
        std::map<QString, ContactName>{});
    FeedPtr<std::set<QString>> blocked = std::make_shared<Feed<std::set<QString>>>(std::set<QString>{});
    // Taken from the front, one for each read. Once the queue is empty a read gets an empty page
    // without a token, which ends the reading; a test that scripts no links therefore has its
    // links reading finish at once.
    std::deque<SharedPage> mediaPages;
    std::deque<SharedPage> linkPages;
    std::optional<ChatError> sharedFails;
    // Keeps a read waiting at the gate until the test opens it, so that things can happen to the
    // page in the meantime.
    bool holdShared = false;
    test::Gate sharedGate;
    // The token each read started from, in order of the reads. The first read of a reading has
    // none, so an entry with a value shows that the read went on from an earlier page.
    std::vector<std::optional<QString>> mediaAsked;
    std::vector<std::optional<QString>> linksAsked;
    // While this is empty, asking for a profile fails with a network error.
    std::optional<UserProfile> profileAnswer;
    int profileAsks = 0;
    // A call without a name is a deletion, so the inner optional is part of what the tests check.
    std::vector<std::pair<QString, std::optional<ContactName>>> namesSet;
    std::optional<ChatError> setNameFails;
    std::vector<QString> removed;
    std::optional<ChatError> removeFails;
    int leaves = 0;
    std::vector<MuteChoice> mutes;
    std::optional<ChatError> muteFails;
    std::vector<std::pair<QString, bool>> blocks;
    // Stays empty for a chat the bridge knows nothing about. The counter beside it shows whether
    // the page asks once or again on each rebuild.
    std::optional<TelegramChatInfo> telegramInfo;
    int telegramAsks = 0;
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        ++telegramAsks;
        std::optional<TelegramChatInfo> info = telegramInfo;
        co_return info;
    }

    // Given out for the unfiltered list alone; a request with another filter gets no answer.
    std::optional<TelegramMembers> membersPage;
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int, TelegramMemberFilter filter, int,
                                                                    std::optional<QString>,
                                                                    std::optional<QString>) override {
        std::optional<TelegramMembers> page = filter == TelegramMemberFilter::all ? membersPage : std::nullopt;
        co_return page;
    }
    // The rows are told apart by chat id, so emitting a changed row with the same id replaces the
    // old one.
    std::shared_ptr<ChatRowsFeed> rows = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    std::shared_ptr<ChatRowsFeed> watchChats() override { return rows; }
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override { return names; }
    FeedPtr<std::set<QString>> watchBlockedUsers() override { return blocked; }
    // The order of the steps matters to the tests. The request is noted first, so a read held at
    // the gate can already be counted. The failure comes before the queue is touched, so a failed
    // read uses up no page. The queue is read after the gate, so a test may script the answer
    // while the read is waiting.
    QCoro::Task<SharedPage> loadShared(QString, std::optional<QString> from, bool links) override {
        (links ? linksAsked : mediaAsked).push_back(from);
        if (holdShared) co_await sharedGate;
        if (sharedFails) throw ChatException(*sharedFails);
        auto& pages = links ? linkPages : mediaPages;
        SharedPage page;
        if (!pages.empty()) {
            page = pages.front();
            pages.pop_front();
        }
        co_return page;
    }
    // The scripted profile is returned under the id that was asked for, whatever id the test wrote
    // into it.
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        ++profileAsks;
        if (!profileAnswer) throw ChatException(ChatError::network);
        UserProfile p = *profileAnswer;
        p.userId = userId;
        co_return p;
    }
    // Notes the call before it fails, so a refused save can still be seen to have been sent.
    // Removing a member and muting work in the same way.
    QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) override {
        namesSet.emplace_back(userId, name);
        if (setNameFails) throw ChatException(*setNameFails);
        co_return;
    }
    QCoro::Task<void> removeMember(QString, QString userId) override {
        removed.push_back(userId);
        if (removeFails) throw ChatException(*removeFails);
        co_return;
    }
    QCoro::Task<void> leaveChat(QString) override {
        ++leaves;
        co_return;
    }
    QCoro::Task<void> muteChat(QString, MuteChoice choice, bool) override {
        mutes.push_back(choice);
        if (muteFails) throw ChatException(*muteFails);
        co_return;
    }
    // Records the wish and nothing more. The blocked feed does not change by itself; a test that
    // wants the page to see the block has to emit it.
    QCoro::Task<void> setBlocked(QString userId, bool block) override {
        blocks.emplace_back(userId, block);
        co_return;
    }
};

// One pass is often not enough: an event may resume a coroutine whose next step is queued in turn.
// Six passes let such chains run out. Work that waits for a gate stays where it is.
void settle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Holds everything a test of the page needs. The scope owns the widgets, and stack, screen and
// theme are plain pointers into that tree. The screen pointer is not cleared when its page is
// popped, so after that it may be compared but not followed.
struct Rig {
    std::shared_ptr<InfoService> service = std::make_shared<InfoService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow);
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    ChatInfoScreen* screen = nullptr;
    std::vector<std::vector<InfoMenuEntry>> menus;
    std::optional<QString> menuAnswer;

    ThemeScope* theme = nullptr;

    // Builds a phone-sized window of 390 x 800 with a root page and a chat page. The info page
    // then becomes the third, which gives the counts their meaning: 3 while it is open, 2 after
    // going back to the chat, 1 after closing to the root. Overrides passed in are added to the
    // service, the clock and the section openers, for tests that need calls or stories as well.
    explicit Rig(double scale = 1, std::vector<Override> more = {}) {
        std::vector<Override> overrides{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            sectionOpenersOverride()};
        for (Override& o : more) overrides.push_back(std::move(o));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(scaledTheme(Theme::light(false), scale));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        stack->push(new QWidget, QStringLiteral("root"));
        stack->push(new QWidget, QStringLiteral("chat"), kRoom);
        scope->resize(390, 800);
        // The window is shown for Qt, so layouts run and isVisible() can be true, but it never
        // appears on the screen.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // The menu chooser is replaced before the page is pushed. No real menu opens then, which would
    // wait for a user; the entries are noted and menuAnswer is returned at once. With menuAnswer
    // left empty the menu counts as dismissed.
    ChatInfoScreen* open() {
        screen = new ChatInfoScreen(chatInfoUsesOf(scope->container(), kRoom), kRoom);
        screen->chooseMenu = [this](const std::vector<InfoMenuEntry>& entries, QRect) {
            menus.push_back(entries);
            return menuAnswer;
        };
        stack->push(screen, QStringLiteral("chat-info"), kRoom);
        settle();
        return screen;
    }
    // Null when the page has no such widget. Many tests use that to show that a row or button was
    // not built.
    template <class T = QWidget>
    T* find(const QString& key) const {
        return screen->findChild<T*>(key);
    }
    std::vector<QString> menuKeys() const {
        std::vector<QString> keys;
        for (const InfoMenuEntry& e : screen->personMenuEntries()) keys.push_back(e.key);
        return keys;
    }
    // An empty string stands for no notice at all.
    QString snack() const {
        const auto current = SnackHost::of(screen)->current();
        return current.value_or(QString());
    }
    // A dialog may be a window of its own or a widget inside the page tree, so both places are
    // searched. Hidden ones are skipped, so a dialog that was closed but not yet deleted is not
    // taken for a new one.
    template <class D>
    D* dialog() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
        for (auto* d : scope->findChildren<D*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Returns false if no dialog is open, so tests assert the result: it proves that the question
    // was asked as well as answering it. The casts give both buttons one common type, which the
    // conditional expression needs.
    bool answerConfirm(bool yes) {
        auto* d = dialog<ConfirmDialog>();
        if (!d) return false;
        (yes ? static_cast<QAbstractButton*>(d->actionButton()) : static_cast<QAbstractButton*>(d->cancelButton()))->click();
        settle();
        return true;
    }
};

QString profileTitle(ChatInfoScreen* screen) {
    auto* header = screen->findChild<ProfileHeader*>();
    return header ? header->options().title : QString();
}
// A page without a header and a header without a subtitle both give nullopt.
std::optional<QString> profileSubtitle(ChatInfoScreen* screen) {
    auto* header = screen->findChild<ProfileHeader*>();
    return header ? header->options().subtitle : std::nullopt;
}

// ---- shared media readings

struct ReadingCase {
    // The pages are scripted for the media reading; the links reading finds an empty queue and
    // ends. A case may hold more pages than it expects to be read, which shows that the reading
    // stops and does not merely run dry.
    const char* name;
    std::vector<SharedPage> pages;
    std::size_t reads;  // media reads made before any scroll
    bool done;
    std::vector<SharedKind> tabs;
};

// After the first read, up to three more follow on their own while fewer than twelve items are
// there. Pages of two give 2, 4, 6 and 8 items in four reads, and then the reading waits for a
// scroll. Pages of six reach 12 with the second read and stop there. A page without a token ends
// the reading whatever the count, as in the last case, which has four items.
TEST(SharedMediaSection, ReadsOnByItselfOnlyWhileTheStartIsThin) {
    const std::vector<ReadingCase> cases = {
        {"nothing shared", {SharedPage{}}, 1, true, {}},
        {"a thin start reads three more times, then waits",
         {pageOf(0, 2, MessageKind::image, true), pageOf(10, 2, MessageKind::file, true),
          pageOf(20, 2, MessageKind::voice, true), pageOf(30, 2, MessageKind::image, true),
          pageOf(40, 2, MessageKind::image, true), pageOf(50, 2, MessageKind::image, true)},
         4, false, {SharedKind::media, SharedKind::files, SharedKind::voice}},
        {"twelve items end the follow-ups early",
         {pageOf(0, 6, MessageKind::image, true), pageOf(10, 6, MessageKind::video, true),
          pageOf(20, 6, MessageKind::image, true)},
         2, false, {SharedKind::media}},
        {"the start of the history ends the reading",
         {pageOf(0, 3, MessageKind::file, true), pageOf(10, 1, MessageKind::file, false),
          pageOf(20, 1, MessageKind::file, true)},
         2, true, {SharedKind::files}},
    };
    // Each case gets a fresh page and service, so the counts of one do not leak into the next.
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.service->mediaPages = {c.pages.begin(), c.pages.end()};
        rig.open();
        SharedMediaSection* section = rig.screen->sharedMedia();
        EXPECT_EQ(rig.service->mediaAsked.size(), c.reads);
        EXPECT_EQ(section->mediaReading().done, c.done);
        EXPECT_EQ(section->tabs(), c.tabs);
        if (c.tabs.empty()) {
            EXPECT_FALSE(rig.find(QStringLiteral("shared-content"))->isVisible());
            EXPECT_FALSE(rig.find(QStringLiteral("shared-progress"))->isVisible()) << "no ring before the first item";
        } else {
            EXPECT_EQ(section->selected(), c.tabs.front());
            EXPECT_EQ(rig.find(QStringLiteral("shared-progress"))->isVisible(), !c.done);
        }
        // Each read went on from where the one before stopped.
        for (std::size_t i = 1; i < rig.service->mediaAsked.size(); ++i)
            EXPECT_TRUE(rig.service->mediaAsked[i].has_value());
    }
}

// If a failed read were followed up by itself, the page would ask again and again while offline.
// Instead the reading goes back to rest, neither loading nor done, and keeps its three follow-ups
// for later.
TEST(SharedMediaSection, AFailedReadIsSilentAndTheNextScrollTriesAgain) {
    Rig rig;
    rig.service->sharedFails = ChatError::network;
    rig.open();
    SharedMediaSection* section = rig.screen->sharedMedia();
    EXPECT_EQ(rig.service->mediaAsked.size(), 1u) << "a failure uses up no follow-up";
    EXPECT_FALSE(section->mediaReading().loading);
    EXPECT_FALSE(section->mediaReading().done);
    EXPECT_EQ(section->mediaReading().extraReadsLeft, 3);
    EXPECT_EQ(rig.snack(), QString()) << "no message";

    // A first page comes; the list scrolled near its end reads the next.
    rig.service->sharedFails.reset();
    // Thirty items are past the twelve that stop the follow-ups, so start() leads to exactly one
    // read and the second page is left for the scroll.
    rig.service->mediaPages = {pageOf(0, 30, MessageKind::image, true), pageOf(40, 30, MessageKind::image, true)};
    section->start();
    settle();
    ASSERT_EQ(section->itemsOf(SharedKind::media).size(), 30u);
    const std::size_t before = rig.service->mediaAsked.size();
    QScrollBar* bar = rig.screen->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), kChatInfoMetrics.sharedMedia.nearEnd) << "thirty tiles make the page long";
    // Setting a scroll bar to the value it already has sends no signal, so the handler is called
    // directly here. The point is that it does nothing far from the end.
    bar->setValue(0);
    section->onScroll();
    settle();
    EXPECT_EQ(rig.service->mediaAsked.size(), before) << "far from the end: nothing read";
    bar->setValue(bar->maximum());  // the scroll itself reads on
    settle();
    // One read more, starting from the token "t30" that the page of items 0 to 29 ended with.
    EXPECT_EQ(rig.service->mediaAsked.size(), before + 1);
    EXPECT_EQ(rig.service->mediaAsked.back(), QStringLiteral("t30"));
    EXPECT_EQ(section->itemsOf(SharedKind::media).size(), 60u);
}

// Images and links come from two separate readings, and a tab appears for each kind that brought
// something. Fourteen images without a token also keep any later read from happening, so the sum
// of both counters stays the same unless the chip itself causes one.
TEST(SharedMediaSection, TabsFollowWhatWasReadAndAChipSelectsWithoutReading) {
    Rig rig;
    rig.service->mediaPages = {pageOf(0, 14, MessageKind::image, false)};
    SharedPage links = pageOf(100, 2, MessageKind::text, false);
    rig.service->linkPages = {links};
    rig.open();
    SharedMediaSection* section = rig.screen->sharedMedia();
    EXPECT_EQ(section->tabs(), (std::vector<SharedKind>{SharedKind::media, SharedKind::links}));
    const std::size_t reads = rig.service->mediaAsked.size() + rig.service->linksAsked.size();
    auto* chip = rig.find<QAbstractButton>(QStringLiteral("shared-tab-links"));
    ASSERT_TRUE(chip);
    chip->click();
    settle();
    EXPECT_EQ(section->selected(), SharedKind::links);
    EXPECT_EQ(rig.service->mediaAsked.size() + rig.service->linksAsked.size(), reads);
    // The keys are made from message ids, so they show that the content was switched and not just
    // the mark on the chip.
    EXPECT_EQ(section->content()->keys(),
              (std::vector<QString>{QStringLiteral("shared-row-$e100"), QStringLiteral("shared-row-$e101")}));
}

// The tab chip shown now (chips of an earlier build wait, hidden, to be deleted).
QAbstractButton* shownChip(QWidget* under, const QString& key) {
    // Looking a chip up by name alone could return a hidden one left from before a rebuild, with
    // an old size.
    for (auto* chip : under->findChildren<QAbstractButton*>(key))
        if (!chip->isHidden()) return chip;
    return nullptr;
}

// On a phone page under a large interface scale the four tabs are wider than
// the page: they keep their size and the strip scrolls sideways to the last.
TEST(SharedMediaSection, TheTabsKeepTheirSizeAndScrollSidewaysOnANarrowPage) {
    // The three scales cover a strip that may fit and one that surely does not. The width checks
    // below are written for both outcomes.
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Rig rig(k);
        // Three kinds are put into one page, so a single read brings three tabs; the links reading
        // adds the fourth. The loop takes each page by value, which lets its messages be moved
        // out.
        SharedPage media = pageOf(0, 2, MessageKind::image, false);
        for (SharedPage more : {pageOf(10, 2, MessageKind::file, false), pageOf(20, 2, MessageKind::voice, false)})
            for (ChatMessagePtr& m : more.items) media.items.push_back(std::move(m));
        rig.service->mediaPages = {media};
        rig.service->linkPages = {pageOf(100, 2, MessageKind::text, false)};
        rig.open();
        SharedMediaSection* section = rig.screen->sharedMedia();
        ASSERT_EQ(section->tabs().size(), 4u);
        auto* strip = rig.find<QScrollArea>(QStringLiteral("shared-tabs"));
        ASSERT_TRUE(strip);
        EXPECT_LE(section->width(), 390) << "the section stays inside the page";
        const Theme& theme = Theme::of(section);
        // The right edge of the chips so far. Each chip must start at or after it, which also
        // checks their order.
        int right = 0;
        QAbstractButton* last = nullptr;
        for (const char* name : {"media", "files", "links", "voice"}) {
            auto* chip = shownChip(rig.screen, QStringLiteral("shared-tab-") + QLatin1String(name));
            ASSERT_TRUE(chip) << name;
            EXPECT_EQ(chip->size(), chip->sizeHint()) << name << ": never squeezed under its label";
            const auto& sm = kChatInfoMetrics.sharedMedia;
            // The theme's font is already scaled, so only the padding is multiplied by k. The sum
            // is rounded up, because rounding down could cut the label.
            EXPECT_EQ(chip->height(), int(std::ceil(theme.text.chipName.lineHeight() + 2 * sm.chipPadY * k))) << name;
            EXPECT_EQ(chip->width(),
                      int(std::ceil(QFontMetricsF(theme.text.chipName.font()).horizontalAdvance(chip->text()) + 2 * sm.chipPadX * k)))
                << name << ": the label padded on both sides";
            EXPECT_GE(chip->x(), right) << name << ": chips do not overlap";
            // QRect::right() is the last pixel inside the rectangle, so one is added to get the
            // edge where the next chip may begin.
            right = chip->geometry().right() + 1;
            last = chip;
        }
        EXPECT_EQ(strip->height(), last->height()) << "the strip is as tall as its chips";
        QScrollBar* sideways = strip->horizontalScrollBar();
        // Works out from the chips themselves whether they fit, with the padding at the end of the
        // row counted in. The scroll bar must then agree, in both directions: a range when they do
        // not fit, none when they do.
        const bool overflows = right + int(std::lround(kChatInfoMetrics.sharedMedia.chipRowSide * k)) > strip->viewport()->width();
        EXPECT_EQ(sideways->maximum() > 0, overflows);
        sideways->setValue(sideways->maximum());
        // The chip's position is taken relative to the viewport after scrolling to the end, so the
        // check is about what can be seen, not where the chip lies in the strip.
        const QRect shown = QRect(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(strip->viewport()->rect().contains(shown)) << "the last tab scrolls into view";
        // Without this the test could pass with strips that never need to scroll.
        if (k == 1.5) {
            EXPECT_TRUE(overflows) << "four tabs at 150 % are wider than a phone page";
        }
    }
}

// The chips follow a change of scale while the page is open.
TEST(SharedMediaSection, TheTabsFollowAChangeOfScale) {
    // Here the page is opened at normal size and the scale changes under it, while the test above
    // opens a page at each scale.
    Rig rig;
    rig.service->mediaPages = {pageOf(0, 2, MessageKind::image, false)};
    rig.service->linkPages = {pageOf(100, 2, MessageKind::text, false)};
    rig.open();
    ASSERT_TRUE(shownChip(rig.screen, QStringLiteral("shared-tab-links")));
    for (const double k : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        rig.theme->setTheme(scaledTheme(Theme::light(false), k));
        settle();
        // Looked up again after each change, because a rebuild replaces the chips and the pointer
        // from before may belong to an old one.
        QAbstractButton* chip = shownChip(rig.screen, QStringLiteral("shared-tab-links"));
        ASSERT_TRUE(chip);
        const Theme& theme = Theme::of(chip);
        EXPECT_EQ(chip->height(), int(std::ceil(theme.text.chipName.lineHeight() + 2 * kChatInfoMetrics.sharedMedia.chipPadY * k)));
        EXPECT_EQ(chip->size(), chip->sizeHint());
        EXPECT_EQ(rig.find<QScrollArea>(QStringLiteral("shared-tabs"))->height(), chip->height());
    }
}

// Two gaps lie between three tiles, so the side is what remains divided by three. With a gap of 2
// that is (304 - 4) / 3 = 100: the third tile starts at 204, the fourth opens a second row at 102,
// and the two rows are 202 high together.
TEST(SharedContent, TheGridHasThreeSquareTilesARowTwoPixelsApart) {
    ThemeScope scope(Theme::light(false));
    auto* content = new SharedContent(&scope);
    std::vector<ChatMessagePtr> items;
    for (int i = 0; i < 4; ++i) items.push_back(message(i, MessageKind::image));
    content->setItems(SharedKind::media, items, kNow);
    content->resize(304, content->heightForWidth(304));
    const QRectF first = *content->rectOf(QStringLiteral("shared-media-$e0"));
    const QRectF third = *content->rectOf(QStringLiteral("shared-media-$e2"));
    const QRectF fourth = *content->rectOf(QStringLiteral("shared-media-$e3"));
    const double gap = kChatInfoMetrics.sharedMedia.gridGap;
    const double side = (304 - 2 * gap) / 3;
    EXPECT_DOUBLE_EQ(first.width(), side);
    EXPECT_DOUBLE_EQ(first.height(), side);
    EXPECT_DOUBLE_EQ(third.left(), 2 * (side + gap));
    EXPECT_DOUBLE_EQ(fourth.top(), side + gap);
    EXPECT_EQ(content->heightForWidth(304), int(2 * side + gap));
}

// The first address is cut out of the text and the rest is trimmed at its ends only, which is why
// two blanks remain in "look  and". A second address stays in the rest as plain text. The scheme
// is matched in either case, and the link keeps the spelling it was written with.
TEST(SharedContent, ALinkRowLinksTheFirstAddressAndKeepsTheRest) {
    struct Case {
        QString text;
        QString link;
        QString rest;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("https://a.test/x"), QStringLiteral("https://a.test/x"), QString()},
        {QStringLiteral("look https://a.test/1 and http://b.test/2"), QStringLiteral("https://a.test/1"),
         QStringLiteral("look  and http://b.test/2")},
        {QStringLiteral("  HTTPS://Up.test/p  "), QStringLiteral("HTTPS://Up.test/p"), QString()},
    };
    for (const Case& c : cases) {
        ChatMessage m;
        m.text = c.text;
        EXPECT_EQ(SharedContent::linkOf(m), c.link) << c.text.toStdString();
        EXPECT_EQ(SharedContent::restOf(m), c.rest) << c.text.toStdString();
    }
}

// ---- the direct view

TEST(ChatInfoScreen, TheDirectHeaderNamesThePartnerByTheSavedNameFirst) {
    // Three names compete: the chat's title "Ann Lee", the profile's name and the saved name. The
    // profile's wins over the title, and once a name is saved, that wins over both.
    Rig rig;
    rig.service->profileAnswer = UserProfile{kAnn, QStringLiteral("Ann (profile)"), std::nullopt, QStringLiteral("Hiking")};
    rig.service->details->emit(directChat());
    rig.open();
    EXPECT_EQ(profileTitle(rig.screen), QStringLiteral("Ann (profile)"));
    auto* about = rig.find<InfoRow>(QStringLiteral("info-about"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->valueText(), QStringLiteral("Hiking"));
    EXPECT_EQ(rig.screen->scaffold()->title(), QString()) << "no title over a person";

    // New names make the page load the profile again, so the count goes from one to two. The
    // details emitted after that rebuild the page and must not add a third.
    rig.service->names->emit({{kAnn, ContactName{QStringLiteral("Annie"), QStringLiteral("L")}}});
    settle();
    EXPECT_EQ(profileTitle(rig.screen), QStringLiteral("Annie L"));
    EXPECT_EQ(rig.service->profileAsks, 2) << "new contact names ask for the profile again";
    rig.service->details->emit(directChat());
    settle();
    EXPECT_EQ(rig.service->profileAsks, 2) << "rebuilds ask nothing";
}

// A bridged chat's network row leads with the network's mark at the icon
// size; the about row under it starts its text where the network's starts.
TEST(ChatInfoScreen, TheNetworkRowsMarkIsFullSizeAndTheRowsUnderItLineUp) {
    // The badge is found by a name made from the network's name, so the loop works for each
    // network without a list of keys.
    for (ChatNetwork network : {ChatNetwork::telegram, ChatNetwork::whatsapp}) {
        SCOPED_TRACE(chatNetworkName(network).toStdString());
        Rig rig;
        rig.service->profileAnswer = UserProfile{kAnn, QStringLiteral("Ann"), std::nullopt, QStringLiteral("Hiking")};
        rig.service->details->emit(directChat(network));
        rig.open();
        auto* row = rig.find<InfoRow>(QStringLiteral("info-telegram"));
        auto* about = rig.find<InfoRow>(QStringLiteral("info-about"));
        ASSERT_TRUE(row && about);
        auto* mark = row->findChild<QWidget*>(chatNetworkName(network) + QStringLiteral("-badge"));
        ASSERT_TRUE(mark);
        const int side = static_cast<int>(Theme::of(rig.screen).metrics.iconSize);
        EXPECT_EQ(mark->size(), QSize(side, side));
        // The mark needs more room than a row without one has at its start, so the about row has
        // to move its text to the same place.
        EXPECT_EQ(about->textStart(), row->textStart());
    }
    // Without a network row the rows keep the card's own start.
    Rig own;
    own.service->profileAnswer = UserProfile{kAnn, QStringLiteral("Ann"), std::nullopt, QStringLiteral("Hiking")};
    own.service->details->emit(directChat());
    own.open();
    auto* about = own.find<InfoRow>(QStringLiteral("info-about"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->textStart(), 21);
}

TEST(ChatInfoScreen, AFailedProfileLoadLeavesTheAboutRowOutAndIsNotRetried) {
    // No profile is scripted, so the one request fails. The header falls back to the chat's title,
    // nothing is reported, and a later change of the details does not ask again, which a broken
    // connection would otherwise turn into a request for each update.
    Rig rig;
    rig.service->details->emit(directChat());
    rig.open();
    EXPECT_EQ(profileTitle(rig.screen), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(rig.find(QStringLiteral("info-about")));
    rig.service->details->emit(directChat().withMuted(true));
    settle();
    EXPECT_EQ(rig.service->profileAsks, 1);
    EXPECT_EQ(rig.snack(), QString());
}

// Two conditions shape the menu. Blocking and unblocking are offered for the own network alone, so
// a blocked Telegram partner gets neither entry. Deleting is offered once a name is saved,
// whatever the network. The subtitle and the network row belong to bridged chats.
TEST(ChatInfoScreen, ThePersonMenuAndSubtitleFollowTheNetwork) {
    struct Case {
        const char* name;
        ChatNetwork network;
        bool blocked;
        bool contact;
        std::vector<QString> entries;
        std::optional<QString> subtitle;
        bool networkRow;
    };
    const QString edit = QStringLiteral("profile-menu-edit");
    const QString block = QStringLiteral("profile-menu-block");
    const QString unblock = QStringLiteral("profile-menu-unblock");
    const QString del = QStringLiteral("profile-menu-delete");
    const std::vector<Case> cases = {
        {"own network", ChatNetwork::vantor, false, false, {edit, block}, std::nullopt, false},
        {"own, blocked and saved", ChatNetwork::vantor, true, true, {edit, unblock, del}, std::nullopt, false},
        {"telegram", ChatNetwork::telegram, false, false, {edit}, QStringLiteral("last seen recently"), true},
        {"telegram, saved and blocked", ChatNetwork::telegram, true, true, {edit, del},
         QStringLiteral("last seen recently"), true},
        {"whatsapp", ChatNetwork::whatsapp, false, false, {edit}, QStringLiteral("last seen recently"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Set before the page opens, so the menu has to be right from the first build.
        if (c.blocked) rig.service->blocked->emit({kAnn});
        if (c.contact) rig.service->names->emit({{kAnn, ContactName{QStringLiteral("Ann"), QString()}}});
        rig.service->details->emit(directChat(c.network));
        rig.open();
        EXPECT_EQ(rig.menuKeys(), c.entries);
        EXPECT_EQ(profileSubtitle(rig.screen), c.subtitle);
        EXPECT_EQ(rig.find(QStringLiteral("info-telegram")) != nullptr, c.networkRow);
        auto* more = rig.find(QStringLiteral("profile-more"));
        ASSERT_TRUE(more);
        // A widget can be visible and still be clipped away by a parent that is too small; an
        // empty visible region would show that.
        EXPECT_FALSE(more->visibleRegion().isEmpty()) << "the bar keeps room for the menu button";
    }
}

// The menu entry follows the blocked feed, not the button. Confirming sends the request to the
// service, and the entry turns to "unblock" when the feed reports the user as blocked, which may
// also happen through another device.
TEST(ChatInfoScreen, BlockingElsewhereFlipsTheMenuEntry) {
    Rig rig;
    rig.service->details->emit(directChat());
    rig.open();
    // The chooser answers during the click, so the answer has to be in place before it.
    rig.menuAnswer = QStringLiteral("profile-menu-block");
    rig.find<QToolButton>(QStringLiteral("profile-more"))->click();
    settle();
    ASSERT_TRUE(rig.answerConfirm(true));
    ASSERT_EQ(rig.service->blocks.size(), 1u);
    EXPECT_EQ(rig.service->blocks[0], std::make_pair(kAnn, true));
    rig.service->blocked->emit({kAnn});
    settle();
    EXPECT_EQ(rig.menuKeys(), (std::vector<QString>{QStringLiteral("profile-menu-edit"), QStringLiteral("profile-menu-unblock")}));
}

// Two ways in: the button, which for a muted chat needs no menu, and mute() called directly with a
// choice. The scripted failure is set between them, so the notice of success has to give way to
// the text of the error.
TEST(ChatInfoScreen, MutingFromTheDirectViewTellsItAndAFailureTellsWhy) {
    Rig rig;
    rig.service->details->emit(directChat().withMuted(true));
    rig.open();
    // While muted the button unmutes at once, with the notice.
    rig.find<QAbstractButton>(QStringLiteral("profile-action-sound"))->click();
    settle();
    ASSERT_EQ(rig.service->mutes.size(), 1u);
    EXPECT_EQ(rig.service->mutes[0].kind, MuteChoice::Kind::unmute);
    EXPECT_EQ(rig.snack(), QStringLiteral("Notifications unmuted"));

    rig.service->muteFails = ChatError::network;
    rig.screen->mute(MuteChoice{MuteChoice::Kind::forever}, false);
    settle();
    EXPECT_EQ(rig.snack(), chatErrorText(AppLocalizations::of(rig.screen), ChatError::network));
}

// The page closes itself and does not push a second chat: the stack goes from three pages to two,
// and the one on top is the chat that was there before.
TEST(ChatInfoScreen, TheChatButtonGoesBackToTheChat) {
    Rig rig;
    rig.service->details->emit(directChat());
    rig.open();
    rig.find<QAbstractButton>(QStringLiteral("profile-action-chat"))->click();
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
    EXPECT_EQ(rig.stack->nameAt(1), QStringLiteral("chat"));
}

TEST(ChatInfoScreen, CallButtonsShowForACallableChatOnlyWithACallService) {
    // The list's row for the chat. The details alone are not enough to call: the page also needs
    // this row, as the second half of the test shows by emitting it late.
    auto row = std::make_shared<ChatSummary>();
    row->id = kRoom;
    row->isDirect = true;
    row->partnerId = kAnn;
    {
        Rig rig;
        rig.service->rows->emit(ChatRows{row});
        rig.service->details->emit(directChat());
        rig.open();
        EXPECT_FALSE(rig.find(QStringLiteral("profile-action-call"))) << "no call service bound";
        EXPECT_FALSE(rig.find(QStringLiteral("profile-action-video")));
    }
    auto calls = std::make_shared<test::DrivenCallService>();
    // Call service and permissions are added through overrides, since the plain rig has no call
    // service bound. The service logs what it is asked to start, so no real call is made.
    Rig rig(1, {callServiceProvider.overrideWithValue(std::shared_ptr<CallService>(calls)),
                callPermissionsProvider.overrideWithValue(
                    std::shared_ptr<CallPermissions>(std::make_shared<MacCallPermissions>()))});
    rig.service->details->emit(directChat());
    rig.open();
    EXPECT_FALSE(rig.find(QStringLiteral("profile-action-call"))) << "the chat's row is not known yet";
    // The page is already open when the row arrives, so the buttons have to appear in a header
    // that was built without them.
    rig.service->rows->emit(ChatRows{row});
    settle();
    ASSERT_TRUE(rig.find(QStringLiteral("profile-action-call")));
    rig.find<QAbstractButton>(QStringLiteral("profile-action-video"))->click();
    settle();
    rig.find<QAbstractButton>(QStringLiteral("profile-action-call"))->click();
    settle();
    // The log keeps the order of the clicks, video first, which shows that each button starts its
    // own kind of call.
    EXPECT_EQ(calls->log, (std::vector<std::string>{"start " + kRoom.toStdString() + " video",
                                                    "start " + kRoom.toStdString() + " voice"}));

    // A copy is changed, because the first row is shared with the feed and must not change under
    // it. The id stays the same, so the feed sees an update of the same chat, and the buttons that
    // were there have to go.
    auto official = std::make_shared<ChatSummary>(*row);
    official->partnerId = ServiceAccountIds::forDomain(activeHosts().serverName).officialBot;
    rig.service->rows->emit(ChatRows{official});
    settle();
    EXPECT_FALSE(rig.find(QStringLiteral("profile-action-call"))) << "the official account takes no calls";
}

// Three states of one feed in turn: no value yet, which shows the progress mark; details, which
// keep the page; and nullopt, which closes it. Closing goes down to the root, from three pages to
// one, since a conversation without its chat has nothing to show either.
TEST(ChatInfoScreen, AChatThatGoesClosesThePageOnceBackToTheRoot) {
    Rig rig;
    rig.open();
    EXPECT_TRUE(rig.find(QStringLiteral("info-loading"))) << "a progress mark while the details load";
    rig.service->details->emit(groupChat());
    settle();
    EXPECT_EQ(rig.stack->count(), 3);
    rig.service->details->emit(std::nullopt);
    settle();
    EXPECT_EQ(rig.stack->count(), 1) << "the conversation under the page closes too";
}

// An error on the feed is not the same as a chat that is gone. The page stays open and goes on
// showing the five members it had before.
TEST(ChatInfoScreen, ARefusedReadOfTheChatIsToldAndKeepsThePage) {
    Rig rig;
    rig.service->details->emit(groupChat());
    rig.open();
    rig.service->details->emitError(std::make_exception_ptr(ChatException(ChatError::notAllowed)));
    settle();
    EXPECT_EQ(rig.snack(), chatErrorText(AppLocalizations::of(rig.screen), ChatError::notAllowed));
    EXPECT_EQ(rig.stack->count(), 3);
    ASSERT_TRUE(rig.screen->members());
    EXPECT_EQ(rig.screen->members()->members().size(), 5u);
}

TEST(ChatInfoScreen, WithoutAServiceThePageWaitsAndReadsNothing) {
    Rig rig;
    // Only the clock is set, and the page is made by hand, because open() would take its uses from
    // the container, where a service is bound.
    ChatInfoUses uses;
    uses.clock = rig.clock;
    rig.screen = new ChatInfoScreen(std::move(uses), kRoom);
    rig.stack->push(rig.screen, QStringLiteral("chat-info"), kRoom);
    settle();
    EXPECT_TRUE(rig.find(QStringLiteral("info-loading")));
    EXPECT_TRUE(rig.screen->personMenuEntries().empty());
    // With nothing to ask, both readings count as done from the start, so no progress ring waits
    // for an answer that cannot come.
    EXPECT_TRUE(rig.screen->sharedMedia()->mediaReading().done);
    EXPECT_TRUE(rig.screen->sharedMedia()->linksReading().done);
    EXPECT_TRUE(rig.screen->sharedMedia()->tabs().empty());
    EXPECT_EQ(rig.stack->count(), 3) << "the page stays";
}

// ---- the group view

TEST(ChatInfoScreen, MemberMenusOnlyForThoseTheUserOutranksAtTheKickLevel) {
    struct Case {
        const char* name;
        std::int64_t ownLevel;
        std::vector<QString> withMenu;
    };
    const std::vector<Case> cases = {
        {"a moderator removes members below it", 50, {kAnn, QStringLiteral("@new:vantor.chat")}},
        {"below the kick level: no menus at all", 10, {}},
        {"an owner removes everyone below it", 100,
         {QStringLiteral("@peer:vantor.chat"), kAnn, QStringLiteral("@new:vantor.chat")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.service->details->emit(groupChat(c.ownLevel));
        rig.open();
        MemberListView* list = rig.screen->members();
        ASSERT_TRUE(list);
        // Filled in the order of the list, so the expected keys have to be written in that order
        // too.
        std::vector<QString> withMenu;
        for (const ChatMember& m : list->members())
            if (list->hasMenu(m.userId)) withMenu.push_back(m.userId);
        EXPECT_EQ(withMenu, c.withMenu);
        EXPECT_FALSE(list->hasMenu(kMe)) << "never the own row";
    }
}

// Five are listed and four have joined, so the header says four. The role follows the level: 100
// is shown as owner, 50 as admin, and 0 has no label. The invited member has "invited" in place of
// the subtitle.
TEST(ChatInfoScreen, TheGroupHeaderCountsJoinedMembersAndRowsShowRolesAndInvites) {
    Rig rig;
    rig.service->details->emit(groupChat());
    rig.open();
    EXPECT_EQ(profileSubtitle(rig.screen), QStringLiteral("4 members")) << "the invited one is not counted";
    EXPECT_EQ(rig.screen->scaffold()->title(), QStringLiteral("Info"));
    MemberListView* list = rig.screen->members();
    ASSERT_TRUE(list);
    const auto& members = list->members();
    EXPECT_EQ(list->roleLabelOf(members[0]), QStringLiteral("owner"));
    EXPECT_EQ(list->roleLabelOf(members[2]), QStringLiteral("admin"));
    EXPECT_EQ(list->roleLabelOf(members[3]), std::nullopt);
    EXPECT_EQ(list->subtitleOf(members[4]), QStringLiteral("invited"));
    EXPECT_TRUE(list->rectOf(QStringLiteral("role-@boss:vantor.chat")));
    EXPECT_FALSE(list->rectOf(QStringLiteral("member-menu-@boss:vantor.chat")));
    EXPECT_TRUE(rig.find(QStringLiteral("info-rename")));
    EXPECT_TRUE(rig.find(QStringLiteral("info-leave")));

    struct Count {
        std::int64_t n;
        const char* en;
        const char* ru;
    };
    // The numbers cover the plural forms. English knows one and many; Russian takes a different
    // ending after 1, 3 and 5, and 21 goes with 1, not with 5.
    for (const Count& c : {Count{1, "1 member", "1 участник"}, Count{3, "3 members", "3 участника"},
                           Count{5, "5 members", "5 участников"}, Count{21, "21 members", "21 участник"}}) {
        EXPECT_EQ(AppLocalizations::forLanguageTag(u"en").plural("chatInfoMembers", c.n), QString::fromUtf8(c.en));
        EXPECT_EQ(AppLocalizations::forLanguageTag(u"ru").plural("chatInfoMembers", c.n), QString::fromUtf8(c.ru));
    }
}

// A channel counts its subscribers where a group counts members, whether the
// count comes from the chat's info or from its joined members.
TEST(ChatInfoScreen, AChannelsHeaderCountsSubscribers) {
    struct Case {
        const char* what;
        bool channel;
        std::optional<std::int64_t> infoCount;
        const char* en;
    };
    const Case cases[] = {
        {"group, joined count", false, std::nullopt, "4 members"},
        {"group, info count", false, 7, "7 members"},
        {"channel, joined count", true, std::nullopt, "4 subscribers"},
        {"channel, info count", true, 7, "7 subscribers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // The word is chosen by the broadcast mark of this row. The info in the cases below says
        // supergroup for groups and channels alike, so it could not tell them apart.
        auto row = std::make_shared<ChatSummary>();
        row->id = kRoom;
        row->isBroadcast = c.channel;
        rig.service->rows->emit(ChatRows{row});
        // The info's count of 7 differs from the four joined members on purpose, so the header
        // shows which of the two it used. The scripted member page has the same total and no
        // members, as this case is about headings.
        if (c.infoCount) {
            TelegramChatInfo info;
            info.kind = TelegramChatKind::supergroup;  // as an own group's info says
            info.own = true;
            info.memberCount = *c.infoCount;
            rig.service->telegramInfo = info;
            rig.service->membersPage = TelegramMembers{{}, *c.infoCount};
        }
        rig.service->details->emit(groupChat());
        rig.open();
        settle();
        EXPECT_EQ(profileSubtitle(rig.screen), QString::fromUtf8(c.en));
        if (c.infoCount) {
            // The members section of an own group names them as the header does.
            std::vector<QString> headers;
            // Section headings have no keys here, so their texts are collected and searched.
            for (auto* h : rig.screen->findChildren<SectionHeader*>()) headers.push_back(h->text());
            const QString section = c.channel ? QStringLiteral("Subscribers") : QStringLiteral("Members");
            EXPECT_NE(std::find(headers.begin(), headers.end(), section), headers.end()) << section.toStdString();
        }
    }
}

// Under the interface scale the header's avatar, the action buttons and the
// member rows grow with their text, and follow a change of scale at once.
TEST(ChatInfoScreen, TheHeaderActionsAndMemberRowsFollowTheInterfaceScale) {
    // Two paths must lead to the same sizes: a page opened at the scale, and a page opened at
    // normal size whose theme is then changed.
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Rounds to the nearest pixel after multiplying, as fixed-size widgets need whole numbers.
        const auto px = [](double v, double by) { return int(std::lround(v * by)); };
        {
            Rig rig(k);
            rig.service->details->emit(directChat());
            rig.open();
            auto* header = rig.screen->findChild<ProfileHeader*>();
            ASSERT_NE(header, nullptr);
            const auto& m = kChatInfoMetrics.header;
            EXPECT_EQ(header->avatar()->size(), QSize(px(m.avatar, k), px(m.avatar, k)));
            auto* chat = rig.find(QStringLiteral("profile-action-chat"));
            ASSERT_NE(chat, nullptr);
            EXPECT_EQ(chat->height(), px(m.actionHeight, k));
        }
        Rig rig;
        rig.service->details->emit(groupChat());
        rig.open();
        rig.theme->setTheme(scaledTheme(Theme::light(false), k));
        settle();
        MemberListView* list = rig.screen->members();
        ASSERT_TRUE(list);
        const QString first = QStringLiteral("member-") + list->members()[0].userId;
        ASSERT_TRUE(list->rectOf(first));
        EXPECT_DOUBLE_EQ(list->rectOf(first)->height(), kChatInfoMetrics.members.rowHeight * k);
        // The heights are added up first and the sum is rounded up once. Rounding each row could
        // give a list some pixels taller than its rows.
        EXPECT_EQ(list->height(), int(std::ceil(double(list->members().size()) * kChatInfoMetrics.members.rowHeight * k)));
        auto* header = rig.screen->findChild<ProfileHeader*>();
        ASSERT_NE(header, nullptr);
        const double side = kChatInfoMetrics.header.avatar;
        EXPECT_EQ(header->avatar()->size(), QSize(px(side, k), px(side, k))) << "after a change of scale";
    }
}

// At a phone width a long handle ends with "…" inside its row at every
// scale, and fewer of its letters fit as the text grows; a short one shows
// whole. (At 150 % the handles were cut off at the row's end.)
TEST(ChatInfoScreen, AMemberRowEndsALongHandleWithAnEllipsis) {
    // Starts at the largest value, so the first scale passes the comparison; after that each scale
    // must show fewer letters than the one before.
    qsizetype before = std::numeric_limits<qsizetype>::max();
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        ThemeScope scope(scaledTheme(Theme::light(false), k));
        auto* list = new MemberListView(&scope);
        ChatMember ann;
        ann.userId = QStringLiteral("@ann:x.org");
        ann.name = QStringLiteral("Ann");
        ChatMember bob;
        bob.userId = QStringLiteral("@telegram_5123456789012:bridges.a-rather-long-home-server.example.org");
        bob.name = QStringLiteral("Bob");
        // No member has a menu here, so the subtitle's room is not reduced by a menu button.
        list->setMembers({ann, bob}, [](const ChatMember&) { return false; });
        list->resize(390, list->heightForWidth(390));
        EXPECT_EQ(list->shownSubtitle(0), ann.userId);
        const QString shown = list->shownSubtitle(1);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The room shrinks while the text grows: 390 - 86 = 304 at normal size, 282.5 at 1.25 and
        // 261 at 1.5. The shown text, ellipsis included, has to fit into that.
        const double room = 390 - (72 + 6 + 8) * k;
        EXPECT_LE(QFontMetricsF(Theme::of(list).text.rowSubtitle.font()).horizontalAdvance(shown), room);
        EXPECT_LT(shown.size(), before) << "the larger text fits fewer letters";
        before = shown.size();
    }
}

// The member rows of a Telegram or own group's section, in their card, grow
// with the interface scale and follow a change of it.
TEST(TelegramMemberRows, TheRowsFollowTheInterfaceScale) {
    // The rows are set once and the theme changes around them, so their geometry has to be worked
    // out anew without another setRows().
    ThemeScope scope(Theme::light(true));
    auto* rows = new TelegramMemberRows(false, &scope);
    // Two lists that go together: a member and its tile share the same index.
    std::vector<TelegramMember> members;
    std::vector<contacts::PersonTileRow> tiles;
    for (const char* name : {"Ann", "Bob", "Cy"}) {
        TelegramMember m;
        m.peer = QString::fromLatin1(name);
        m.name = m.peer;
        members.push_back(m);
        contacts::PersonTileRow tile;
        tile.person.mxid = QStringLiteral("@") + m.peer + QStringLiteral(":x");
        tile.person.name = m.peer;
        tiles.push_back(tile);
    }
    rows->resize(400, 300);
    rows->setRows(members, tiles, QString());
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // The second of three rows is checked, because its top shows the height of the row before
        // it as well as its own scale.
        const auto row = rows->rectOf(QStringLiteral("tg-member-Bob"));
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->height(), kTelegramManageMetrics.memberRows.rowHeight * k);
        EXPECT_DOUBLE_EQ(row->top(), kTelegramManageMetrics.memberRows.rowHeight * k);
        EXPECT_EQ(rows->height(), int(3 * kTelegramManageMetrics.memberRows.rowHeight * k));
    }
}

// The same removal is tried twice, first cancelled and then confirmed, so the empty list after the
// first shows that nothing is sent before the answer.
TEST(ChatInfoScreen, RemovingAMemberAsksFirstAndARefusalIsShown) {
    Rig rig;
    rig.service->details->emit(groupChat());
    rig.open();
    MemberListView* list = rig.screen->members();
    ASSERT_TRUE(list);
    const ChatMember ann = list->members()[3];
    rig.menuAnswer = QStringLiteral("member-remove");
    // The menu callback is called directly; its rectangle only places a menu, and the rig's
    // chooser ignores it.
    list->onMenu(ann, QRect());
    settle();
    ASSERT_TRUE(rig.answerConfirm(false));
    EXPECT_TRUE(rig.service->removed.empty()) << "cancelled: nothing sent";

    rig.service->removeFails = ChatError::notAllowed;
    list->onMenu(ann, QRect());
    settle();
    ASSERT_TRUE(rig.answerConfirm(true));
    // The service notes the request before it refuses, so the removal is listed although the
    // member stays.
    EXPECT_EQ(rig.service->removed, std::vector<QString>{kAnn});
    EXPECT_EQ(rig.snack(), chatErrorText(AppLocalizations::of(rig.screen), ChatError::notAllowed));

    // A member at or above the user's level is never removed, whatever asks.
    const ChatMember boss = list->members()[0];
    // The boss has no menu, but the method checks the levels itself and does not rely on that. No
    // question appears and the count stays at the one removal from before.
    rig.screen->removeMember(boss);
    settle();
    EXPECT_FALSE(rig.dialog<ConfirmDialog>());
    EXPECT_EQ(rig.service->removed.size(), 1u);
}

TEST(ChatInfoScreen, TheSwitchMutesForGoodQuietlyAndLeavingClosesToTheRoot) {
    Rig rig;
    rig.service->details->emit(groupChat());
    rig.open();
    auto* toggle = rig.find<VantorSwitch>(QStringLiteral("mute-switch"));
    ASSERT_TRUE(toggle);
    // On means that notifications come, so turning the switch off is what mutes the chat.
    EXPECT_TRUE(toggle->value());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The release is sent straight to the switch, which is enough to flip it.
    QApplication::sendEvent(toggle, &release);
    settle();
    ASSERT_EQ(rig.service->mutes.size(), 1u);
    EXPECT_EQ(rig.service->mutes[0].kind, MuteChoice::Kind::forever);
    EXPECT_EQ(rig.snack(), QString()) << "the switch tells nothing";

    // Leaving asks first, then tells the service and closes the chat under the page too, down to
    // the root.
    rig.find<SettingsRow>(QStringLiteral("info-leave"))->click();
    settle();
    ASSERT_TRUE(rig.answerConfirm(true));
    EXPECT_EQ(rig.service->leaves, 1);
    EXPECT_EQ(rig.stack->count(), 1);
    // The pointer is compared and not followed, because the page may already be deleted.
    EXPECT_TRUE(rig.screen == nullptr || rig.stack->top() != rig.screen);
}

// ---- contact editing and copy rows

struct EditRig {
    // A smaller stand for the contact editor, without providers: the page gets the contacts part
    // of the service directly. The stack holds two pages while the editor is open and one after it
    // has closed. Whether a name was saved before is passed in, and the delete row depends on it.
    // The service is declared before the scope, so it outlives the widgets that use it.
    std::shared_ptr<InfoService> service = std::make_shared<InfoService>();
    ThemeScope scope{Theme::light(false)};
    PageStack* stack = nullptr;
    EditContactScreen* page = nullptr;
    explicit EditRig(ContactName initial, bool saved) {
        auto* column = new QVBoxLayout(&scope);
        stack = new PageStack(&scope);
        column->addWidget(stack);
        stack->push(new QWidget, QStringLiteral("info"));
        page = new EditContactScreen(groupRef<ContactOps>(service, &ChatService::contacts), kAnn, std::move(initial),
                                     saved);
        stack->push(page, QStringLiteral("edit-contact"));
        scope.resize(390, 700);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        settle();
    }
    QLineEdit* field(const char* key) const { return page->findChild<QLineEdit*>(QLatin1String(key)); }
    QToolButton* done() const { return page->findChild<QToolButton*>(QStringLiteral("contact-save")); }
};

// Blanks at both ends are dropped first, then the text is cut at the first blank that is left: "
// Ann Mary Lee " becomes "Ann" and "Mary Lee". A single word has an empty last name, and an empty
// text gives two empty parts.
TEST(EditContactScreen, ShownNamesSplitAtTheFirstBlank) {
    struct Case {
        QString shown;
        ContactName split;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("Ann"), {QStringLiteral("Ann"), QString()}},
                                           {QStringLiteral(" Ann Mary Lee "), {QStringLiteral("Ann"), QStringLiteral("Mary Lee")}},
                                           {QString(), {QString(), QString()}}})
        EXPECT_EQ(splitShownName(c.shown), c.split) << c.shown.toStdString();
}

TEST(EditContactScreen, DoneFollowsTheFirstNameAndSavesTrimmedOnce) {
    EditRig rig(ContactName{QStringLiteral("Ann"), QStringLiteral("Mary Lee")}, false);
    EXPECT_FALSE(rig.page->findChild<QWidget*>(QStringLiteral("contact-delete"))) << "nothing saved: no delete row";
    rig.field("contact-first-name")->setText(QStringLiteral("   "));
    EXPECT_FALSE(rig.done()->isEnabled());
    // Return in the field does not go through the Done button, so the disabled button alone would
    // not stop it. The save has to check the first name itself.
    Q_EMIT rig.field("contact-last-name")->returnPressed();
    settle();
    EXPECT_TRUE(rig.service->namesSet.empty()) << "blank first name: submitting does nothing";

    // 8 characters and 80 more make 88, which the field cuts to its limit.
    rig.field("contact-first-name")->setText(QStringLiteral("  Annie ") + QString(80, QLatin1Char('x')));
    EXPECT_EQ(rig.field("contact-first-name")->text().size(), EditContactScreen::kMaxLength);
    rig.field("contact-first-name")->setText(QStringLiteral("  Annie "));
    rig.field("contact-last-name")->setText(QStringLiteral(""));
    EXPECT_TRUE(rig.done()->isEnabled());
    // Both clicks come before the event loop runs again, so the second one meets a save that is
    // still under way and must be ignored.
    rig.done()->click();
    rig.done()->click();
    settle();
    ASSERT_EQ(rig.service->namesSet.size(), 1u) << "two quick presses save once";
    EXPECT_EQ(rig.service->namesSet[0].second, (ContactName{QStringLiteral("Annie"), QString()}));
    EXPECT_EQ(rig.stack->count(), 1) << "saved: the page closed";
}

// A refusal must leave the page as it was: still open, the name unchanged and Done enabled again,
// so the user can repeat the save without typing.
TEST(EditContactScreen, ARefusedSaveKeepsTheNamesAndTellsWhy) {
    EditRig rig(ContactName{QStringLiteral("Ann"), QString()}, true);
    rig.service->setNameFails = ChatError::network;
    rig.done()->click();
    settle();
    EXPECT_EQ(rig.stack->count(), 2);
    EXPECT_TRUE(rig.done()->isEnabled());
    EXPECT_EQ(rig.field("contact-first-name")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(SnackHost::of(rig.page)->current(), chatErrorText(AppLocalizations::of(rig.page), ChatError::network));
}

TEST(EditContactScreen, DeletingAsksAndACancelKeepsTheName) {
    EditRig rig(ContactName{QStringLiteral("Ann"), QString()}, true);
    auto* row = rig.page->findChild<SettingsRow*>(QStringLiteral("contact-delete"));
    ASSERT_TRUE(row);
    // Presses the delete row and answers the question that follows. The dialog is looked for among
    // the windows and then inside the scope, as in the rig above. ASSERT_TRUE leaves this lambda
    // only, so the checks after each call still run if no dialog came.
    auto answer = [&](bool yes) {
        row->click();
        settle();
        ConfirmDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible()) dialog = d;
        if (!dialog)
            for (auto* d : rig.scope.findChildren<ConfirmDialog*>())
                if (d->isVisible()) dialog = d;
        ASSERT_TRUE(dialog);
        (yes ? static_cast<QAbstractButton*>(dialog->actionButton()) : static_cast<QAbstractButton*>(dialog->cancelButton()))
            ->click();
        settle();
    };
    answer(false);
    EXPECT_TRUE(rig.service->namesSet.empty());
    EXPECT_EQ(rig.stack->count(), 2);
    answer(true);
    ASSERT_EQ(rig.service->namesSet.size(), 1u);
    // Deleting is sent as a save without a name, not as a save with an empty one.
    EXPECT_EQ(rig.service->namesSet[0].second, std::nullopt);
    EXPECT_EQ(rig.stack->count(), 1);
}

// A row made with a callback edits on a tap and leaves copying to the long press; a row with an
// empty callback copies on the tap.
TEST(CopyRow, ATapCopiesUnlessTheRowEdits) {
    ThemeScope scope(Theme::light(false));
    scope.resize(390, 200);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    auto* column = new QVBoxLayout(&scope);
    int edits = 0;
    auto* copying = new CopyRow(QStringLiteral("@ann"), QStringLiteral("Username"), QStringLiteral("Username copied"), {},
                                &scope);
    auto* editing = new CopyRow(QStringLiteral("42"), QStringLiteral("ID"), QStringLiteral("ID copied"),
                                [&edits] { ++edits; }, &scope);
    column->addWidget(copying);
    column->addWidget(editing);
    // A known text goes in first, so that an unwanted copy by the editing row would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    editing->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "an editing row copies on a long press only";
    EXPECT_TRUE(editing->hasLongPress());
    copying->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@ann"));
    EXPECT_EQ(SnackHost::of(copying)->current(), QStringLiteral("Username copied"));
    // Copies without the gesture, to see the second notice take the place of the first while that
    // is still shown.
    editing->copy();
    EXPECT_EQ(SnackHost::of(copying)->current(), QStringLiteral("ID copied")) << "the new text replaces the one shown";
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

TEST(ChatInfoScreen, TheConversationsInfoPushesThePageOverTheChat) {
    Rig rig;
    rig.service->details->emit(groupChat());
    // The conversation is built by the same factory the app uses, with the rig's container, so its
    // info action is wired as it is there. The rig's own open() is not used, since the
    // conversation has to push the page.
    QWidget* chat = conversationScreenFactory(rig.scope->container())(kRoom, QStringLiteral("Weekend trip"), nullptr);
    rig.stack->push(chat, QStringLiteral("chat"), kRoom);
    settle();
    auto* conversation = qobject_cast<ConversationScreen*>(chat);
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(conversation->onInfo) << "the header's info and \"Info\" lead somewhere";
    conversation->onInfo(kRoom);
    settle();
    EXPECT_EQ(rig.stack->nameAt(rig.stack->count() - 1), QStringLiteral("chat-info"));
    // The room id travels with the page as its argument, so the stack can tell which chat an info
    // page belongs to.
    EXPECT_EQ(rig.stack->argumentAt(rig.stack->count() - 1), kRoom);
    EXPECT_TRUE(qobject_cast<ChatInfoScreen*>(rig.stack->top()));
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

// Both directions are tested, so a button that is built regardless of the right would fail as
// well.
TEST(ChatInfoScreen, TheBarShowsTheRenameButtonOnlyWhereTheNameMayChange) {
    for (const bool may : {true, false}) {
        Rig rig;
        ChatDetails d = groupChat();
        d.canRename = may;
        rig.service->details->emit(d);
        rig.open();
        auto* rename = rig.find(QStringLiteral("info-rename"));
        EXPECT_EQ(rename != nullptr, may);
        if (rename) {
            // Being there is not enough: the button also needs a width and a place that meets the
            // bar. Its rectangle is mapped into the bar's coordinates, since it may sit in a
            // widget of its own inside it.
            EXPECT_TRUE(rename->isVisible());
            EXPECT_GT(rename->width(), 0) << "placed in the bar";
            EXPECT_TRUE(rig.screen->scaffold()->bar()->rect().intersects(
                QRect(rename->mapTo(rig.screen->scaffold()->bar(), QPoint(0, 0)), rename->size())));
        }
    }
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

// The shared contact says "Bob", but the user may already have saved another name for the same
// person. The editor then starts with the saved one, so that saving does not overwrite it unasked,
// and it offers to delete it.
TEST(ChatInfoScreen, AddingASharedContactOpensTheEditorWithTheSavedNameFirst) {
    struct Case {
        const char* name;
        std::map<QString, ContactName> saved;
        QString first;
        bool deletable;
    };
    const std::vector<Case> cases = {
        {"nothing saved: the contact's own name", {}, QStringLiteral("Bob"), false},
        {"a saved name wins", {{kAnn, ContactName{QStringLiteral("Annie"), QString()}}}, QStringLiteral("Annie"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // In the first case this emits an empty map, which is a known answer with no names in it.
        rig.service->names->emit(c.saved);
        QWidget* chat = conversationScreenFactory(rig.scope->container())(kRoom, QStringLiteral("Ann"), nullptr);
        rig.stack->push(chat, QStringLiteral("chat"), kRoom);
        settle();
        qobject_cast<ConversationScreen*>(chat)->addContact(
            kAnn, SharedContact{QStringLiteral("Bob"), QStringLiteral("Stone"), QString(), std::nullopt, kAnn});
        settle();
        auto* editor = qobject_cast<EditContactScreen*>(rig.stack->top());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("contact-first-name"))->text(), c.first);
        EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("contact-delete")) != nullptr, c.deletable);
    }
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

TEST(ChatInfoScreen, ATelegramGroupShowsTheBridgesCountLinkAndDescription) {
    struct Case {
        const char* name;
        std::optional<TelegramChatInfo> info;
        QString subtitle;
        std::optional<QString> link;
        std::optional<QString> description;
    };
    // The own group is a copy of the public one with a single mark changed, so the missing link
    // row can come from nothing but that mark.
    TelegramChatInfo full;
    full.memberCount = 1250;
    full.username = QStringLiteral("trip_chat");
    full.about = QStringLiteral("Plans for the weekend");
    TelegramChatInfo own = full;
    own.own = true;
    // The expected subtitles come from the function the header text is made with, so the cases
    // check which info is used and not how a count of 1250 is written.
    const std::vector<Case> cases = {
        {"the info not there yet: the joined count, no rows", std::nullopt, QStringLiteral("4 members"), std::nullopt,
         std::nullopt},
        {"a public group", full, telegramChatSubtitle(AppLocalizations::forLanguageTag(u"en"), full).value_or(QString()),
         QStringLiteral("https://t.me/trip_chat"), QStringLiteral("Plans for the weekend")},
        {"an own group: no link row", own, telegramChatSubtitle(AppLocalizations::forLanguageTag(u"en"), own).value_or(QString()),
         std::nullopt, QStringLiteral("Plans for the weekend")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.service->telegramInfo = c.info;
        ChatDetails d = groupChat();
        d.network = ChatNetwork::telegram;
        rig.service->details->emit(d);
        rig.open();
        EXPECT_EQ(profileSubtitle(rig.screen), c.subtitle);
        auto* link = rig.find<InfoRow>(QStringLiteral("info-link"));
        EXPECT_EQ(link ? std::optional<QString>(link->valueText()) : std::nullopt, c.link);
        auto* about = rig.find<InfoRow>(QStringLiteral("info-description"));
        EXPECT_EQ(about ? std::optional<QString>(about->valueText()) : std::nullopt, c.description);
        // A new value of the details rebuilds the page; the info from the bridge is kept and not
        // asked for again.
        rig.service->details->emit(d.withMuted(true));
        settle();
        EXPECT_EQ(rig.service->telegramAsks, 1) << "asked once for the page";
    }
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

// The read is stopped at the gate, the page is popped, and only then does the answer come. It
// holds three images and a token, which for a living page would be a thin start and lead to
// another read. The count staying at one shows that the late answer goes nowhere.
TEST(SharedMediaSection, APageThatGoesWhileItsReadRunsIsLeftAlone) {
    Rig rig;
    rig.service->holdShared = true;
    rig.service->details->emit(groupChat());
    rig.open();
    ASSERT_EQ(rig.service->mediaAsked.size(), 1u);
    rig.stack->pop();
    settle();
    // The server answers after the page went: nothing of it is touched.
    rig.service->mediaPages = {pageOf(0, 3, MessageKind::image, true)};
    // The page was scripted after the read began, which works because the service looks at its
    // queue once the gate is open.
    rig.service->sharedGate.open();
    settle();
    EXPECT_EQ(rig.service->mediaAsked.size(), 1u) << "no follow-up read for a page that is gone";
}

} // namespace
} // namespace tolm::chat_info_cases

namespace tolm::chat_info_cases {
namespace {

// A Telegram group the bridge lets the user manage offers "Edit", which
// opens the edit page; otherwise the group keeps "Edit name".
TEST(ChatInfoScreen, AManagedTelegramGroupOffersEditInsteadOfRename) {
    // The edit page needs both the bridge's leave to manage the group and at least one right in
    // it. With either one missing the plain rename button stays, so exactly one of the two is
    // there in each case.
    struct Case {
        const char* name;
        bool manage;
        bool changeInfo;
        bool edit;
    };
    const Case cases[] = {
        {"managed, with a right", true, true, true},
        {"managed, no right", true, false, false},
        {"not managed", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TelegramChatInfo info;
        info.kind = TelegramChatKind::supergroup;
        info.manage = c.manage;
        info.can.changeInfo = c.changeInfo;
        rig.service->telegramInfo = info;
        ChatDetails d = groupChat();
        d.network = ChatNetwork::telegram;
        rig.service->details->emit(d);
        rig.open();
        EXPECT_EQ(rig.find(QStringLiteral("info-edit")) != nullptr, c.edit);
        EXPECT_EQ(rig.find(QStringLiteral("info-rename")) != nullptr, !c.edit);
        EXPECT_EQ(rig.service->telegramAsks, 1) << "one ask serves both";
        if (!c.edit) continue;
        auto* edit = rig.find<QAbstractButton>(QStringLiteral("info-edit"));
        ASSERT_NE(edit, nullptr);
        // The bar keeps room for it: it is painted, not clipped away.
        EXPECT_TRUE(edit->isVisible());
        EXPECT_FALSE(edit->visibleRegion().isEmpty());
        EXPECT_GE(edit->parentWidget()->width(), edit->width());
        edit->click();
        settle();
        ASSERT_NE(rig.stack->top(), nullptr);
        // The edit page is known by its object name, so the test needs nothing of its class.
        EXPECT_EQ(rig.stack->top()->objectName(), QStringLiteral("tg-edit"));
    }
}


// A tile of the shared media opens the same viewer the chat opens: a photo
// can be saved, a video has its player.
TEST(ChatInfoScreen, ASharedTileOpensTheViewerWithSaveAndVideoPlayback) {
    struct Case {
        const char* name;
        MessageKind kind;
    };
    const Case cases[] = {{"a photo", MessageKind::image}, {"a video", MessageKind::video}};
    // One message and no token, so the grid has a single tile and its key is known.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.service->mediaPages = {pageOf(1, 1, c.kind, false)};
        rig.open();
        SharedContent* content = rig.screen->sharedMedia()->content();
        const std::optional<QRectF> tile = content->rectOf(QStringLiteral("shared-media-$e1"));
        ASSERT_TRUE(tile);
        // The tiles are painted by one widget and are no widgets themselves, so the click goes to
        // the content at the middle of the tile's rectangle.
        QTest::mouseClick(content, Qt::LeftButton, {}, tile->center().toPoint());
        settle();
        const auto viewers = rig.scope->findChildren<ImageViewerScreen*>();
        ASSERT_EQ(viewers.size(), 1);
        ImageViewerScreen* viewer = viewers.front();
        EXPECT_EQ(viewer->current(), QStringLiteral("$e1"));
        EXPECT_TRUE(viewer->menuKeys().contains(QStringLiteral("save")));
        if (c.kind == MessageKind::video) {
            EXPECT_NE(viewer->video(), nullptr) << "it plays, not only its still";
            EXPECT_NE(viewer->findChild<QToolButton*>(QStringLiteral("video-toggle")), nullptr);
        }
        // Closed before the rig goes, so the viewer is not still open when the widgets under it
        // are destroyed.
        viewer->close();
        settle();
    }
}

// A tile's viewer starts from what the grid has read, as the chat's viewer
// starts from the chat's messages: it counts and pages through them though
// no chat holds them, and a round video is a video page that plays.
TEST(ChatInfoScreen, ATilesViewerPagesThroughTheGridsReadingAndPlaysARoundVideo) {
    struct Case {
        const char* name;
        QString tap;
        int length;
        QString counter;
        bool video;
    };
    // The viewer counts from the oldest: $e3 is first and $e1 last, though the grid has them the
    // other way round. Photos and videos page together without the round video, which makes two;
    // opened from the round video, the set holds all three and it is the second of them.
    const Case cases[] = {
        {"a photo", QStringLiteral("$e1"), 2, QStringLiteral("2 of 2"), false},
        {"a video", QStringLiteral("$e3"), 2, QStringLiteral("1 of 2"), true},
        {"a round video", QStringLiteral("$e2"), 3, QStringLiteral("2 of 3"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SharedPage page;
        page.items = {message(1, MessageKind::image), message(2, MessageKind::roundVideo),
                      message(3, MessageKind::video)};
        rig.service->mediaPages = {page};
        rig.open();
        // The grid has reached the start of the history, so a further request later on could only
        // come from the viewer.
        ASSERT_TRUE(rig.screen->sharedMedia()->mediaReading().done);
        SharedContent* content = rig.screen->sharedMedia()->content();
        const std::optional<QRectF> tile = content->rectOf(QStringLiteral("shared-media-") + c.tap);
        ASSERT_TRUE(tile);
        QTest::mouseClick(content, Qt::LeftButton, {}, tile->center().toPoint());
        settle();
        const auto viewers = rig.scope->findChildren<ImageViewerScreen*>();
        ASSERT_EQ(viewers.size(), 1);
        ImageViewerScreen* viewer = viewers.front();
        EXPECT_EQ(viewer->current(), c.tap);
        EXPECT_EQ(viewer->set().length(), c.length);
        EXPECT_EQ(viewer->findChild<QLabel*>(QStringLiteral("viewer-counter"))->text(), c.counter);
        EXPECT_EQ(viewer->lookOf(c.tap) == ImageViewerScreen::PageLook::video, c.video);
        EXPECT_EQ(rig.service->mediaAsked.size(), 1u) << "the grid read it all: the viewer reads nothing again";
        viewer->close();
        settle();
    }
}

// A Telegram channel's pinned stories, as the bridge's first page gives them.
class InfoPinnedStories final : public PinnedStoriesNotifier {
public:
    using PinnedStoriesNotifier::PinnedStoriesNotifier;

protected:
    // Answers any request with the same two stories, 4 and 6. The peer -77 is the author the test
    // below asks for.
    QCoro::Task<TelegramPinnedStories> ask(std::int64_t) override {
        TelegramPinnedStories page;
        page.count = 2;
        page.peer.peer = -77;
        for (std::int64_t id : {4, 6}) {
            TelegramStory s;
            s.id = id;
            page.peer.stories.push_back(s);
        }
        co_return page;
    }
};

// The shared-media section of a Telegram channel offers its pinned stories
// first, and a cell opens the viewer on them.
TEST(ChatInfoScreen, ATelegramChannelsPinnedStoriesAreItsFirstSharedTab) {
    // The override is made for this author alone, so the page has to work out the same key from
    // its chat, whose row carries the Telegram id -10077.
    const StoryAuthorKey author{-77, std::nullopt};
    // Shared with the opener's callback, which lives in the rig's scope and writes into it when a
    // cell is clicked.
    auto opened = std::make_shared<std::vector<StoryViewerOpen>>();
    // The overrides are put together before the rig exists, so the stories get a service of their
    // own. It is not the one the rig scripts.
    std::shared_ptr<InfoService> service = std::make_shared<InfoService>();
    Rig rig(1, {pinnedStoriesProvider(author).overrideWith([service, author](Ref&) {
                    auto list = std::make_shared<InfoPinnedStories>(std::shared_ptr<ChatService>(service), author);
                    // Asks for the first page as soon as the list is made; the tab has nothing to
                    // show until an answer is in.
                    list->askMore();
                    return list;
                }),
                storyViewerOpenerProvider.overrideWithValue(StoryViewerOpener(
                    [opened](QWidget*, StoryViewerOpen open) { opened->push_back(std::move(open)); }))});
    auto row = std::make_shared<ChatSummary>();
    row->id = kRoom;
    row->network = ChatNetwork::telegram;
    row->telegramChatId = QStringLiteral("-10077");
    // The marks of a Telegram channel are on the row, and the stories tab depends on them, so the
    // row is emitted before the page opens.
    row->isBroadcast = true;
    rig.service->rows->emit(ChatRows{row});
    ChatDetails details = groupChat();
    details.network = ChatNetwork::telegram;
    rig.service->details->emit(details);
    rig.open();
    settle();
    SharedMediaSection* section = rig.screen->sharedMedia();
    ASSERT_TRUE(section->stories());
    // Chosen without a click: the stories come first among the tabs and are open from the start.
    EXPECT_TRUE(section->storiesSelected());
    auto* chip = rig.find<QAbstractButton>(QStringLiteral("shared-tab-stories"));
    ASSERT_TRUE(chip);
    auto* grid = rig.find<ProfileStoriesGrid>(QStringLiteral("profile-stories-grid"));
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    // Story 6 is the newer of the two. The answer lists it second, but the viewer gets position 0
    // for it, because the list runs from the newest.
    const QRectF cell = grid->cellRects().at(QStringLiteral("profile-story-6"));
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center().toPoint());
    ASSERT_EQ(opened->size(), 1u);
    EXPECT_TRUE(opened->front().alone);
    EXPECT_EQ(opened->front().position, 0);  // newest first
    ASSERT_EQ(opened->front().peers.size(), 1u);
    EXPECT_EQ(opened->front().peers[0].peer, -77);
}

} // namespace
} // namespace tolm::chat_info_cases
