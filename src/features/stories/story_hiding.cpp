/*
 * Moves a peer's stories between an account's visible and hidden lists, tells the user, and shows
 * the cell menu that starts it. A menu choice goes through setStoriesHidden to the shared
 * StoriesMover, whose start() builds the snack callbacks and spawns the move. move() changes both
 * lists first, then awaits the service, and puts the peer back on a ChatException. An announced
 * success hands out an undo, which is the same move in the other direction without an
 * announcement. Moves and undos run in the mover's task scope, not in the widget that began them.
 */
#include "features/stories/story_hiding.h"

#include "base/clock.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "widgets/glyph_font.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_ring_metrics.h"
#include "widgets/undo_snack.h"

#include <QLoggingCategory>

namespace tolm {

Q_LOGGING_CATEGORY(lcStoryHiding, "tolm.stories.hiding")

namespace {

const QString kBoldMarker = QStringLiteral("**");

// A task that is done at once, for the snack's callback, which has to return one.
QCoro::Task<void> nothingLeft() { co_return; }

} // namespace

// Being bold depends on the place in the split, so empty parts are counted before they are
// dropped: "**b** c" splits into "", "b" and " c", and "b" at place 1 is bold. A marker without a
// partner makes the rest of the text bold.
std::vector<BoldSpan> boldSpans(const QString& text) {
    std::vector<BoldSpan> out;
    const QStringList parts = text.split(kBoldMarker);
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty()) out.push_back({parts[i], i % 2 == 1});
    return out;
}

QString plainOfBold(const QString& text) {
    QString out;
    for (const auto& span : boldSpans(text)) out += span.text;
    return out;
}

// A positive id marks a person; a first name that is blank after trimming falls back to the full
// name.
QString storyMovedName(const TelegramStoryPeer& peer) {
    if (peer.peer > 0) {
        const QString first = peer.firstName.trimmed();
        if (!first.isEmpty()) return first;
    }
    return peer.name;
}

QString storiesMovedText(const AppLocalizations& l10n, const TelegramStoryPeer& peer, bool hide) {
    return l10n.textWith(hide ? "storyMovedToArchive" : "storyMovedToChats", {{"name", storyMovedName(peer)}});
}

// The open entry needs a room, so a peer without one gets the hide entry alone. A negative id
// selects the channel wording.
std::vector<StoryMenuEntry> storyMenuEntries(const AppLocalizations& l10n, const TelegramStoryPeer& peer, bool hidden) {
    std::vector<StoryMenuEntry> out;
    if (peer.room && !peer.room->isEmpty())
        out.push_back({StoryMenuAction::open, QStringLiteral("story-menu-open"),
                       l10n.text(peer.peer < 0 ? "storyMenuOpenChannel" : "storyMenuSendMessage")});
    out.push_back({StoryMenuAction::hide, QStringLiteral("story-menu-hide"),
                   l10n.text(hidden ? "storyMenuUnhide" : "storyMenuHide")});
    return out;
}

StoriesMover::StoriesMover(Uses uses) : uses_(std::move(uses)) {}

StoriesMover::~StoriesMover() = default;

// The peer and account are taken by value because the coroutine outlives the caller's arguments.
QCoro::Task<bool> StoriesMover::move(TelegramStoryPeer peer, bool hide, std::optional<QString> account, bool announce,
                                     Say say) {
    ProviderContainer& container = *uses_.container;
    const auto visible = container.notifier(telegramStoriesProvider(account));
    const auto hidden = container.notifier(telegramHiddenStoriesProvider(account));
    const auto& source = hide ? visible : hidden;
    const auto& target = hide ? hidden : visible;
    // The row changes before the bridge answers.
    const TelegramStoryPeer moved = source->take(peer.peer).value_or(std::move(peer));
    // The source list's own entry is preferred to the caller's copy, which may be older; the copy
    // serves when the source has no such peer.
    target->put(moved);
    try {
        auto told = uses_.service->telegramStories().telegramHideStories(moved.peer, hide, account);
        co_await tasks_.run(std::move(told));
    } catch (const TaskCancelled&) {
        // Cancellation is passed on without moving the peer back or telling the user.
        throw;
    } catch (const ChatException& e) {
        qCInfo(lcStoryHiding) << "stories not moved:" << e.toString();
        // Taken from the target again because its entry may have changed during the wait; the
        // moved copy stands in if it has gone.
        const TelegramStoryPeer back = target->take(moved.peer).value_or(moved);
        source->put(back);
        if (say.failed) say.failed(e);
        co_return false;
    }
    // Both lists are refreshed after a success; the failure path has returned by now with the peer
    // restored.
    visible->refresh(true);
    hidden->refresh(true);
    if (announce && say.moved) {
        // Leaves out the moved callback but keeps failed: an undo that is refused still reports
        // its error, while one that succeeds offers no further undo.
        Say quiet{nullptr, say.failed};
        // Everything but the mover is captured by value, since the undo may be pressed long after
        // this coroutine has ended. For a peer just hidden, hide is true and the undo runs with
        // false.
        say.moved(moved, hide, [this, moved, hide, account, quiet] { tasks_.spawn(moving(moved, !hide, account, false, quiet)); });
    }
    co_return true;
}

StoriesMover::Say StoriesMover::snacksOver(QWidget* from) {
    // The snack outlives the cell; it names the window, not the cell.
    QPointer<QWidget> window = from ? from->window() : nullptr;
    Say say;
    // Copied into the callback, so the text can still be made once the cell is gone.
    const AppLocalizations l10n = AppLocalizations::of(from);
    say.failed = [window](const ChatException& e) {
        if (window) showChatError(window, e);
    };
    say.moved = [this, window, l10n](const TelegramStoryPeer& peer, bool hide, std::function<void()> undo) {
        if (!window) return;
        // The undo snack draws one weight: the bold runs read plain.
        const QString text = plainOfBold(storiesMovedText(l10n, peer, hide));
        // The callback learns whether the snack ended by undo; any other ending leaves the move as
        // it stands.
        auto* snack = UndoSnack::show(window, uses_.clock, text, std::nullopt, [undo](bool undone) {
            if (undone && undo) undo();
            return nothingLeft();
        });
        if (snack) snack->setObjectName(QStringLiteral("stories-moved"));
    };
    return say;
}

// The callbacks are built here, while the widget is still there to give its window and language;
// the spawned task gets no pointer to the cell.
void StoriesMover::start(QWidget* from, TelegramStoryPeer peer, bool hide, std::optional<QString> account) {
    Say say = snacksOver(from);
    tasks_.spawn(moving(std::move(peer), hide, std::move(account), true, std::move(say)));
}

// Drops the bool of move(), since a refusal has already been told through say.failed, and so gives
// the scope a task without a result.
QCoro::Task<void> StoriesMover::moving(TelegramStoryPeer peer, bool hide, std::optional<QString> account, bool announce,
                                       Say say) {
    auto moved = move(std::move(peer), hide, std::move(account), announce, std::move(say));
    co_await std::move(moved);
}

// The mover is shared through the container, so its tasks go on when a row or menu closes.
const Provider<std::shared_ptr<StoriesMover>> storiesMoverProvider(
    QStringLiteral("storiesMoverProvider"), [](Ref& ref) {
        StoriesMover::Uses uses;
        uses.container = &ref.container();
        uses.service = ref.read(chatServiceProvider);
        uses.clock = ref.read(clockProvider);
        return std::make_shared<StoriesMover>(std::move(uses));
    });

void setStoriesHidden(QWidget* from, ProviderContainer& container, std::optional<QString> account, bool hide,
                      const TelegramStoryPeer& peer) {
    container.read(storiesMoverProvider)->start(from, peer, hide, std::move(account));
}

// Runs the menu modally and acts after it has closed. exec() spins an event loop in which the cell
// can be deleted or hidden, hence the QPointer and the check that follows.
void showStoryMenu(QWidget* cell, ProviderContainer& container, std::optional<QString> account,
                   std::optional<QPoint> at, bool hidden, const TelegramStoryPeer& peer,
                   std::function<void(QWidget* from, const QString& room, const QString& title)> openChat) {
    if (!cell || !cell->window()) return;
    const auto& m = kStoryCellMenuMetrics;
    QPointer<QWidget> shown = cell;
    std::optional<StoryMenuAction> chosen;
    {
        PopupMenuFrame menu(cell);
        menu.setObjectName(QStringLiteral("story-menu"));
        menu.setMinimumWidth(m.minWidth);
        for (const auto& entry : storyMenuEntries(AppLocalizations::of(cell), peer, hidden)) {
            if (entry.action == StoryMenuAction::open && !openChat) continue;
            const Glyph glyph = entry.action == StoryMenuAction::hide
                                    ? (hidden ? Glyph::unarchive : Glyph::archive)
                                    : (peer.peer < 0 ? Glyph::campaign : Glyph::chat);
            PopupMenuRow* row = menu.addRow(entry.key, glyph, entry.label);
            // The action is captured by value because the entries are gone once the loop ends,
            // before a click can come. The menu and the choice may be captured by reference: both
            // outlive exec(), and the connection ends with the menu.
            QObject::connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, action = entry.action] {
                chosen = action;
                menu.accept();
            });
        }
        const QRect cellRect(cell->mapToGlobal(QPoint(0, 0)), cell->size());
        // The menu is anchored to a rectangle of one pixel, at the given global point or, without
        // one, near the cell's bottom left corner.
        menu.placeAt(at ? QRect(*at, QSize(1, 1))
                        : QRect(cellRect.left() - m.besideCell, cellRect.bottom() - m.aboveBottom, 1, 1));
        menu.exec();
    }
    if (!chosen || !shown || !shown->isVisible()) return;
    // hidden says where the peer is now, so its opposite is the move wanted: from the hidden row,
    // hide is false and the stories return.
    if (*chosen == StoryMenuAction::hide) setStoriesHidden(shown, container, account, !hidden, peer);
    else if (openChat && peer.room) openChat(shown, *peer.room, peer.name);
}

} // namespace tolm
