// "Stickers from Telegram" against a scripted chat service: the sets of
// every linked account loaded one account after another and merged, the
// order and look of the rows, sets already in the panel on and locked,
// emoji sets counted and not offered, the one-by-one import with a failure
// in the middle, the failed load, leaving the page while it works, and the
// entry row on the Telegram account page, shown only where the app has its
// own sticker packs.

#include "features/accounts/telegram_stickers_screen.h"

#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "features/accounts/telegram_screen.h"
#include "features/accounts/telegram_stickers_source.h"
#include "l10n/app_localizations.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "telegram_page_frame.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <variant>

namespace tolm::telegram_stickers_screen_test {

using namespace std::chrono_literals;
using test::Gate;

using test::settle;

// A set given by its name alone has no title and a count of 0. That equals what the page makes of
// a favourite or recent set that is not among the installed ones. The last field is false
// throughout these tests.
TelegramStickerSet set(const char* name, const char* title = "", std::int64_t count = 0, bool emoji = false) {
    return TelegramStickerSet{QString::fromUtf8(name), QString::fromUtf8(title), count, emoji, false};
}

// Turns plain literals into the lists of names that the fakes and the checks compare.
std::vector<QString> qs(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

using SetsAnswer = std::variant<TelegramStickerSets, ChatException>;

// The bridge's sticker sets of each account ("" the default one).
class FakeSets final : public NotBuiltNetworkLogin {
public:
    std::map<QString, SetsAnswer> answers;
    // Kept as optionals, so that an ask for the default account (nullopt) can be told from an ask
    // for a named one.
    std::vector<std::optional<QString>> asked;
    // While true, each call waits at its own gate until the test opens it.
    bool hold = false;
    std::deque<Gate> held;

    QCoro::Task<TelegramStickerSets> telegramStickerSets(std::optional<QString> account) override {
        // Recorded before the wait, so a call that is still held already counts as asked.
        asked.push_back(account);
        if (hold) {
            Gate gate;
            // The test opens the copy in the queue while the call waits on the local one; the two
            // have to act as the same gate.
            held.push_back(gate);
            co_await gate;
        }
        // Looked up only after the gate. An account without a scripted answer fails as if none
        // were linked, so a wrong id shows up as a failed load.
        auto it = answers.find(account.value_or(QString()));
        if (it == answers.end()) throw ChatException(ChatError::telegramNoAccount);
        // A scripted exception is thrown as a copy and stays in the map for the next ask.
        if (auto* e = std::get_if<ChatException>(&it->second)) throw *e;
        co_return std::get<TelegramStickerSets>(it->second);
    }
};

// Keeps the panel's shelf in memory. A save replaces the whole shelf, so the tests read the
// outcome straight from this member.
class FakeShelf final : public NotBuiltSticker {
public:
    StickerShelf shelf;
    QCoro::Task<StickerShelf> stickerShelf() override {
        StickerShelf now = shelf;  // co_return of a member would move it out
        co_return now;
    }
    QCoro::Task<void> saveStickerShelf(StickerShelf next) override {
        shelf = std::move(next);
        co_return;
    }
};

// The sticker server: imports a set by name; names in failing are refused;
// importing: how many asks a set stays importing.
class FakeCatalog final : public NotBuiltStickerCatalog {
public:
    std::vector<QString> adds;
    std::vector<QString> polls;
    std::set<QString> failing;
    std::map<QString, int> importing;
    bool hold = false;
    std::deque<Gate> held;

    QCoro::Task<StickerPackState> addStickerPack(QString name) override {
        // Names are noted on entry, which lets a test see which set is being added while the call
        // is still held.
        adds.push_back(name);
        if (hold) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        // Decided after the gate, so a set that is going to fail can be held like any other.
        if (failing.count(name)) throw ChatException(ChatError::network, QStringLiteral("test: refused"));
        co_return state(name);
    }
    QCoro::Task<StickerPackState> stickerPack(QString name) override {
        polls.push_back(name);
        co_return state(name);
    }

private:
    // Each ask uses up one importing answer. With importing set to 2, the add and the first poll
    // both report importing and the second poll reports ready. A name not in the map starts at 0
    // and is ready at once.
    StickerPackState state(const QString& name) {
        if (int& left = importing[name]; left > 0) {
            --left;
            return StickerPackImporting{name, 1, 2};
        }
        return StickerPackReady{StickerPack{name, name, {}, std::nullopt, 0}};
    }
};

// Joins the three fakes into one chat service. The service hands out pointers to its own members,
// so the fakes live exactly as long as it does.
class StickerService final : public NotBuiltChatService {
public:
    // The base is built before the fakes exist, so it is told only which groups are absent; the
    // pointers follow in the body.
    explicit StickerService(bool withCatalog) : NotBuiltChatService(absent(withCatalog)) {
        Answers answers;
        answers.networkLogins = &sets;
        answers.stickers = &shelf;
        // Has to agree with absent(): without a catalog the group is declared absent and gets no
        // pointer either.
        if (withCatalog) answers.stickerCatalogs = &catalog;
        answerWith(answers);
    }
    FakeSets sets;
    FakeShelf shelf;
    FakeCatalog catalog;

private:
    // Static because it runs before the base is built. The lists are static as well: an
    // initializer_list only refers to its elements, and those of a local one would be gone on
    // return.
    static std::initializer_list<ChatGroup> absent(bool withCatalog) {
        static const std::initializer_list<ChatGroup> none{};
        static const std::initializer_list<ChatGroup> catalog{ChatGroup::stickerCatalogs};
        return withCatalog ? none : catalog;
    }
};

// A connected account whose name is made from its id: "100" gives "Anna 100".
BridgeLogin login(const char* id) {
    BridgeLogin l;
    l.id = QString::fromUtf8(id);
    l.name = QStringLiteral("Anna ") + l.id;
    l.state = BridgeLoginState::connected;
    return l;
}

// Unlike a page that opens by itself, this one opens only on open(), so that a test can first
// script the sets, the panel and the catalog.
struct Rig : test::TelegramPageFrame {
    std::shared_ptr<StickerService> service;
    // Null again once the page was popped and deleted, which the tests for leaving rely on.
    QPointer<QWidget> screen;

    // failures is the number of bridge answers, counted from the first, that fail before the
    // status gets through.
    explicit Rig(std::vector<BridgeLogin> logins, bool withCatalog = true, int failures = 0)
        : Rig(std::make_shared<StickerService>(withCatalog), std::move(logins), failures) {}
    // The base takes a copy of the pointer before service takes it over; the base is always built
    // first.
    Rig(std::shared_ptr<StickerService> made, std::vector<BridgeLogin> logins, int failures)
        : TelegramPageFrame(made, std::move(logins), failures), service(std::move(made)) {}
    // Opens the sticker page itself.
    void open() {
        screen = new TelegramStickersScreen(telegramStickersUses(scope->container()), stack);
        stack->push(screen, QStringLiteral("telegram-stickers"));
        settle(6);
    }
    TelegramStickersScreen* page() const { return qobject_cast<TelegramStickersScreen*>(screen.data()); }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return screen ? screen->findChild<W*>(key) : nullptr;
    }
    // Null when the set is not offered. The name has to be spelled as the row has it: for one set
    // listed as "Cats" and "cats", the first account's spelling.
    SwitchRow* row(const char* name) const {
        return find<SwitchRow>(QStringLiteral("telegram-stickers-set-") + QString::fromUtf8(name));
    }
    // The set rows from top to bottom, by name.
    std::vector<QString> rows() const {
        // The order in which findChildren returns widgets is not their order on screen, so the
        // rows are sorted by height on the page. The page has to be open and laid out; a null
        // screen is not caught here.
        std::vector<std::pair<int, QString>> found;
        const QString prefix = QStringLiteral("telegram-stickers-set-");
        for (auto* r : screen->findChildren<SwitchRow*>())
            if (r->objectName().startsWith(prefix))
                found.emplace_back(r->mapTo(screen, QPoint(0, 0)).y(), r->objectName().mid(prefix.size()));
        std::sort(found.begin(), found.end());
        std::vector<QString> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    QAbstractButton* button() const { return find<QAbstractButton>(QStringLiteral("telegram-stickers-install")); }
    // A missing label and an empty one both read as empty text. Where the difference matters, the
    // tests look the widget up themselves.
    QString label(const char* key) const {
        auto* l = find<QLabel>(QString::fromUtf8(key));
        return l ? l->text() : QString();
    }
    QString note(const char* key) const {
        auto* n = find<SectionNote>(QString::fromUtf8(key));
        return n ? n->text() : QString();
    }
    // Takes the widget itself, so a lookup that found nothing fails here. The ASSERT ends this
    // helper, not the test.
    void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        settle(6);
    }
    void answer(const char* account, TelegramStickerSets sets) { service->sets.answers[QString::fromUtf8(account)] = sets; }
};

TEST(TelegramStickersScreenTest, OneAccountOffersFavouritesThenRecentsThenTheRest) {
    Rig rig({login("100")});
    // The sets a, b and e are installed, b is a favourite and c is a recent one. Favourites come
    // first, then recents, then the rest: b, c, a. The emoji set e is only counted.
    rig.answer("", {{set("a", "Cats", 3), set("b", "Dogs", 4), set("e", "Faces", 9, true)}, qs({"b"}), qs({"c"}), false});
    rig.open();
    // With a single login its id "100" is not sent.
    EXPECT_EQ(rig.service->sets.asked, (std::vector<std::optional<QString>>{std::nullopt}))
        << "one account: the bridge's default account";
    EXPECT_EQ(rig.rows(), qs({"b", "c", "a"}));
    auto& model = rig.page()->model();
    EXPECT_EQ(model.subtitle(AppLocalizations::of(rig.screen), set("b", "Dogs", 4)), QStringLiteral("4 stickers · favourite"));
    EXPECT_EQ(model.subtitle(AppLocalizations::of(rig.screen), model.choices()[1]), QString()) << "c: by its name, no count";
    EXPECT_EQ(model.subtitle(AppLocalizations::of(rig.screen), set("a", "Cats", 3)), QStringLiteral("3 stickers"));
    // The set c is known only from the recents, so it has nothing but its name.
    EXPECT_EQ(model.choices()[1], set("c"));
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_NE(rig.row(name), nullptr) << name;
        EXPECT_TRUE(rig.row(name)->value()) << name << " is ticked from the start";
    }
    EXPECT_EQ(rig.row("e"), nullptr) << "emoji sets are not offered";
    EXPECT_EQ(rig.note("telegram-stickers-emoji"), QStringLiteral("1 emoji set left out"));
    ASSERT_NE(rig.button(), nullptr);
    // Three sets and not four, as the emoji set is not among the choices.
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 3 sets"));
    EXPECT_TRUE(rig.button()->isEnabled());
    EXPECT_EQ(rig.find(QStringLiteral("telegram-stickers-none")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("telegram-stickers-done")), nullptr);
}

// Names are matched without regard to case, and the first account wins: "Fav" and "fav" become one
// favourite and "Cats" and "cats" one set, which leaves Fav, Cats, dogs.
TEST(TelegramStickersScreenTest, TwoAccountsAreAskedInTurnAndASetOfBothIsOfferedOnce) {
    Rig rig({login("100"), login("200")});
    rig.answer("100", {{set("Cats", "Mine", 2)}, qs({"Fav"}), {}, false});
    rig.answer("200", {{set("cats", "Theirs", 5), set("dogs")}, qs({"fav"}), {}, false});
    rig.service->sets.hold = true;
    rig.open();
    // The first call is still held, so a second entry here would mean that both accounts were
    // asked at once.
    ASSERT_EQ(rig.service->sets.asked.size(), 1u) << "one account after the other";
    // Opened but left in the queue. The second call's gate is therefore the one at the back.
    rig.service->sets.held.front().open();
    settle(6);
    EXPECT_EQ(rig.service->sets.asked,
              (std::vector<std::optional<QString>>{QStringLiteral("100"), QStringLiteral("200")}));
    rig.service->sets.held.back().open();
    settle(6);
    EXPECT_EQ(rig.rows(), qs({"Fav", "Cats", "dogs"}));
    EXPECT_EQ(rig.page()->model().choices()[1].title, QStringLiteral("Mine")) << "the first account's set";
}

TEST(TelegramStickersScreenTest, ASetAlreadyInThePanelIsOnAndLocked) {
    Rig rig({login("100")});
    // The panel's spelling differs from Telegram's on purpose: "CATS" has to be recognised as
    // "cats".
    rig.service->shelf.shelf.installed = qs({"CATS"});
    rig.answer("", {{set("cats", "Cats", 3), set("dogs", "Dogs", 2)}, {}, {}, false});
    rig.open();
    auto& model = rig.page()->model();
    EXPECT_EQ(model.subtitle(AppLocalizations::of(rig.screen), model.choices()[0]),
              QStringLiteral("3 stickers · already in the panel"));
    ASSERT_NE(rig.row("cats"), nullptr);
    EXPECT_TRUE(rig.row("cats")->value());
    rig.tap(rig.row("cats"));
    ASSERT_NE(rig.row("cats"), nullptr);
    EXPECT_TRUE(rig.row("cats")->value()) << "locked: a tap changes nothing";
    // The locked set is ticked but does not count, so two ticked rows give one set to add.
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 1 set")) << "only the set not yet in the panel";
    rig.tap(rig.row("dogs"));
    EXPECT_FALSE(rig.row("dogs")->value()) << "the other set can be unticked";
}

TEST(TelegramStickersScreenTest, UntickingEverySetLeavesTheButtonDisabledForNoSets) {
    Rig rig({login("100")});
    rig.answer("", {{set("a"), set("b")}, {}, {}, false});
    rig.open();
    rig.tap(rig.row("a"));
    rig.tap(rig.row("b"));
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 0 sets"));
    EXPECT_FALSE(rig.button()->isEnabled());
    // The count of 0 must also block the action itself, not just show in the text.
    rig.tap(rig.button());
    EXPECT_TRUE(rig.service->catalog.adds.empty());
    rig.tap(rig.row("b"));
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 1 set"));
    EXPECT_TRUE(rig.button()->isEnabled());
}

// The gates stop the run at each set, so the counter and the locks can be checked between steps. A
// failure in the middle must not end the run or count as added.
TEST(TelegramStickersScreenTest, ARunAddsOneSetAtATimeAndCountsAFailureInTheMiddle) {
    Rig rig({login("100")});
    rig.service->shelf.shelf.installed = qs({"old"});
    rig.answer("", {{set("a"), set("b"), set("c")}, {}, {}, false});
    rig.service->catalog.failing = {QStringLiteral("b")};
    rig.service->catalog.hold = true;
    rig.open();
    rig.tap(rig.button());
    EXPECT_EQ(rig.service->catalog.adds, qs({"a"})) << "one at a time";
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Adding 0 of 3…"));
    EXPECT_FALSE(rig.button()->isEnabled()) << "no second run meanwhile";
    // Every set of the run is locked from its start, including those whose turn has not come.
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(rig.page()->model().locked(QString::fromUtf8(name)));

    rig.service->catalog.held.front().open();
    // Taken out of the queue, so that front() is the gate of the following call each time.
    rig.service->catalog.held.pop_front();
    settle(6);
    EXPECT_EQ(rig.service->catalog.adds, qs({"a", "b"}));
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Adding 1 of 3…"));
    EXPECT_EQ(rig.page()->model().subtitle(AppLocalizations::of(rig.screen), set("a")),
              QStringLiteral("already in the panel"));

    // Lets the call for b go on to its refusal. The counter stays at 1, and the run moves on to c.
    rig.service->catalog.held.front().open();
    rig.service->catalog.held.pop_front();
    settle(6);
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Adding 1 of 3…")) << "a failure adds nothing";
    rig.service->catalog.held.front().open();
    rig.service->catalog.held.pop_front();
    settle(6);

    EXPECT_EQ(rig.label("telegram-stickers-done"), QStringLiteral("2 sets added · Could not add: 1"));
    auto* done = rig.find<QLabel>(QStringLiteral("telegram-stickers-done"));
    ASSERT_NE(done, nullptr);
    // One failure is enough to give the whole line the danger colour, although two sets were
    // added.
    EXPECT_EQ(done->palette().color(QPalette::WindowText), Theme::of(done).colors.danger);
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 1 set")) << "the failed set is offered again";
    EXPECT_TRUE(rig.button()->isEnabled());
    EXPECT_TRUE(rig.row("b")->value()) << "the failed set stays ticked";
    EXPECT_FALSE(rig.page()->model().locked(QStringLiteral("b")));
    EXPECT_TRUE(rig.page()->model().locked(QStringLiteral("c")));
    // Each add puts its set at the front: "old" becomes "a", "old" and then "c", "a", "old". The
    // refused b leaves no trace.
    EXPECT_EQ(rig.service->shelf.shelf.installed, qs({"c", "a", "old"})) << "each added pack first in the panel";
}

TEST(TelegramStickersScreenTest, ARunWithoutFailuresEndsInTheUsualColour) {
    Rig rig({login("100")});
    rig.answer("", {{set("a")}, {}, {}, false});
    rig.open();
    rig.tap(rig.button());
    EXPECT_EQ(rig.label("telegram-stickers-done"), QStringLiteral("1 set added"));
    auto* done = rig.find<QLabel>(QStringLiteral("telegram-stickers-done"));
    ASSERT_NE(done, nullptr);
    EXPECT_NE(done->palette().color(QPalette::WindowText), Theme::of(done).colors.danger);
    // The added set is now in the panel and no longer counts, so nothing is left to add.
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Add 0 sets"));
    EXPECT_FALSE(rig.button()->isEnabled());
}

TEST(TelegramStickersScreenTest, AFailedLoadShowsTheErrorLineAlone) {
    for (const ChatError kind : {ChatError::telegramNoAccount, ChatError::network, ChatError::telegramUnavailable}) {
        SCOPED_TRACE(int(kind));
        // A fresh rig for each kind, so that no page or answer carries over from the one before.
        Rig rig({login("100")});
        rig.service->sets.answers[QString()] = ChatException(kind);
        rig.open();
        // Compared with the shared error text, so the check follows the wording used elsewhere in
        // the app.
        EXPECT_EQ(rig.label("telegram-stickers-error"), chatErrorText(AppLocalizations::of(rig.screen), kind));
        EXPECT_EQ(rig.button(), nullptr);
        EXPECT_TRUE(rig.rows().empty());
        // The line keeps its side padding once shown (polishing must not drop it).
        auto* error = rig.screen->findChild<QLabel*>(QStringLiteral("telegram-stickers-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_GT(error->contentsRect().left(), 0);
    }
}

TEST(TelegramStickersScreenTest, WhatIsOfferedWhenTheAnswerIsThin) {
    // One answer of the bridge and what the page makes of it. An empty emojiNote means that the
    // note is missing or blank.
    struct Case {
        const char* what;
        TelegramStickerSets sets;
        std::vector<QString> rows;
        QString emojiNote;
    };
    const std::vector<Case> cases = {
        {"no installed sets, two favourites: both by name", {{}, qs({"x", "y"}), {}, false}, qs({"x", "y"}), {}},
        {"nothing at all", {}, {}, {}},
        {"only emoji sets", {{set("e1", "", 0, true), set("e2", "", 0, true)}, {}, {}, false}, {},
         QStringLiteral("2 emoji sets left out")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig({login("100")});
        rig.answer("", c.sets);
        rig.open();
        EXPECT_EQ(rig.rows(), c.rows);
        EXPECT_EQ(rig.note("telegram-stickers-emoji"), c.emojiNote);
        // Only offered sets count: an account with nothing but emoji sets gets the same note as an
        // empty one, next to the count of what was left out, and there is no button.
        if (c.rows.empty()) {
            EXPECT_EQ(rig.note("telegram-stickers-none"), QStringLiteral("Your Telegram has no sticker sets."));
            EXPECT_EQ(rig.button(), nullptr);
        } else {
            EXPECT_EQ(rig.find(QStringLiteral("telegram-stickers-none")), nullptr);
        }
    }
}

TEST(TelegramStickersScreenTest, WhileLoadingASpinnerShows) {
    Rig rig({login("100")});
    rig.answer("", {{set("a")}, {}, {}, false});
    rig.service->sets.hold = true;
    rig.open();
    // The body is asked of the model, since an empty list of rows alone would also fit a failed
    // load.
    EXPECT_EQ(rig.page()->model().body(), TelegramStickersModel::Body::loading);
    EXPECT_TRUE(rig.rows().empty());
    rig.service->sets.held.front().open();
    settle(6);
    EXPECT_EQ(rig.rows(), qs({"a"}));
}

// The page can go while a call is on its way. That call still returns, to a page that no longer
// exists, and must not lead to another one. The load and the run are tried in turn.
TEST(TelegramStickersScreenTest, LeavingDuringALoadOrARunStopsAfterTheCallInFlight) {
    {
        Rig rig({login("100"), login("200")});
        rig.answer("100", {{set("a")}, {}, {}, false});
        rig.answer("200", {{set("b")}, {}, {}, false});
        rig.service->sets.hold = true;
        rig.open();
        PageStack::popPageOf(rig.screen);
        settle(6);
        // The page has to be really gone before the gate opens; otherwise the rest would not test
        // a late answer.
        EXPECT_TRUE(rig.screen.isNull());
        rig.service->sets.held.front().open();
        settle(6);
        EXPECT_EQ(rig.service->sets.asked.size(), 1u) << "the second account is not asked";
    }
    {
        Rig rig({login("100")});
        rig.answer("", {{set("a"), set("b")}, {}, {}, false});
        rig.service->catalog.hold = true;
        rig.open();
        // The run is held at a, with b still to come, when the page is popped.
        rig.tap(rig.button());
        PageStack::popPageOf(rig.screen);
        settle(6);
        EXPECT_TRUE(rig.screen.isNull());
        rig.service->catalog.held.front().open();
        settle(6);
        EXPECT_EQ(rig.service->catalog.adds, qs({"a"})) << "the next set is not added";
    }
}

TEST(TelegramStickersScreenTest, WithoutAStatusYetTheBridgeIsAskedFirst) {
    // The frame asks the bridge once while it is built, and the single failure is spent on that
    // ask.
    Rig rig({login("100"), login("200")}, true, 1);
    rig.answer("100", {{set("a")}, {}, {}, false});
    rig.answer("200", {{set("b")}, {}, {}, false});
    ASSERT_FALSE(rig.controller->view().status.has_value()) << "the first answer failed";
    rig.open();
    // Opening the page made the bridge answer again. Without the logins from that answer the page
    // could not have asked for both accounts by id.
    EXPECT_EQ(rig.service->sets.asked.size(), 2u) << "the logins came with the refresh";
    EXPECT_EQ(rig.rows(), qs({"a", "b"}));
}

// ---- the entry on the Telegram account page

TEST(TelegramStickersEntryTest, TheAccountPageOffersTheImportOnlyWithTheAppsOwnStickerPacks) {
    // The same account with and without the sticker catalog, so the row can depend on nothing
    // else.
    for (const bool withCatalog : {true, false}) {
        SCOPED_TRACE(withCatalog);
        Rig rig({login("100")}, withCatalog);
        rig.answer("", {{set("a")}, {}, {}, false});
        auto* account = new TelegramScreen(telegramScreenUsesOf(rig.scope->container()), rig.stack);
        rig.stack->push(account, QStringLiteral("account"));
        settle(6);
        auto* row = account->findChild<SettingsRow*>(QStringLiteral("telegram-stickers"));
        if (!withCatalog) {
            EXPECT_EQ(row, nullptr);
            // There is no row to click in this case.
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->title(), QStringLiteral("Stickers from Telegram"));
        QTest::mouseClick(row, Qt::LeftButton);
        settle(6);
        auto* page = qobject_cast<TelegramStickersScreen*>(rig.stack->top());
        ASSERT_NE(page, nullptr) << "the sticker page is pushed";
        // The answer scripted for the default account arrived, so the page opened from the row
        // loads like one opened directly.
        EXPECT_EQ(page->findChild<SwitchRow*>(QStringLiteral("telegram-stickers-set-a"))->value(), true);
    }
}

// ---- the sticker panel through the chat service

TEST(ServiceStickerSourceTest, AnImportIsAskedAboutEveryPollUntilReadyThenGoesFirst) {
    // No page is involved here: the source is driven directly, with a fake clock for its waits.
    auto service = std::make_shared<StickerService>(true);
    auto clock = std::make_shared<test::FakeClock>();
    service->shelf.shelf.installed = qs({"x", "CATS", "y"});
    // The add uses the first importing answer and the first poll the second, so the second poll
    // finds the set ready.
    service->catalog.importing[QStringLiteral("cats")] = 2;
    ServiceStickerSource source(groupRef<StickerOps>(service, &ChatService::stickers),
                                groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    EXPECT_EQ(test::run(source.packNames()), qs({"x", "CATS", "y"}));
    bool ended = false;
    // The source and the flag are parameters and not captures: the lambda object is gone after
    // this statement, while a coroutine's parameters live on in its frame. Both are references, so
    // they have to outlive the task.
    auto task = [](ServiceStickerSource& s, bool& end) -> QCoro::Task<void> {
        co_await s.add(QStringLiteral("cats"));
        end = true;
    }(source, ended);
    settle(6);
    EXPECT_EQ(service->catalog.adds, qs({"cats"}));
    EXPECT_TRUE(service->catalog.polls.empty()) << "the first ask waits 1.5 s";
    // One millisecond short of the poll interval, so the next step of 1 ms pins it at exactly 1500
    // ms.
    clock->advance(1499ms);
    settle(6);
    EXPECT_TRUE(service->catalog.polls.empty());
    clock->advance(1ms);
    settle(6);
    EXPECT_EQ(service->catalog.polls.size(), 1u);
    clock->advance(1500ms);
    settle(6);
    EXPECT_EQ(service->catalog.polls.size(), 2u);
    EXPECT_TRUE(ended);
    // The old "CATS" is the same set in another spelling, so it is replaced and not doubled; x and
    // y keep their order.
    EXPECT_EQ(service->shelf.shelf.installed, qs({"cats", "x", "y"})) << "first, the old entry of its name gone";
    // The task has ended by now, so this returns at once; it would throw on an error that the
    // import ended with.
    QCoro::waitFor(std::move(task));
}

TEST(ServiceStickerSourceTest, AnImportThatNeverEndsFailsAfterTheLastPoll) {
    auto service = std::make_shared<StickerService>(true);
    auto clock = std::make_shared<test::FakeClock>();
    // More importing answers than the source has polls, so it has to give up before the set is
    // ready.
    service->catalog.importing[QStringLiteral("slow")] = 1000;
    ServiceStickerSource source(groupRef<StickerOps>(service, &ChatService::stickers),
                                groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock);
    // Stays empty as long as the import is neither refused nor given up, which tells a hanging
    // import from a failed one.
    std::optional<ChatError> failed;
    auto task = [](ServiceStickerSource& s, std::optional<ChatError>& out) -> QCoro::Task<void> {
        try {
            co_await s.add(QStringLiteral("slow"));
        } catch (const ChatException& e) {
            out = e.error();
        }
    }(source, failed);
    for (int i = 0; i < ServiceStickerSource::kMaxPolls; ++i) {
        // Lets the import reach its next wait before the clock moves. Without it, time would pass
        // with no timer set and a poll would be missed.
        settle(6);
        clock->advance(ServiceStickerSource::kPoll);
    }
    // The last advance only fires the timer; the last poll and the failure after it run here.
    settle(6);
    EXPECT_EQ(service->catalog.polls.size(), std::size_t(ServiceStickerSource::kMaxPolls));
    ASSERT_TRUE(failed.has_value());
    // Giving up is reported as a network error, the same kind a refused add has in these tests.
    EXPECT_EQ(*failed, ChatError::network);
    EXPECT_TRUE(service->shelf.shelf.installed.empty()) << "nothing put in the panel";
    QCoro::waitFor(std::move(task));
}

} // namespace tolm::telegram_stickers_screen_test
