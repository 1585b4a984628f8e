/*
 * Runs the update card as real widgets against a controller whose downloader, link opener and file
 * opener are fakes that record their calls. CardRig joins these through provider overrides. Data
 * takes two ways: a mouse click runs from the card to the fakes, while a test that needs a certain
 * stage emits it straight into the controller's state or ready source and reads the texts back.
 * The row tests at the end go through UpdateRowCards, which ties cards to chat messages and tells
 * them the newest offer.
 */
#include "features/updates/update_card.h"

#include "features/media/media_slots.h"
#include "features/updates/update_controller.h"
#include "features/updates/update_download.h"
#include "features/updates/update_installer.h"
#include "features/chat/bubble_list_view.h"
#include "widgets/link_opener.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "support/run_task.h"
#include "support/settle.h"

#include <gtest/gtest.h>

namespace tolm::update_card_test {

using test::settle;

// Records what would be downloaded; never ends by itself.
class HeldDownloader final : public UpdateDownloader {
public:
    // Notes the url and the cancel handle, then ends the attempt with UpdateCancelled, so no file
    // is made and the controller returns to idle. The unreachable co_return is needed: it makes
    // the function a coroutine, so the exception travels inside the task to whoever awaits it
    // instead of leaving the call itself.
    QCoro::Task<DownloadedUpdate> download(QString url, std::shared_ptr<UpdateCancel> cancel, std::int64_t,
                                           std::function<void(std::int64_t)>) override {
        urls.push_back(url);
        cancels.push_back(cancel);
        throw UpdateCancelled();
        co_return DownloadedUpdate{};
    }
    QCoro::Task<void> discard(QString) override { co_return; }
    std::vector<QString> urls;
    std::vector<std::shared_ptr<UpdateCancel>> cancels;
};

class Links final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return true;
    }
    std::vector<QUrl> opened;
};

// Keeps opened files and shown folders in separate lists, so a test can tell which of the two
// buttons acted. openWith records nothing.
class Files final : public FileOpener {
public:
    QCoro::Task<bool> open(QString path, std::optional<QString>) override {
        opened.push_back(path);
        co_return true;
    }
    QCoro::Task<bool> openWith(QString) override { co_return true; }
    QCoro::Task<bool> showInFolder(QString path) override {
        shown.push_back(path);
        co_return true;
    }
    std::vector<QString> opened, shown;
};

// The url of the Mac file holds the version, so the recorded download tells which announcement was
// acted on. Its 52428800 bytes are 50 times 1024 times 1024, shown as 50.0 MB. The digest ends in
// the last digit of the build: 120 and 125 get different ids, 110 and 130 the same one.
UpdateAnnouncement offer(std::int64_t build, const char* version, bool mac = true, bool windows = false) {
    UpdateAnnouncement a;
    a.version = QString::fromUtf8(version);
    a.build = build;
    a.url = QStringLiteral("https://chat.example/a.apk");
    a.sha256 = QString(63, u'a') + QString::number(build % 10);
    a.size = 1000;
    if (mac) a.macos = UpdateFile{QStringLiteral("https://chat.example/") + a.version + QStringLiteral(".dmg"), QString(64, u'b'), 52428800};
    if (windows) a.windows = UpdateFile{QStringLiteral("https://chat.example/w.exe"), QString(64, u'c'), 9};
    return a;
}

// Member order matters: the controller is built from the downloader, and the scope takes the
// controller and both openers as overrides. The scope is declared after them, so it is torn down
// before them.
struct CardRig {
    std::shared_ptr<HeldDownloader> downloader = std::make_shared<HeldDownloader>();
    // The platform is set to macOS here, so the expected texts and files do not depend on the
    // system running the tests.
    std::shared_ptr<UpdateController> controller =
        std::make_shared<UpdateController>(std::make_shared<DesktopUpdateInstaller>(), downloader, UpdatePlatform::macos);
    std::shared_ptr<Links> links = std::make_shared<Links>();
    std::shared_ptr<Files> files = std::make_shared<Files>();
    ProviderScope scope{{updateControllerProvider.overrideWithValue(controller),
                         linkOpenerProvider.overrideWithValue(std::shared_ptr<LinkOpener>(links)),
                         fileOpenerProvider.overrideWithValue(std::shared_ptr<FileOpener>(files))}};
    UpdateCard* card = nullptr;
    // Without a newest offer the card acts on its own announcement, and newest() returns that one.
    explicit CardRig(UpdateAnnouncement own, std::optional<UpdateAnnouncement> newest = std::nullopt) {
        card = new UpdateCard(updateCardUses(scope.container()), std::move(own));
        card->setNewest(std::move(newest));
        scope.setChild(card);
        scope.resize(320, 500);
        scope.show();
        settle();
    }
    template <class W = QWidget>
    W* find(const char* key) {
        // Pending work is done first, so a state emitted just before is already shown. The lookup
        // goes by object name and gives null when the card has no such part.
        settle();
        return card->findChild<W*>(QString::fromLatin1(key));
    }
    QString text(const char* key) {
        auto* l = find<QLabel>(key);
        // A missing label gives a marker text, so the comparison fails with a readable message
        // instead of a null pointer crash.
        return l ? l->text() : QStringLiteral("<none>");
    }
    UpdateButton* button() { return find<UpdateButton>("update-button"); }
};

TEST(UpdateCardTest, TheHeaderAndTheButtonOfTheNewestRelease) {
    CardRig rig(offer(120, "2.2.0"));
    EXPECT_EQ(rig.text("update-title"), QStringLiteral("Tolm by Vantor 2.2.0 is here"));
    EXPECT_EQ(rig.text("update-build"), QStringLiteral("build 120, 50.0 MB"));
    ASSERT_NE(rig.button(), nullptr);
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Update"));
    EXPECT_TRUE(rig.button()->isEnabled());
    EXPECT_NE(rig.find("update-site-link"), nullptr);
    EXPECT_EQ(rig.text("update-installed-version"), QStringLiteral("You have: 2.1.64, build 112"));
}

TEST(UpdateCardTest, AnOldAnnouncementOffersTheNewestAndInstallsIt) {
    CardRig rig(offer(110, "2.1.70"), offer(130, "2.3.0"));
    EXPECT_EQ(rig.text("update-title"), QStringLiteral("Tolm by Vantor 2.1.70 is here")) << "its own header";
    ASSERT_NE(rig.button(), nullptr);
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Update to 2.3.0"));
    // The click passes through the controller to the downloader, which must receive the url of
    // 2.3.0 and not that of the card's own 2.1.70.
    QTest::mouseClick(rig.button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.downloader->urls, std::vector<QString>{QStringLiteral("https://chat.example/2.3.0.dmg")});
}

TEST(UpdateCardTest, TheRunningBuildShowsInstalled) {
    // Build 112 is the running one; the version 9.9 looks newer but does not count.
    CardRig rig(offer(112, "9.9"));
    ASSERT_NE(rig.button(), nullptr);
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Installed"));
    EXPECT_TRUE(rig.button()->showsCheck());
    EXPECT_FALSE(rig.button()->isEnabled());
    EXPECT_EQ(rig.find("update-site-link"), nullptr) << "no link without a newer build";
}

TEST(UpdateCardTest, ProgressTextsFollowTheController) {
    CardRig rig(offer(120, "2.2.0"));
    // Progress belongs to a card when its id equals the sha256 of the announcement the card acts
    // on. That is the announcement's own digest, not the one of the Mac file.
    const QString id = rig.card->newest().sha256;
    struct Case {
        UpdateStage stage;
        std::int64_t received, total;
        QString text;
        double fraction;
    };
    // A total of 0 gives 0% instead of a division by zero. 999 of 1000 is 99.9% and shows as 99%,
    // so the text is rounded down; 2000 of 1000 is held at 1. Checking and installing show no
    // percentage but keep a full bar.
    const Case cases[] = {
        {UpdateStage::downloading, 0, 0, QStringLiteral("Downloading… 0%"), 0},
        {UpdateStage::downloading, 999, 1000, QStringLiteral("Downloading… 99%"), 0.999},
        {UpdateStage::downloading, 2000, 1000, QStringLiteral("Downloading… 100%"), 1},
        {UpdateStage::checking, 1000, 1000, QStringLiteral("Checking…"), 1},
        {UpdateStage::installing, 1000, 1000, QStringLiteral("Installing…"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        rig.controller->state().emit(UpdateProgress{id, c.stage, c.received, c.total, std::nullopt});
        ASSERT_NE(rig.button(), nullptr);
        EXPECT_EQ(rig.button()->text(), c.text);
        EXPECT_EQ(rig.button()->look(), UpdateButton::Look::progress);
        EXPECT_NEAR(rig.button()->fraction(), c.fraction, 1e-9);
        EXPECT_EQ(rig.find("update-cancel") != nullptr, c.stage == UpdateStage::downloading);
    }
    // Another announcement's update: this card's button waits.
    rig.controller->state().emit(UpdateProgress{QStringLiteral("other"), UpdateStage::downloading, 1, 2, std::nullopt});
    // One controller runs one update at a time, so while another id is busy this button keeps its
    // text but takes no click.
    EXPECT_EQ(rig.button()->text(), QStringLiteral("Update"));
    EXPECT_FALSE(rig.button()->isEnabled());
    rig.controller->state().emit(UpdateProgress{QStringLiteral("other"), UpdateStage::failed, 0, 2, UpdateFailure::download});
    EXPECT_TRUE(rig.button()->isEnabled()) << "enabled again after that update failed";
}

TEST(UpdateCardTest, AFailureOffersRetryAndTheWebsite) {
    CardRig rig(offer(120, "2.2.0"));
    const QString id = rig.card->newest().sha256;
    rig.controller->state().emit(UpdateProgress{id, UpdateStage::failed, 0, 1000, UpdateFailure::checksum});
    EXPECT_EQ(rig.text("update-failure"), updateFailureText(UpdateFailure::checksum, false));
    EXPECT_TRUE(rig.text("update-failure").contains(QStringLiteral("deleted"))) << "the user learns the file is gone";
    QTest::mouseClick(rig.find<UpdateButton>("update-website"), Qt::LeftButton);
    ASSERT_EQ(rig.links->opened.size(), 1u);
    EXPECT_EQ(rig.links->opened[0].scheme(), QStringLiteral("https"));
    QTest::mouseClick(rig.find<UpdateButton>("update-retry"), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.downloader->urls.size(), 1u) << "retry starts a new attempt";
}

TEST(UpdateCardTest, AKeptPackageIsOpenedOrShownInItsFolder) {
    CardRig rig(offer(120, "2.2.0"));
    const QString id = rig.card->newest().sha256;
    rig.controller->ready().emit(ReadyUpdate{id, QStringLiteral("/tmp/u/tolm.dmg")});
    ASSERT_NE(rig.find<UpdateButton>("update-open-package"), nullptr);
    EXPECT_EQ(rig.button(), nullptr);
    QTest::mouseClick(rig.find<UpdateButton>("update-open-package"), Qt::LeftButton);
    settle();
    QTest::mouseClick(rig.find<UpdateButton>("update-open-folder"), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.files->opened, std::vector<QString>{QStringLiteral("/tmp/u/tolm.dmg")});
    EXPECT_EQ(rig.files->shown, std::vector<QString>{QStringLiteral("/tmp/u/tolm.dmg")});
    // The new package has another id, so it no longer matches this card, and the buttons for the
    // earlier package go away.
    rig.controller->ready().emit(ReadyUpdate{QStringLiteral("another"), QStringLiteral("/tmp/x.dmg")});
    EXPECT_EQ(rig.find("update-open-package"), nullptr) << "another announcement's package";
}

TEST(UpdateCardTest, ABuildForAnotherPlatformSaysWhereItBelongs) {
    CardRig forWindows(offer(120, "2.2.0", false, true));
    EXPECT_EQ(forWindows.text("update-not-for"), QStringLiteral("This build is not for Mac"));
    EXPECT_EQ(forWindows.button(), nullptr);
    EXPECT_EQ(forWindows.text("update-build"), QStringLiteral("build 120")) << "no size without a file";
    CardRig phones(offer(120, "2.2.0", false, false));
    EXPECT_EQ(phones.text("update-not-for"), QStringLiteral("This build is for phones only"));
}

// The card as this build makes it: the controller of the registry takes the
// system the build runs on, Linux, for which announcements carry no file. The
// card says where the build belongs, and nothing is downloaded, not even when
// the controller is asked.
TEST(UpdateCardTest, ThisDesktopTakesNoOtherSystemsFile) {
    struct Case {
        const char* what;
        bool mac, windows;
        const char* english;
        const char* russian;
    };
    // One desktop file is enough for the Linux wording, whichever it is; the phone wording needs
    // both to be absent.
    const Case cases[] = {
        {"a Mac file", true, false, "This build is not for Linux", "Эта сборка — не для Linux"},
        {"a Windows file", false, true, "This build is not for Linux", "Эта сборка — не для Linux"},
        {"both desktop files", true, true, "This build is not for Linux", "Эта сборка — не для Linux"},
        {"the phone's file only", false, false, "This build is for phones only", "Эта сборка — только для телефона"},
    };
    for (const Case& c : cases) {
        for (bool russian : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (russian ? ", ru" : ", en"));
            // Only the downloader and the installer are replaced; the controller provider stays as
            // it is, since the platform it picks is what this test is about.
            auto downloader = std::make_shared<HeldDownloader>();
            ProviderScope scope{
                {updateDownloaderProvider.overrideWithValue(std::shared_ptr<UpdateDownloader>(downloader)),
                 updateInstallerProvider.overrideWithValue(std::shared_ptr<UpdateInstaller>(std::make_shared<DesktopUpdateInstaller>()))}};
            scope.setLocale(QLocale(russian ? QLocale::Russian : QLocale::English));
            auto* card = new UpdateCard(updateCardUses(scope.container()), offer(120, "2.2.0", c.mac, c.windows), &scope);
            scope.setChild(card);
            scope.resize(320, 500);
            scope.show();
            settle();
            auto* where = card->findChild<QLabel*>(QStringLiteral("update-not-for"));
            ASSERT_NE(where, nullptr);
            EXPECT_EQ(where->text(), QString::fromUtf8(russian ? c.russian : c.english));
            EXPECT_EQ(card->findChild<UpdateButton*>(QStringLiteral("update-button")), nullptr);
            const auto controller = scope.container().read(updateControllerProvider);
            // There is no button to click, so install is called directly; the controller must
            // refuse by itself and not count on the card hiding the button.
            test::run(controller->install(card->announcement()));
            EXPECT_TRUE(downloader->urls.empty());
            EXPECT_FALSE(controller->current()) << "no update under way";
        }
    }
}

TEST(UpdateCardTest, MarkedTextBoldsBetweenDoubleAsterisks) {
    // A closed pair of double asterisks becomes a span; a lone one stays as typed. Angle brackets
    // are escaped, so markup in the incoming text is shown as characters, even around a bold part.
    EXPECT_EQ(markedText(QStringLiteral("**Fast** start")), QStringLiteral("<span style=\"font-weight:500\">Fast</span> start"));
    EXPECT_EQ(markedText(QStringLiteral("a * b ** c")), QStringLiteral("a * b ** c"));
    EXPECT_EQ(markedText(QStringLiteral("<b>**x**</b>")),
              QStringLiteral("&lt;b&gt;<span style=\"font-weight:500\">x</span>&lt;/b&gt;"));
}

// Text is set even when an offer is attached, so the row test can prove that the card takes the
// text's place.
ChatMessagePtr botMessage(const char* id, std::optional<UpdateAnnouncement> update) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QString::fromLatin1(id);
    m->senderId = QStringLiteral("@vantor=bot:example");
    m->senderName = QStringLiteral("Tolm by Vantor");
    m->text = QStringLiteral("A new release");
    m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    m->update = std::move(update);
    return m;
}

TEST(UpdateRowCardsTest, EachOfferStandsInItsOwnBubbleAndActsOnTheNewest) {
    CardRig rig(offer(120, "2.2.0"));
    auto cards = std::make_shared<UpdateRowCards>(updateCardUses(rig.scope.container()));
    const MessageList messages{botMessage("$plain", std::nullopt), botMessage("$old", offer(110, "2.1.70")),
                               botMessage("$new", offer(125, "2.2.5"))};
    // The newest offer is worked out over the whole list: 125 is above 110, so the card for build
    // 110 acts on 2.2.5 as well.
    cards->setMessages(messages);
    ThemeScope theme(Theme::light(true));
    theme.resize(700, 900);
    auto* list = new bubble::BubbleListView(&theme);
    list->resize(700, 900);
    list->setWindowSize(QSizeF(1200, 900));
    list->setRowCards(cards);
    for (const ChatMessagePtr& m : messages) list->addMessage({*m}, bubble::RunFlags{});
    // The list reads the registry through its scope's container only for the cards.
    theme.setAttribute(Qt::WA_DontShowOnScreen);
    // Shown, but off the screen through the attribute above, so isVisible holds for the cards
    // while no window pops up.
    theme.show();
    list->contentHeight();
    settle();

    EXPECT_EQ(list->rowCard(0), nullptr) << "a plain message shows its text";
    auto* old = qobject_cast<UpdateCard*>(list->rowCard(1));
    auto* latest = qobject_cast<UpdateCard*>(list->rowCard(2));
    ASSERT_NE(old, nullptr);
    ASSERT_NE(latest, nullptr);
    EXPECT_TRUE(old->embedded());
    EXPECT_TRUE(old->isVisible());
    EXPECT_EQ(old->announcement().version, QStringLiteral("2.1.70")) << "each bubble its own announcement";
    EXPECT_EQ(old->newest().version, QStringLiteral("2.2.5")) << "and the chat's newest to act on";
    // The card stands inside its row's bubble, in place of the text.
    const bubble::MessageRow* row = list->messageRowAt(1);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->layout().has(QStringLiteral("text")));
    const QRectF inRow = row->layout().rect(QStringLiteral("update-card"));
    ASSERT_FALSE(inRow.isNull());
    EXPECT_LE(inRow.width(), kMessageRowMetrics.liveCardMaxWidth);
    // The layout works in fractions and widgets in whole pixels, hence the floor here and the
    // tolerance of 1 in the height below.
    EXPECT_EQ(old->geometry().left(), int(std::floor(inRow.left())));
    EXPECT_GE(inRow.height(), old->heightForWidth(old->width()) - 1) << "the bubble holds the whole card";
    const QRectF bubbleRect = row->layout().rect(QStringLiteral("bubble"));
    if (!bubbleRect.isNull()) {
        EXPECT_TRUE(bubbleRect.contains(inRow)) << "inside the bubble";
    }

    // Messages no longer loaded lose their cards.
    const QPointer<UpdateCard> gone(old);
    cards->setMessages(MessageList{messages[0]});
    // Cards are removed by deferred deletion, which waits for the event loop; sending those events
    // now lets the QPointer turn null within the test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST(UpdateRowCardsTest, AListWithItsChangesKeepsTheCardsUntilAnOfferComesOrGoes) {
    CardRig rig(offer(120, "2.2.0"));
    auto cards = std::make_shared<UpdateRowCards>(updateCardUses(rig.scope.container()));
    ThemeScope parent(Theme::light(true));
    MessageList messages{botMessage("$plain", std::nullopt), botMessage("$old", offer(110, "2.1.70"))};
    cards->setMessages(messages, RowChanges::everything(messages.size()));
    // cardFor makes the card under the given parent; card(), used below, looks it up by message
    // id. The QPointer turns null when the card is deleted, without keeping it alive.
    const QPointer<UpdateCard> old(qobject_cast<UpdateCard*>(cards->cardFor(*messages[1], &parent)));
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->newest().version, QStringLiteral("2.1.70"));

    RowChanges front;
    // Index 0 is the place in the list after the insertion. The same changes object serves again
    // below, since the next message is also pushed to the front.
    front.inserted = {0};
    messages.push_front(botMessage("$plain2", std::nullopt));
    cards->setMessages(messages, front);
    EXPECT_EQ(cards->card(QStringLiteral("$old")), old.data()) << "a plain message leaves the cards as they are";
    EXPECT_EQ(old->newest().version, QStringLiteral("2.1.70"));

    messages.push_front(botMessage("$new", offer(125, "2.2.5")));
    cards->setMessages(messages, front);
    EXPECT_EQ(old->newest().version, QStringLiteral("2.2.5")) << "a newer offer is the one to act on";

    RowChanges went;
    // Index 3 counts in the list before the removal: after two pushes it reads $new, $plain2,
    // $plain, $old.
    went.removed = {3};
    messages.erase(messages.begin() + 3);  // "$old"
    cards->setMessages(messages, went);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the offer's message went, and its card with it";
}

} // namespace tolm::update_card_test
