// The conversation's translations: the message menu's Translate opens the
// sheet with the message's text in the interface language and, for another
// person's message, remembers the chat's language, which the draft's
// translation then goes into; failures of the draft are told and give none.

#include "features/conversation/translation_controller.h"

#include "support/not_built.h"
#include "support/posted_events.h"
#include "support/run_task.h"
#include "widgets/snack_bar.h"
#include "widgets/translation_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Runs the translation controller against a scripted translator that marks its result with the
// target language, so a text alone shows where it was sent. The rig opens the sheet in a
// background task, delivers posted events until the answer is in, and closes it by its button.
// What the sheet learned about the chat's language then decides where translateDraft sends a
// draft. The same fake serves both ways, so its log holds the sheet's request first and the
// draft's after it.
class ScriptedTranslations final : public NotBuiltTranslation {
public:
    QCoro::Task<Translation> translate(QString text, QString to) override {
        asked.push_back({text, to});
        if (fail) throw ChatException(*fail);
        // The language is filled in before the text is added, so a percent sign in the text is
        // left alone. "Guten Morgen" to "en" gives "<en> Guten Morgen", and from is reported as
        // the detected language.
        co_return Translation{QStringLiteral("<%1> ").arg(to) + text, to, from};
    }
    std::vector<std::pair<QString, QString>> asked;
    QString from = QStringLiteral("de");
    // While set, requests are still logged but end in this error.
    std::optional<ChatError> fail;
};

class TranslatingChat final : public NotBuiltChatService {
public:
    // The group points at the member ops, so a case can change its answers through service->ops at
    // any time.
    TranslatingChat() {
        Answers answers;
        answers.translation = &ops;
        answerWith(answers);
    }
    ScriptedTranslations ops;
};

struct TranslationRig {
    QWidget host;
    std::shared_ptr<TranslatingChat> service = std::make_shared<TranslatingChat>();
    std::shared_ptr<ChatLanguages> languages = std::make_shared<ChatLanguages>();
    QString translateTo = QStringLiteral("es");
    std::unique_ptr<TranslationController> controller;
    // Declared last among the objects it touches, so a task still showing a sheet goes before the
    // controller and the host it uses.
    TaskScope showing;
    bool closed = false;

    TranslationRig() {
        // The interface language is taken from the host's locale, so message translations are
        // asked for in "en".
        host.setLocale(QLocale(QLocale::English));
        host.resize(500, 700);
        TranslationController::Uses uses;
        uses.translation = groupRef<TranslationOps>(service, &ChatService::translation);
        uses.languages = languages;
        // Passed as a function, so the setting is read from the rig when the controller asks for
        // it.
        uses.translateTo = [this] { return translateTo; };
        controller = std::make_unique<TranslationController>(std::move(uses), &host, QStringLiteral("!chat"));
    }
    // closed turns true only after translateMessage has ended, which takes the closing of the
    // sheet.
    static QCoro::Task<> open(TranslationRig* rig, ChatMessagePtr message) {
        co_await rig->controller->translateMessage(std::move(message));
        rig->closed = true;
    }
    // Opens the sheet for a message and closes it once it has its answer.
    TranslationSheet* translate(bool mine) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QStringLiteral("$m");
        m->text = QStringLiteral("Guten Morgen");
        m->isMine = mine;
        showing.spawn(open(this, m));
        deliverPosted();
        // The sheet is still open when this returns, with its answer in; close() ends it. Null if
        // no sheet was made.
        return host.findChild<TranslationSheet*>(QStringLiteral("translation-sheet"));
    }
    void close() {
        // With no sheet open there is no button, and only the posted events are delivered.
        if (auto* button = host.findChild<QPushButton*>(QStringLiteral("translation-close")))
            QTest::mouseClick(button, Qt::LeftButton);
        deliverPosted();
    }
};

TEST(TranslationController, TheSheetShowsTheMessageInTheInterfaceLanguage) {
    TranslationRig rig;
    TranslationSheet* sheet = rig.translate(false);
    ASSERT_NE(sheet, nullptr);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(rig.service->ops.asked, (std::vector<std::pair<QString, QString>>{{"Guten Morgen", "en"}}));
    EXPECT_EQ(sheet->state(), TranslationSheet::State::translated);
    auto* text = rig.host.findChild<QLabel*>(QStringLiteral("translation-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("<en> Guten Morgen"));
    rig.close();
    EXPECT_TRUE(rig.closed);
}

TEST(TranslationController, OnlyAnothersMessageInAnotherLanguageNamesTheChatsLanguage) {
    struct Case {
        const char* name;
        bool mine;
        QString from;
        QString draftLanguage;
    };
    // "es" is the rig's setting, so it marks the cases that remembered nothing; only the first row
    // takes the language of the message.
    const std::vector<Case> cases = {
        {"another's German message", false, QStringLiteral("de"), QStringLiteral("de")},
        {"one's own message", true, QStringLiteral("de"), QStringLiteral("es")},
        {"in the interface language", false, QStringLiteral("en"), QStringLiteral("es")},
        {"no language detected", false, QString(), QStringLiteral("es")},
    };
    for (const auto& c : cases) {
        // A new rig for each row, since a remembered language would otherwise carry over into the
        // next.
        TranslationRig rig;
        EXPECT_EQ(rig.controller->draftLanguage(), QStringLiteral("es")) << c.name << ": the setting at first";
        rig.service->ops.from = c.from;
        rig.translate(c.mine);
        rig.close();
        EXPECT_EQ(rig.controller->draftLanguage(), c.draftLanguage) << c.name;
        // Drops the sheet's own request, so the last entry can only be the draft's.
        rig.service->ops.asked.clear();
        EXPECT_EQ(run(rig.controller->translateDraft(QStringLiteral("hola"))),
                  std::optional<QString>(QStringLiteral("<%1> hola").arg(c.draftLanguage)))
            << c.name;
        EXPECT_EQ(rig.service->ops.asked.back().second, c.draftLanguage) << c.name;
    }
}

TEST(TranslationController, AFailedDraftTranslationIsToldAndGivesNone) {
    TranslationRig rig;
    rig.service->ops.fail = ChatError::rateLimited;
    EXPECT_EQ(run(rig.controller->translateDraft(QStringLiteral("hola"))), std::nullopt);
    EXPECT_TRUE(SnackHost::of(&rig.host)->current().has_value());
    EXPECT_TRUE(rig.controller->offered());
    // With empty Uses there is no translation service: nothing is offered, and a draft sent anyway
    // gives none without crashing.
    TranslationController none(TranslationController::Uses{}, &rig.host, QStringLiteral("!chat"));
    EXPECT_FALSE(none.offered());
    EXPECT_EQ(run(none.translateDraft(QStringLiteral("hola"))), std::nullopt) << "no service: a told failure";
}

} // namespace
} // namespace tolm::test
