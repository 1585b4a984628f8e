/*
 * Checks the alert settings of a single chat, from the controller up to the screens that edit
 * them. Two fakes stand behind the providers: one records what is saved, the other lists tones, on
 * demand only after a gate opens. The rig puts a page stack into a scope with these overrides, and
 * the screens and the tests reach the controller through the same container. Saving and listing
 * are coroutines, so tests process events before they read what came of them.
 */
#include "features/conversation/chat_notify_screen.h"

#include "base/registry/registry.h"
#include "features/conversation/conversation_page.h"
#include "support/gate.h"
#include "features/notifications/chat_alert_store.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

namespace tolm::chat_notify_cases {
namespace {

const QString kChat = QStringLiteral("!chat:vantor.chat");

class CountingAlerts final : public ChatAlertStore {
public:
    const ChatAlerts& initial() const override { return initial_; }
    // Keeps a copy of each saved state and finishes at once, so the tests can read both the number
    // of saves and the last state.
    QCoro::Task<void> save(ChatAlerts alerts) override {
        saved.push_back(std::move(alerts));
        co_return;
    }
    ChatAlerts initial_;
    std::vector<ChatAlerts> saved;
};

class ListedSounds final : public SystemSounds {
public:
    QCoro::Task<std::vector<ChatSound>> list() override {
        // Read when the list is asked for, so a test must set hold before it builds the screen.
        // The tones are read after the wait and are those present when the gate opens.
        if (hold) co_await gate;
        co_return tones;
    }
    bool hold = false;
    test::Gate gate;
    void settle() override { ++settled; }
    std::vector<ChatSound> tones;
    int settled = 0;
};

// Five changes, four saves: the renamed tone has the address of the stored one and counts as
// equal, so it is skipped.
TEST(ChatAlerts, TheStandardAlertHasNoEntryAndAnEqualChangeSavesNothing) {
    auto store = std::make_shared<CountingAlerts>();
    ChatAlertsController alerts(store);
    const ChatSound chime = ChatSound::chosen(QStringLiteral("content://tones/1"), QStringLiteral("Chime"));
    alerts.setSound(kChat, chime);
    alerts.setSound(kChat, ChatSound::chosen(QStringLiteral("content://tones/1"), QStringLiteral("Renamed")));
    EXPECT_EQ(alerts.saves(), 1u) << "the same sound by address";
    alerts.setVibration(kChat, ChatVibration::longBuzz);
    alerts.setSound(kChat, ChatSound::standard());
    // The sound is standard again but the long vibration is not, so the entry has to stay until
    // both are.
    ASSERT_EQ(alerts.state().entries().size(), 1u);
    alerts.setVibration(kChat, ChatVibration::standard);
    EXPECT_TRUE(alerts.state().entries().empty()) << "back to standard: no entry";
    EXPECT_EQ(alerts.state().of(kChat), ChatAlert{});
    QApplication::processEvents();
    ASSERT_EQ(store->saved.size(), 4u);
    EXPECT_TRUE(store->saved.back().entries().empty());
}

struct Rig {
    std::shared_ptr<CountingAlerts> store = std::make_shared<CountingAlerts>();
    std::shared_ptr<ListedSounds> sounds = std::make_shared<ListedSounds>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    explicit Rig(ChatAlert stored = {}) {
        // The stored alert goes in before the scope exists, so the controller cannot read the
        // store too early. A standard alert is skipped because it has no entry.
        if (!(stored == ChatAlert{})) store->initial_ = ChatAlerts{}.withChat(kChat, stored);
        // Each fake is passed as a pointer to its interface, while the rig keeps the concrete type
        // to inspect it.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatAlertStoreProvider.overrideWithValue(std::shared_ptr<ChatAlertStore>(store)),
            systemSoundsProvider.overrideWithValue(std::shared_ptr<SystemSounds>(sounds))});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // A bottom page, so the screen under test lies above another one and can be popped.
        stack->push(new QWidget);
        scope->resize(390, 700);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    ChatAlertsController& alerts() { return *scope->container().notifier(chatAlertsProvider); }
    template <class T>
    T* find(QWidget* in, const QString& key) {
        return in->findChild<T*>(key);
    }
};

TEST(ChatNotifyScreen, ItShowsTheChatsValuesAndFollowsThem) {
    Rig rig;
    auto* screen = new ChatNotifyScreen(chatNotifyUsesOf(rig.scope->container()), kChat, QStringLiteral("Ann"));
    rig.stack->push(screen);
    auto* sound = rig.find<SettingsRow>(screen, QStringLiteral("chat-notify-sound"));
    auto* vibration = rig.find<SettingsRow>(screen, QStringLiteral("chat-notify-vibration"));
    EXPECT_EQ(sound->value(), QStringLiteral("Default"));
    EXPECT_EQ(vibration->value(), QStringLiteral("Default"));
    rig.alerts().setSound(kChat, ChatSound::none());
    rig.alerts().setVibration(QStringLiteral("!other:vantor.chat"), ChatVibration::off);
    EXPECT_EQ(sound->value(), QStringLiteral("No sound"));
    EXPECT_EQ(vibration->value(), QStringLiteral("Default")) << "another chat's change is not this one's";

    // The dialog's answer is stored, the same one included; cancelling changes nothing.
    std::optional<ChatVibration> answer = ChatVibration::shortBuzz;
    // Takes the place of the dialog. It captures the answer by reference, so the test can change
    // the next answer without setting the function again; nullopt is a cancel.
    screen->askVibration = [&answer](ChatVibration) -> QCoro::Task<std::optional<ChatVibration>> {
        std::optional<ChatVibration> a = answer;
        co_return a;
    };
    rig.find<SettingsRow>(screen, QStringLiteral("chat-notify-vibration"))->click();
    QApplication::processEvents();
    EXPECT_EQ(vibration->value(), QStringLiteral("Short"));
    // Remembered before the two clicks below, the first repeating the stored value and the second
    // cancelling. Neither may raise it.
    const std::size_t saves = rig.alerts().saves();
    vibration->click();
    answer.reset();
    vibration->click();
    QApplication::processEvents();
    EXPECT_EQ(rig.alerts().saves(), saves) << "the same vibration stores nothing new; a cancel nothing at all";

    // The sound row leads to the sound screen.
    sound->click();
    // The last index is the top page of the stack.
    EXPECT_EQ(rig.stack->nameAt(rig.stack->count() - 1), QStringLiteral("chat-sound"));
}

TEST(ChatNotifyScreen, TheVibrationDialogOffersFourInOrder) {
    ThemeScope scope(Theme::light(false));
    // Opened on the long vibration, so the selected tile must come from the argument and not from
    // the first place in the list.
    VibrationDialog dialog(ChatVibration::longBuzz, &scope);
    for (const char* key : {"vibration-standard", "vibration-short", "vibration-long", "vibration-off"})
        EXPECT_TRUE(dialog.findChild<ChoiceTile*>(QLatin1String(key))) << key;
    EXPECT_TRUE(dialog.findChild<ChoiceTile*>(QStringLiteral("vibration-long"))->selected());
    dialog.findChild<ChoiceTile*>(QStringLiteral("vibration-off"))->click();
    EXPECT_EQ(dialog.chosen(), ChatVibration::off);
}

TEST(ChatSoundScreen, WithoutTonesItOffersNoSoundAndTheDefault) {
    Rig rig;
    auto* screen = new ChatSoundScreen(chatNotifyUsesOf(rig.scope->container()), kChat);
    rig.stack->push(screen);
    QApplication::processEvents();
    EXPECT_EQ(screen->rowKeys(), (std::vector<QString>{"sound-none", "sound-default"}));
    // The mark is a child of the selected tile, so its parent's name tells which row is chosen.
    auto* chosen = screen->findChild<QWidget*>(QStringLiteral("chosen"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->parentWidget()->objectName(), QStringLiteral("sound-default"));
    screen->findChild<ChoiceTile*>(QStringLiteral("sound-none"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(rig.alerts().state().of(kChat).sound.silent);
    // One call in all by this point, with the list loaded, one choice made and the screen still
    // open.
    EXPECT_EQ(rig.sounds->settled, 1);
    rig.stack->pop();
    // Deletions requested by deleteLater are delivered explicitly, so the popped screen goes while
    // the rig it uses is still alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ChatSoundScreen, AStoredToneTheListLacksStillShowsChosen) {
    const ChatSound gone = ChatSound::chosen(QStringLiteral("content://tones/9"), QStringLiteral("Old bell"));
    Rig rig(ChatAlert{gone, ChatVibration::standard});
    rig.sounds->tones = {ChatSound::chosen(QStringLiteral("content://tones/1"), QStringLiteral("Chime"))};
    rig.sounds->hold = true;
    // Before the list comes the stored tone is there, with a spinner.
    auto* screen = new ChatSoundScreen(chatNotifyUsesOf(rig.scope->container()), kChat);
    EXPECT_EQ(screen->rowKeys(), (std::vector<QString>{"sound-none", "sound-default", "sound-0"}));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("chat-sound-progress")));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("chosen"))->parentWidget()->objectName(),
              QStringLiteral("sound-0"));
    rig.stack->push(screen);
    rig.sounds->gate.open();
    QApplication::processEvents();
    // processEvents alone may leave deferred deletions waiting, and a spinner not yet deleted
    // would still be found by name.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The listed tone takes "sound-0" and the stored one moves from there to "sound-1". The keys
    // follow the place in the list, and the mark has to follow the tone.
    EXPECT_EQ(screen->rowKeys(), (std::vector<QString>{"sound-none", "sound-default", "sound-0", "sound-1"}));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("chat-sound-progress")));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("chosen"))->parentWidget()->objectName(),
              QStringLiteral("sound-1"));
}

} // namespace
} // namespace tolm::chat_notify_cases
