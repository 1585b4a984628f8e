// A link from a story: which open at once, which ask first, which open in
// the app or not at all, and that the story is held all the way.

#include "features/stories/story_link.h"

#include "widgets/dialogs.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"

#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Notes the link even when works is false, so a failed attempt still counts as an attempt.
class NotedOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return works;
    }
    std::vector<QUrl> opened;
    bool works = true;
};

// Runs one link through openStoryLink on a page that Qt treats as shown although nothing appears
// on screen. The holds list keeps reason and state in order, so a test can see that a hold was
// both taken and released.
struct LinkRig {
    std::shared_ptr<NotedOpener> opener = std::make_shared<NotedOpener>();
    std::vector<std::pair<QString, bool>> holds;
    std::vector<QUrl> inApp;
    bool takeInApp = false;
    bool ended = false;
    std::optional<QCoro::Task<void>> running;
    QWidget page;
    LinkRig() {
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(400, 700);
        page.show();
    }
    void open(const QString& url, const QString& words, bool asked) {
        StoryLinkUses uses;
        uses.opener = opener;
        uses.openInApp = [this](QWidget*, QUrl link, std::optional<QString>) -> QCoro::Task<bool> {
            inApp.push_back(link);
            co_return takeInApp;
        };
        // The lambda captures nothing and takes its values as parameters, because the lambda
        // object is gone after this statement while the coroutine may still wait on a question;
        // parameters are copied into the coroutine and live as long as it does.
        running.emplace([](LinkRig* rig, StoryLinkUses u, QString link, QString text, bool a) -> QCoro::Task<void> {
            auto t = openStoryLink(&rig->page, u, QUrl(link), text, a, QStringLiteral("login-1"),
                                   [rig](const QString& r, bool on) { rig->holds.emplace_back(r, on); });
            co_await std::move(t);
            // Reached once openStoryLink has returned, so ended stays false while a question is
            // open.
            rig->ended = true;
        }(this, uses, url, words, asked));
        runUntilIdle();
    }
    // Null when no question is open; otherwise the button that confirms it.
    QPushButton* question() { return page.findChild<QPushButton*>(QStringLiteral("open-link")); }
};

// Words that match the address without its scheme count as showing it, while "our trails" hides it
// and leads to a question. An area already tapped twice skips the question for https, but a
// javascript link asks even then.
TEST(StoryLink, AsksUnlessTheTextIsItsAddressOrAnAreaWasTappedTwice) {
    const struct {
        const char* name;
        QString url;
        QString words;
        bool asked;
        bool question;
    } cases[] = {
        {"text shows the address", QStringLiteral("https://example.org/a"), QStringLiteral("example.org/a"), false, false},
        {"other words", QStringLiteral("https://example.org/a"), QStringLiteral("our trails"), false, true},
        {"an area", QStringLiteral("https://example.org/a"), QString(), true, false},
        {"an odd scheme from an area", QStringLiteral("javascript:alert(1)"), QString(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig;
        rig.open(c.url, c.words, c.asked);
        // An assertion that stops the case, so the click below never gets a null button.
        ASSERT_EQ(rig.question() != nullptr, c.question);
        if (c.question) {
            EXPECT_TRUE(rig.opener->opened.empty());
            QTest::mouseClick(rig.question(), Qt::LeftButton);
            runUntilIdle();
        }
        EXPECT_TRUE(rig.ended);
        EXPECT_EQ(rig.opener->opened, std::vector<QUrl>{QUrl(c.url)});
        // One hold and one release under the same reason, whether or not a question came between
        // them.
        EXPECT_EQ(rig.holds, (std::vector<std::pair<QString, bool>>{{QStringLiteral("link"), true},
                                                                    {QStringLiteral("link"), false}}));
    }
}

TEST(StoryLink, ADeclinedQuestionOpensNothing) {
    LinkRig rig;
    rig.open(QStringLiteral("https://example.org/a"), QStringLiteral("click"), false);
    ASSERT_NE(rig.question(), nullptr);
    // Closes the question without the button; the hold must end on this path too, or the story
    // would stay held.
    rig.page.findChild<ConfirmDialog*>()->reject();
    runUntilIdle();
    EXPECT_TRUE(rig.ended);
    EXPECT_TRUE(rig.opener->opened.empty());
    EXPECT_EQ(rig.holds.back(), (std::pair<QString, bool>{QStringLiteral("link"), false}));
}

// The matrix.to link stops before any hold is taken or the app is asked. The t.me link is offered
// to the app first; once taken, there is no question, although "channel" does not show the
// address.
TEST(StoryLink, APermalinkOpensNothingAndATelegramLinkTakenInTheAppGoesNoFurther) {
    {
        LinkRig rig;
        rig.open(QStringLiteral("https://matrix.to/#/@ann:example.org"), QStringLiteral("Ann"), false);
        EXPECT_TRUE(rig.ended);
        EXPECT_TRUE(rig.inApp.empty());
        EXPECT_TRUE(rig.opener->opened.empty());
        EXPECT_TRUE(rig.holds.empty());
    }
    {
        LinkRig rig;
        rig.takeInApp = true;
        rig.open(QStringLiteral("https://t.me/somechannel"), QStringLiteral("channel"), false);
        EXPECT_EQ(rig.inApp, std::vector<QUrl>{QUrl(QStringLiteral("https://t.me/somechannel"))});
        EXPECT_EQ(rig.question(), nullptr);
        EXPECT_TRUE(rig.opener->opened.empty());
    }
}

TEST(StoryLink, AnOpenerThatFailsIsTold) {
    LinkRig rig;
    rig.opener->works = false;
    // The words are the address itself, so no question stands between the call and the failing
    // opener.
    rig.open(QStringLiteral("https://example.org/a"), QStringLiteral("https://example.org/a"), false);
    EXPECT_EQ(SnackHost::of(&rig.page)->current(), QStringLiteral("Could not open the link"));
}

} // namespace
} // namespace tolm::test
