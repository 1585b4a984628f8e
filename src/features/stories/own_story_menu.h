#pragma once
// The menu of one of the user's own stories in the viewer: who can see it
// (the audience sheet), the playback speed of a video, keeping it on the
// profile or taking it off, saving its photo or video, and deleting it.
// Each change goes to the Telegram bridge and, once accepted, to the own
// stories, the open pinned and archive lists and the page at once; a
// refusal is told in a snack and changes nothing. The page stays held from
// before the menu opens until what it started has ended.
// Element keys: "story-own-menu", "story-own-privacy", "story-own-speed",
// "story-own-pin", "story-own-save", "story-own-delete",
// "story-delete-confirm".

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/stories/story_author_key.h"
#include "data/telegram/telegram_stories.h"
#include "widgets/glyph_font.h"
#include "widgets/popup_menu.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ChatException;
class PinnedStoriesNotifier;
class ProviderContainer;
class TelegramStoryOps;

// The one-line wording of an audience: "Everyone", "Everyone, except 2
// people", "Contacts", "Close Friends", "3 people"; empty for none.
QString storyPrivacyText(const AppLocalizations& l10n, const std::optional<StoryPrivacy>& audience);

enum class OwnStoryChoice { privacy, speed, pin, save, remove };

struct OwnStoryEntry {
    OwnStoryChoice choice = OwnStoryChoice::privacy;
    QString key;
    Glyph glyph = Glyph::visibility;
    QString text;
    QString detail;  // the privacy entry's second line
    bool danger = false;
    bool operator==(const OwnStoryEntry&) const = default;
};

// The entries in order: privacy; speed (only when offered); pin or unpin;
// save (only for a photo or a video); delete.
std::vector<OwnStoryEntry> ownStoryMenuEntries(const AppLocalizations& l10n, const TelegramStory& story,
                                               bool speedOffered);

// The popup of the entries (the privacy entry with its second line).
class OwnStoryMenuView : public PopupMenuFrame {
    Q_OBJECT
public:
    OwnStoryMenuView(const std::vector<OwnStoryEntry>& entries, QWidget* parent);
    const std::optional<OwnStoryChoice>& chosen() const { return chosen_; }
    void choose(OwnStoryChoice choice);

private:
    std::optional<OwnStoryChoice> chosen_;
};

class OwnStoryMenu : public QObject {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramStoryOps> stories;
        // The account's own stories: a story dropped, a story replaced
        // (none: nothing holds them here).
        std::function<void(const std::optional<QString>& account, std::int64_t id)> dropOwn;
        std::function<void(const std::optional<QString>& account, const TelegramStory& story)> replaceOwn;
        // The pinned list and the archive of an author, only while open;
        // null otherwise (the menu never starts a list).
        std::function<PinnedStoriesNotifier*(const StoryAuthorKey& key)> openPinned;
        std::function<PinnedStoriesNotifier*(const StoryAuthorKey& key)> openArchive;
        // Shows the entries at the anchor's bottom-right corner; none: dismissed.
        std::function<QCoro::Task<std::optional<OwnStoryChoice>>(QWidget* anchor, std::vector<OwnStoryEntry>)>
            choose;
        std::function<QCoro::Task<bool>(QWidget* parent)> confirmDelete;
        // The audience sheet in edit mode, from an audience; none: closed.
        std::function<QCoro::Task<std::optional<StoryPrivacy>>(QWidget* parent, std::optional<QString> account,
                                                               StoryPrivacy from)>
            audience;
        // The viewer's speed chooser from a speed; none: dismissed.
        std::function<QCoro::Task<std::optional<double>>(QWidget* anchor, double speed)> chooseSpeed;
        // The viewer's save of a story's file, with its own snacks.
        std::function<QCoro::Task<void>(QWidget* from, TelegramStoryPeer peer, TelegramStory story,
                                        std::optional<QString> account)>
            save;
        // A snack that replaces the one showing.
        std::function<void(QWidget* from, QString text)> say;
        std::function<void(QWidget* from, const ChatException& error)> failed;
    };

    struct Call {
        std::optional<QString> account;
        TelegramStoryPeer peer;
        std::function<void(const TelegramStory& story)> onChanged;
        std::function<void(std::int64_t id)> onDeleted;
        std::function<void(double speed)> onSpeed;  // video stories only
        std::function<void(bool held)> onHold;
        std::optional<double> speed;                // video stories only
        TelegramStory story;
    };

    // The menu lives under anchor (the menu button): when the page goes,
    // whatever the menu started stops there.
    OwnStoryMenu(Uses uses, QWidget* anchor);
    ~OwnStoryMenu() override;

    // Opens the menu and runs the chosen action to its end.
    QCoro::Task<void> run(Call call);
    // Runs it in the menu's own scope, then the menu deletes itself.
    void start(Call call);

private:
    QCoro::Task<void> remove(const Call& call);
    QCoro::Task<void> togglePinned(const Call& call);
    QCoro::Task<void> editPrivacy(const Call& call);

    Uses uses_;
    QPointer<QWidget> anchor_;
    TaskScope tasks_;  // last: cancelled first
};

// What the menu reaches in the app. The own stories, the audience sheet,
// the speed chooser and the save are other features' entries: they are
// handed in here by whoever binds them (empty: that entry does nothing).
OwnStoryMenu::Uses ownStoryMenuUsesOf(ProviderContainer& container);

// Opens the menu under anchor (owned by it) and runs it in its own scope;
// the menu deletes itself when done.
void showOwnStoryMenu(QWidget* anchor, OwnStoryMenu::Uses uses, OwnStoryMenu::Call call);

} // namespace tolm
