/*
 * Drives the translation sheet against a fake service that holds its answer until the test lets it
 * go. A rig opens the sheet in a coroutine, records what the sheet tells its caller and notes when
 * the sheet has ended. A test then alternates steps: release an answer or click, call settle() so
 * the event loop delivers it, and only then look at the labels. Found by their object names, the
 * labels show the waiting, translated and failed states.
 */
#include "widgets/translation_sheet.h"

#include "base/pause.h"
#include "data/chat_service_core.h"
#include "support/not_built.h"
#include "support/posted_events.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <variant>

using namespace tolm;

namespace translation_sheet_cases {

namespace {

// Answers each translation when the test says so, with a translation or a
// failure.
class HeldTranslations final : public NotBuiltTranslation {
public:
    using Answer = std::variant<Translation, std::exception_ptr>;

    // Notes the request, then suspends until the gate timer fires. The answer is read only after
    // that, so a test can choose it once the sheet is already waiting.
    QCoro::Task<Translation> translate(QString text, QString to) override {
        asked.push_back({text, to});
        auto released = untilFired(gate);
        co_await std::move(released);
        if (auto* t = std::get_if<Translation>(&answer)) co_return *t;
        // A held exception leaves through the coroutine, so the sheet meets it at its co_await
        // like a real service failure.
        std::rethrow_exception(std::get<std::exception_ptr>(answer));
    }
    // The answer is stored before the timer starts, as the resumed coroutine reads it. A 0 ms
    // timer fires from the event loop, not inside this call, so nothing has changed until settle()
    // runs.
    void release(Answer a) {
        answer = std::move(a);
        gate.setSingleShot(true);
        gate.start(0);
    }

    std::vector<std::pair<QString, QString>> asked;
    Answer answer;
    QTimer gate;
};

class TranslatingService final : public NotBuiltChatService {
public:
    TranslatingService() {
        Answers answers;
        // Points to a member of this object, so the fake must live as long as anything uses the
        // service.
        answers.translation = &stickers;
        answerWith(answers);
    }
    HeldTranslations stickers;
};

// Member order matters: destruction runs in reverse, so showing goes first, while the screen, the
// service and the list that the open coroutine uses still exist.
struct Rig {
    QWidget screen;
    std::shared_ptr<TranslatingService> service = std::make_shared<TranslatingService>();
    GroupRef<TranslationOps> translation = groupRef<TranslationOps>(service, &ChatService::translation);
    // Kept apart from showing, so a request is tied to the caller and not to the sheet. That is
    // how an answer can arrive after the sheet has closed.
    TaskScope requests;
    std::vector<Translation> told;
    bool closed = false;
    TaskScope showing;

    // Lets a released answer come and what it sets going run.
    void settle() {
        // The gate is active only after release(). Without a held answer, or without a service,
        // there is no signal to wait for and only posted events are delivered.
        if (service && service->stickers.gate.isActive()) {
            QTimer& gate = service->stickers.gate;
            QSignalSpy came(&gate, &QTimer::timeout);
            EXPECT_TRUE(came.wait(5000)) << "the answer never came";
        }
        test::deliverPosted();
    }

    explicit Rig(QString text = QStringLiteral("Hola"), QLocale locale = QLocale(QLocale::English),
                 bool withService = true) {
        // Drops both the service and the reference to its translation group, so the sheet is
        // opened with an empty reference.
        if (!withService) {
            service.reset();
            translation = {};
        }
        // The locale is set before the sheet opens, since the sheet takes its language from this
        // screen.
        screen.setLocale(locale);
        screen.resize(400, 600);
        // Opens the sheet and settles at once, so a test starts with the sheet on screen and its
        // request already made.
        showing.spawn(open(this, std::move(text)));
        settle();
    }
    // Not a lambda: a coroutine lambda's captures die with the temporary.
    static QCoro::Task<> open(Rig* rig, QString text) {
        // Asks for English at text size 18, the two values that the tests look for again in the
        // sheet.
        auto sheet = showTranslationSheet(
            &rig->screen, rig->translation, rig->requests, [rig](const Translation& tr) { rig->told.push_back(tr); },
            TranslationAsk{std::move(text), QStringLiteral("en"), 18});
        // Through the rig's scope: a sheet that ends because the rig's screen
        // went resumes after the rig is gone.
        co_await rig->showing.run(std::move(sheet));
        // Reached only once the sheet has ended, so the flag means that the caller's await has
        // returned, not just that a button was clicked.
        rig->closed = true;
    }
    TranslationSheet* sheet() const { return screen.findChild<TranslationSheet*>(QStringLiteral("translation-sheet")); }
    template <class W = QWidget>
    W* find(const char* key) const {
        return screen.findChild<W*>(QString::fromLatin1(key));
    }
};

} // namespace

TEST(TranslationSheetTest, AsksOnceShowsWaitingThenTheTranslationAndTellsTheCaller) {
    Rig rig;
    ASSERT_NE(rig.sheet(), nullptr);
    // One pair in the list shows both what was asked and that it was asked once.
    EXPECT_EQ(rig.service->stickers.asked, (std::vector<std::pair<QString, QString>>{{"Hola", "en"}}));
    EXPECT_EQ(rig.sheet()->state(), TranslationSheet::State::waiting);
    EXPECT_NE(rig.find("translation-loading"), nullptr);
    // The source language is unknown until the answer comes, so only the target is named.
    EXPECT_EQ(rig.find<QLabel>("translation-languages")->text(), QStringLiteral("English"));

    rig.service->stickers.release(Translation{QStringLiteral("Hello"), QStringLiteral("en"), QStringLiteral("es")});
    rig.settle();
    EXPECT_EQ(rig.sheet()->state(), TranslationSheet::State::translated);
    auto* text = rig.find<QLabel>("translation-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse) << "selectable, with the copy menu";
    // pixelSize() is -1 for a font set in points, so the point size is used in that case.
    EXPECT_EQ(text->font().pixelSize() > 0 ? text->font().pixelSize() : qRound(text->font().pointSizeF()), 18)
        << "the user's message text size";
    EXPECT_EQ(rig.find<QLabel>("translation-languages")->text(), QStringLiteral("Spanish → English"));
    ASSERT_EQ(rig.told.size(), 1u);
    EXPECT_EQ(rig.told[0].from, QStringLiteral("es"));
    EXPECT_EQ(rig.service->stickers.asked.size(), 1u) << "one request per sheet";

    QTest::mouseClick(rig.find<QPushButton>("translation-close"), Qt::LeftButton);
    rig.settle();
    EXPECT_TRUE(rig.closed);
}

TEST(TranslationSheetTest, FailuresAreShownAndNotTold) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString shown;
    };
    // Only the network error has words of its own here. The translation failure and an exception
    // of a foreign type both end in the general message.
    const Case cases[] = {
        {"the service's kind", std::make_exception_ptr(ChatException(ChatError::network)),
         QStringLiteral("Can't reach the server")},
        {"a too long text", std::make_exception_ptr(ChatException(ChatError::translationFailed)),
         QStringLiteral("Couldn't translate")},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("Couldn't translate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, since a sheet makes a single request.
        Rig rig;
        rig.service->stickers.release(c.error);
        rig.settle();
        EXPECT_EQ(rig.sheet()->state(), TranslationSheet::State::failed);
        auto* error = rig.find<QLabel>("translation-error");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), c.shown);
        EXPECT_EQ(rig.find<QLabel>("translation-languages")->text(), QStringLiteral("English"))
            << "only the target's name without a source";
        EXPECT_TRUE(rig.told.empty());
    }
}

TEST(TranslationSheetTest, WithoutAServiceTheSheetShowsTheFailure) {
    Rig rig(QStringLiteral("Hola"), QLocale(QLocale::English), false);
    // Nothing can be released here: the sheet has to reach the failed state by itself rather than
    // wait forever.
    rig.settle();
    ASSERT_NE(rig.sheet(), nullptr);
    EXPECT_EQ(rig.sheet()->state(), TranslationSheet::State::failed);
    auto* error = rig.find<QLabel>("translation-error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't translate"));
    EXPECT_TRUE(rig.told.empty());
}

TEST(TranslationSheetTest, ATranslationThatComesAfterClosingStillReachesTheCaller) {
    Rig rig;
    // Closes the sheet while its request is still held.
    QTest::mouseClick(rig.find<QPushButton>("translation-close"), Qt::LeftButton);
    rig.settle();
    EXPECT_TRUE(rig.closed);
    // The source language is left empty, and the translation is still passed on.
    rig.service->stickers.release(Translation{QStringLiteral("Hello"), QStringLiteral("en"), {}});
    rig.settle();
    ASSERT_EQ(rig.told.size(), 1u);
    EXPECT_EQ(rig.told[0].text, QStringLiteral("Hello"));
}

TEST(TranslationSheetTest, TheTextsFollowTheInterfaceLanguage) {
    // Only the locale changes. The target stays English, so the Russian words below come from the
    // interface language and not from the translation.
    Rig rig(QStringLiteral("Hola"), QLocale(QLocale::Russian));
    EXPECT_EQ(rig.find<QLabel>("translation-title")->text(), QStringLiteral("Перевод"));
    EXPECT_EQ(rig.find<QPushButton>("translation-close")->text(), QStringLiteral("Закрыть"));
}

} // namespace translation_sheet_cases
