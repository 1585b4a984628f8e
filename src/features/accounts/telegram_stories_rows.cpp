/*
 * Builds the stories section of the account page and keeps its one piece of remote state, whether
 * story notifications are muted. ask() fetches that value once the section is shown, asking()
 * stores it in muted_ and reports through onChanged, and the page then calls block() again for
 * fresh rows. A flip of the switch runs through setNotify() and setting(), which sends the new
 * value and then asks again.
 */
#include "features/accounts/telegram_stories_rows.h"

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "data/stories/own_stories.h"
#include "features/stories/close_friends.h"
#include "widgets/widget_task.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace tolm {

Q_LOGGING_CATEGORY(lcStoriesRows, "tolm.stories.account")

const Provider<bool> ownStoriesEnabledProvider(QStringLiteral("ownStoriesEnabledProvider"), [](Ref& ref) {
    // Narrows the own stories state to the one flag the section depends on.
    return ref.watch(ownStoriesProvider(std::nullopt)).enabled;
});

const Provider<std::function<void(QWidget* from)>> editCloseFriendsProvider(
    QStringLiteral("editCloseFriendsProvider"), [](Ref&) {
        return std::function<void(QWidget*)>([](QWidget* from) { runForWidget(from, editCloseFriends(from, std::nullopt)); });
    });

// Both story rows open the same kind of section; archive alone tells them apart.
Section ownStoriesSection(bool archive) { return Section{SectionKind::ownStories, QString(), {}, archive}; }

TelegramStoriesRows::TelegramStoriesRows(Uses uses) : uses_(std::move(uses)) {
    enabledWatch_ = uses_.enabled.listen([this](const bool&) {
        if (shown()) ask();
        if (onChanged) onChanged();
    });
    // Covers a section that is shown from the start, where the listener above covers later
    // changes. asked_ keeps the two from sending the question twice.
    if (shown()) ask();
}

TelegramStoriesRows::~TelegramStoriesRows() = default;

// Sends one question until setting() clears asked_, however often the section is switched on. The
// number given to asking() marks the newest question.
void TelegramStoriesRows::ask() {
    if (!uses_.stories || asked_) return;
    asked_ = true;
    tasks_.spawn(asking(++generation_));
}

QCoro::Task<void> TelegramStoriesRows::asking(std::int64_t generation) {
    // Empty means unknown. A ChatException leaves it so, and storing it in muted_ then takes the
    // switch away even if an earlier answer had shown it.
    std::optional<bool> muted;
    try {
        auto asked = uses_.stories->telegramStoriesMutedAll(std::nullopt);
        muted = co_await tasks_.run(std::move(asked));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // The switch stays hidden.
        qCInfo(lcStoriesRows) << "story notifications unknown:" << e.toString();
    }
    // Drops an outdated answer: after two quick flips questions 2 and 3 may both be in flight, and
    // if 2 is answered last it must not overwrite the value from 3.
    if (generation != generation_) co_return;
    if (muted == muted_) co_return;
    muted_ = muted;
    if (onChanged) onChanged();
}

void TelegramStoriesRows::setNotify(bool notify) {
    if (!uses_.stories) return;
    // The switch says notify while the bridge is told muted, so the value is turned round here and
    // again in block().
    tasks_.spawn(setting(!notify, page_));
}

QCoro::Task<void> TelegramStoriesRows::setting(bool muted, QPointer<QWidget> where) {
    try {
        auto set = uses_.stories->telegramStoriesMutedAll(muted);
        co_await tasks_.run(std::move(set));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // The page can be gone by the time the call fails; the QPointer is null then and the error
        // is not shown.
        if (where) showChatError(where, e);
    }
    // Whatever happened, the switch shows the bridge's value again.
    asked_ = false;
    // Does nothing unless asked_ is cleared first. The new number also outdates a question still
    // in flight, whose answer may predate this change.
    ask();
}

QWidget* TelegramStoriesRows::block(QWidget* page) {
    page_ = page;
    if (!shown()) return nullptr;
    const AppLocalizations l10n = AppLocalizations::of(page);
    const bool ownRows = uses_.ownStories && uses_.openSection;
    // With no row to show there is no block, rather than a header over an empty card. For muted_
    // the test is whether a value is known, not what it is: a known false still gives a row, with
    // its switch on.
    if (!ownRows && !uses_.editCloseFriends && !muted_) return nullptr;
    auto* block = new QWidget(page);
    block->setObjectName(QStringLiteral("telegram-stories"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(l10n.text("telegramStoriesHeader"), block));
    auto* card = new SectionCard(21, block);
    if (ownRows) {
        auto* mine = card->add(new SettingsRow(l10n.text("telegramMyStories")));
        mine->setObjectName(QStringLiteral("telegram-my-stories"));
        // Takes a copy of the opener and passes the tapped row along as the widget the section is
        // opened from.
        mine->setOnTap([open = uses_.openSection, mine] { open(mine, ownStoriesSection(false)); });
        auto* archive = card->add(new SettingsRow(l10n.text("telegramStoriesArchive")));
        archive->setObjectName(QStringLiteral("telegram-stories-archive"));
        archive->setOnTap([open = uses_.openSection, archive] { open(archive, ownStoriesSection(true)); });
    }
    if (uses_.editCloseFriends) {
        auto* friends = card->add(new SettingsRow(l10n.text("telegramCloseFriends")));
        friends->setObjectName(QStringLiteral("telegram-close-friends"));
        friends->setOnTap([edit = uses_.editCloseFriends, friends] { edit(friends); });
    }
    if (muted_) {
        auto* notify = card->add(new SwitchRow(l10n.text("telegramStoriesNotify"), std::nullopt, !*muted_));
        notify->setObjectName(QStringLiteral("telegram-stories-notify"));
        notify->setOnChanged([this](bool on) { setNotify(on); });
    }
    column->addWidget(card);
    column->addWidget(new SectionNote(l10n.text("telegramStoriesNote"), block));
    return block;
}

TelegramStoriesRows::Uses telegramStoriesRowsUsesOf(ProviderContainer& container) {
    TelegramStoriesRows::Uses uses;
    uses.enabled = watched(container, ownStoriesEnabledProvider);
    const SectionOpeners openers = container.read(sectionOpenersProvider);
    uses.openSection = openers.of(SectionKind::ownStories);
    uses.ownStories = openers.has(SectionKind::ownStories);
    uses.editCloseFriends = container.read(editCloseFriendsProvider);
    // When this is empty, ask() and setNotify() return at once and the switch never appears; the
    // other rows do not need it.
    uses.stories = groupRef(container.read(chatServiceOrNoneProvider), &ChatService::telegramStories);
    return uses;
}

} // namespace tolm
