// One language per run: the home built by the root view under a language
// setting shows no text of the other language's table, whatever the system's
// locale says.

#include "app/auth_gate.h"
#include "app/root_view.h"
#include "app/vantor_chat_app.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "data/settings.h"
#include "features/connection/connection_providers.h"
#include "features/desktop/desktop_home.h"
#include "widgets/chat_pane.h"
#include "l10n/message_table.h"
#include "platform/network_monitor.h"
#include "support/fake_clock.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <set>

namespace root_language_cases {
using namespace tolm;

namespace {

class SignedInService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltChatService {
public:
    SignedInService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return loggedIn_; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }

    Feed<bool> loggedIn_{true};
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

using test::settle;

ChatSummaryPtr savedChat() {
    auto c = std::make_shared<ChatSummary>();
    c->id = QStringLiteral("!saved:x");
    c->title = QStringLiteral("Saved Messages");  // the room's name on the server
    c->isSaved = true;
    c->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
    return c;
}

// The system's locale for the widgets that read the default, restored after.
struct SystemLocale {
    QLocale before;
    explicit SystemLocale(const QLocale& system) { QLocale::setDefault(system); }
    ~SystemLocale() { QLocale::setDefault(before); }
};

struct Rig {
    std::shared_ptr<SignedInService> service = std::make_shared<SignedInService>();
    std::shared_ptr<MemorySettingsStore> store;
    std::unique_ptr<ProviderScope> scope;
    VantorChatApp* app = nullptr;

    explicit Rig(AppLanguage language) {
        AppSettings settings;
        settings.language = language;
        store = std::make_shared<MemorySettingsStore>(settings);
        service->feed->emit({savedChat()});
        std::vector<Override> overrides;
        overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)));
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>(
            QDateTime(QDate(2026, 1, 1), QTime(12, 0))))));
        overrides.push_back(networkMonitorProvider.overrideWithValue(std::shared_ptr<NetworkMonitor>(
            std::make_shared<AssumedNetwork>())));
        overrides.push_back(desktopProvider.overrideWithValue(true));
        overrides.push_back(settingsStoreProvider.overrideWithValue(store));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        app = new VantorChatApp;
        scope->setChild(app);
        scope->resize(1100, 700);
        scope->show();
        settle(5);
    }
};

// Every text a widget of the tree shows or reads out: labels, buttons,
// fields' hints, pills, tool tips.
QStringList shownTexts(const QWidget* root) {
    QStringList out;
    auto add = [&out](const QString& text) {
        if (!text.trimmed().isEmpty()) out << text;
    };
    QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root->window())) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(button->text());
        if (auto* field = qobject_cast<QLineEdit*>(w)) add(field->placeholderText());
        if (auto* pill = qobject_cast<ServicePill*>(w)) add(pill->text());
        add(w->toolTip());
        add(w->accessibleName());
    }
    return out;
}

// The texts of one language's table that the other language writes
// differently: any of them shown means a screen read the other table.
std::set<QString> onlyIn(TextLanguage language) {
    std::set<QString> out;
    const TextLanguage other = language == TextLanguage::russian ? TextLanguage::english : TextLanguage::russian;
    for (const l10n::Message& m : l10n::allMessages()) {
        const auto mine = m.forms(language).other;
        const auto theirs = m.forms(other).other;
        if (mine.empty() || mine == theirs) continue;
        const QString text(reinterpret_cast<const QChar*>(mine.data()), qsizetype(mine.size()));
        // Texts with a placeholder or of one letter are never shown as they stand.
        if (text.contains(u'{') || text.size() < 2) continue;
        out.insert(text);
    }
    // Words both tables hold for other keys are no sign of the other language.
    for (const l10n::Message& m : l10n::allMessages()) {
        const auto theirs = m.forms(other).other;
        out.erase(QString(reinterpret_cast<const QChar*>(theirs.data()), qsizetype(theirs.size())));
    }
    return out;
}

void expectNoneOf(const QStringList& shown, const std::set<QString>& foreign, const char* where) {
    for (const QString& text : shown)
        EXPECT_EQ(foreign.count(text), 0u) << where << ": \"" << text.toStdString() << "\" is of the other table";
}

TEST(RootLanguageTest, TheHomeUnderRussianShowsNoEnglishOnAnEnglishSystem) {
    SystemLocale system(QLocale(QLocale::English, QLocale::UnitedStates));
    Rig rig(AppLanguage::ru);
    ASSERT_NE(rig.app->gate(), nullptr);
    ASSERT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
    EXPECT_EQ(QLocale().language(), QLocale::Russian) << "the run's language is everybody's default";
    const QStringList shown = shownTexts(rig.scope.get());
    ASSERT_FALSE(shown.isEmpty());
    expectNoneOf(shown, onlyIn(TextLanguage::english), "home");
    // The texts that were seen in English are Russian.
    for (const char* english : {"Search", "Log out", "Select a chat to start messaging"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << english;
    // A window of its own (a menu) takes the run's language, not the system's.
    QMenu menu(rig.app);
    EXPECT_EQ(menu.locale().language(), QLocale::Russian);
    // So does a layer laid over the whole window, a child of the window itself.
    QWidget layer(rig.app->window());
    EXPECT_EQ(layer.locale().language(), QLocale::Russian);
}

TEST(RootLanguageTest, TheHostsWindowMadeBeforeTheLanguageTakesItForWhatOpensOverIt) {
    SystemLocale system(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget host;  // the host's window, there before the view chose a language
    Rig rig(AppLanguage::ru);
    rig.scope->setParent(&host);
    QWidget layer(&host);
    EXPECT_EQ(layer.locale().language(), QLocale::Russian);
    rig.scope->setParent(nullptr);
}

TEST(RootLanguageTest, TheHomeUnderEnglishShowsNoRussianOnARussianSystem) {
    SystemLocale system(QLocale(QLocale::Russian, QLocale::Russia));
    Rig rig(AppLanguage::en);
    ASSERT_EQ(rig.app->gate()->page(), AuthGate::Page::home);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    expectNoneOf(shownTexts(rig.scope.get()), onlyIn(TextLanguage::russian), "home");
}

TEST(RootLanguageTest, AViewThatTookOverKeepsItsLanguageWhenTheOldOneGoes) {
    SystemLocale system(QLocale(QLocale::German, QLocale::Germany));
    auto first = std::make_unique<Rig>(AppLanguage::ru);
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    {
        // A fresh start builds its view before the old one goes.
        Rig second(AppLanguage::en);
        first.reset();
        EXPECT_EQ(QLocale().language(), QLocale::English) << "the old view's leaving changes nothing";
    }
    EXPECT_NE(QLocale().language(), QLocale::English) << "the last view's leaving gives the default back";
}

} // namespace
} // namespace root_language_cases
