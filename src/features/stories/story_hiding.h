#pragma once
// Hiding a peer's stories from the stories row and showing them again: the
// peer moves at once between the account's visible strip and its hidden one,
// the bridge is told, and a refusal moves it back with the error in a snack;
// a move that went through is announced with an "Undo" that moves it back
// without a second announcement. The long-press menu of a story cell offers
// it. Element keys: "story-menu", "story-menu-open", "story-menu-hide",
// "stories-moved" (the snack).

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/telegram/telegram_stories.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatService;
class Clock;
class ProviderContainer;

// A text cut at every "**": the runs at odd places are bold; empty runs are left out.
struct BoldSpan {
    QString text;
    bool bold = false;
    bool operator==(const BoldSpan&) const = default;
};
std::vector<BoldSpan> boldSpans(const QString& text);
// The text as the spans read, without the markers.
QString plainOfBold(const QString& text);

// The peer as the snack names it: a person's trimmed first name, else the
// name; a channel's name.
QString storyMovedName(const TelegramStoryPeer& peer);
// The announcement of a move, with "**" runs.
QString storiesMovedText(const AppLocalizations& l10n, const TelegramStoryPeer& peer, bool hide);

enum class StoryMenuAction { open, hide };
struct StoryMenuEntry {
    StoryMenuAction action = StoryMenuAction::open;
    QString key;
    QString label;
    bool operator==(const StoryMenuEntry&) const = default;
};
// Open (only for a peer with a chat: "Open Channel" or "Send Message"), then
// hide or, in the hidden row, unhide.
std::vector<StoryMenuEntry> storyMenuEntries(const AppLocalizations& l10n, const TelegramStoryPeer& peer, bool hidden);

// Runs the moves of one app run; kept by the container so that an undo
// outlives the row and the menu that started it.
class StoriesMover {
public:
    struct Uses {
        ProviderContainer* container = nullptr;
        std::shared_ptr<ChatService> service;
        std::shared_ptr<Clock> clock;
    };
    // How a move tells the user; a test listens instead of the snacks.
    struct Say {
        // The move went through: the peer moved, which way, and the undo.
        std::function<void(const TelegramStoryPeer& peer, bool hide, std::function<void()> undo)> moved;
        std::function<void(const ChatException& error)> failed;
    };

    explicit StoriesMover(Uses uses);
    ~StoriesMover();

    // Hides (true) or unhides the peer's stories; true when the bridge took it.
    QCoro::Task<bool> move(TelegramStoryPeer peer, bool hide, std::optional<QString> account, bool announce, Say say);
    // The same, started here, told in snacks over from's window.
    void start(QWidget* from, TelegramStoryPeer peer, bool hide, std::optional<QString> account);

private:
    Say snacksOver(QWidget* from);
    QCoro::Task<void> moving(TelegramStoryPeer peer, bool hide, std::optional<QString> account, bool announce, Say say);

    Uses uses_;
    TaskScope tasks_;  // last: cancelled first
};

// One mover for the run of the container.
extern const Provider<std::shared_ptr<StoriesMover>> storiesMoverProvider;

// Hides or unhides and announces it (the viewer's menu and the row's).
void setStoriesHidden(QWidget* from, ProviderContainer& container, std::optional<QString> account, bool hide,
                      const TelegramStoryPeer& peer);

// The long-press menu of a story cell: at the pointer for a secondary
// click, else beside the cell. openChat opens the peer's chat (empty: no
// open entry).
void showStoryMenu(QWidget* cell, ProviderContainer& container, std::optional<QString> account,
                   std::optional<QPoint> at, bool hidden, const TelegramStoryPeer& peer,
                   std::function<void(QWidget* from, const QString& room, const QString& title)> openChat);

} // namespace tolm
