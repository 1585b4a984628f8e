#pragma once
// Who may see a story, and before posting two options of it: one bottom
// sheet with a main page (the audience, keep on my page, allow screenshots,
// confirm) and a page per audience list (the people excepted from everyone
// or from contacts, the close friends, the selected people). The same sheet
// edits the close-friends list alone. The sheet hands back what the user
// confirmed and changes nothing else but the close-friends list, which it
// saves to the bridge at once on Save List.
// Element keys: "story-privacy-main", "story-privacy-title",
// "story-privacy-everyone" .. "story-privacy-selected", "story-privacy-chosen",
// "story-allow-screenshots", "story-keep", "story-privacy-done",
// "story-privacy-exceptEveryone" .. (list pages), "story-privacy-back",
// "story-privacy-search", "story-privacy-list-done"; person rows are painted
// and found through StoryPeopleList::rowOf.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "data/telegram/telegram_stories.h"
#include "widgets/scrolled_rows.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tolm {

class SwitchRow;

// What the user chose for a story: the audience and the two options.
struct StoryChoices {
    StoryPrivacy privacy;
    bool pinned = true;       // keep on the profile after it expires
    bool noForwards = false;  // no downloads, screenshots or forwards

    bool operator==(const StoryChoices&) const = default;
};

// The choices of the last story posted in this run, for the next one; never stored.
class StoryChoicesNotifier final : public Notifier<StoryChoices> {
public:
    void remember(StoryChoices choices) { setState(std::move(choices)); }
};
extern const NotifierProvider<StoryChoicesNotifier> storyChoicesProvider;

// The people of the user's Telegram direct chats, for the audience lists: in
// chat-list order one person per Telegram user (the first chat wins), chats
// of another login than account skipped, sorted by the lower-cased name.
// server: the home server's name; the partner must be the bridge's ghost there.
std::vector<StoryPerson> storyPeopleOf(const std::vector<ChatSummaryPtr>& chats, const std::optional<QString>& account,
                                       const QString& server);

// The people of a list page, one painted widget: avatar, name, round check.
class StoryPeopleList final : public ScrolledRows {
    Q_OBJECT
public:
    explicit StoryPeopleList(QWidget* parent = nullptr);
    void setPeople(std::vector<StoryPerson> people, std::vector<std::int64_t> picked);
    const std::vector<StoryPerson>& people() const { return people_; }
    // The row of the person with that Telegram id, or -1.
    int rowOf(std::int64_t peer) const;
    // Told with the Telegram id of a tapped row.
    std::function<void(std::int64_t peer)> onToggle;

protected:
    int rowCount() const override { return int(people_.size()); }
    int rowPixels() const override;
    void pickRow(int row) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<StoryPerson> people_;
    std::vector<std::int64_t> picked_;
};

class StoryPrivacySheet : public QDialog {
    Q_OBJECT
public:
    enum class Page { main, exceptEveryone, exceptContacts, closeFriends, selected };

    struct Uses {
        // The people offered on the lists, as the chat list has them now.
        std::function<std::vector<StoryPerson>()> people;
        // Watched so the lists follow the chat list; may be empty.
        std::function<Subscription(std::function<void()> changed)> peopleChanged;
        // The saved close friends; a ChatException counts as none.
        std::function<QCoro::Task<std::vector<StoryPerson>>()> closeFriends;
        // Saves the list; the list the bridge holds now.
        std::function<QCoro::Task<std::vector<StoryPerson>>(std::vector<std::int64_t> peers)> saveCloseFriends;
    };
    struct Options {
        bool edit = false;              // editing a posted story: no options, other texts
        bool noForwards = false;
        bool pinned = true;
        bool closeFriendsOnly = false;  // the close-friends editor alone
    };

    StoryPrivacySheet(Uses uses, StoryPrivacy privacy, Options options, QWidget* parent = nullptr);
    ~StoryPrivacySheet() override;

    // The confirmed choices; none while open and after a dismissal.
    const std::optional<StoryChoices>& result() const { return result_; }

    // What the user does.
    void choose(StoryPrivacyKind kind);
    void openPage(Page page);
    void back();
    void done();
    void saveList();
    void toggle(std::int64_t peer);
    void setQuery(const QString& query);
    void setPinned(bool on);
    void setAllowScreenshots(bool on);

    StoryPrivacyKind kind() const { return kind_; }
    Page page() const { return page_; }
    const std::vector<std::int64_t>& picked() const { return picked_; }
    bool saving() const { return saving_; }
    // The line under an audience's row ("" for none).
    QString detail(StoryPrivacyKind kind) const;
    // The list of an audience (the close friends: empty until loaded).
    std::vector<std::int64_t> usersOf(StoryPrivacyKind kind) const;
    // The people shown on the list page now.
    std::vector<StoryPerson> shownPeople() const;
    bool closeFriendsLoaded() const { return closeFriends_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildMain();
    QWidget* buildList();
    void refresh();
    void showPage(Page page);
    QCoro::Task<void> readCloseFriends();
    QCoro::Task<void> saveCloseFriends(std::vector<std::int64_t> ids);
    void listSaved();

    Uses uses_;
    const Options options_;
    StoryPrivacyKind kind_;
    std::vector<std::int64_t> exceptEveryone_, exceptContacts_, selected_;
    std::optional<std::vector<std::int64_t>> closeFriends_;
    bool pinned_;
    bool noForwards_;
    Page page_ = Page::main;
    std::vector<std::int64_t> picked_;  // in the order they were ticked
    QString query_;
    bool saving_ = false;
    std::vector<StoryPerson> people_;
    std::optional<StoryChoices> result_;

    QStackedWidget* pages_ = nullptr;
    std::vector<QWidget*> kindRows_;
    SwitchRow* screenshots_ = nullptr;
    SwitchRow* keep_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLabel* listTitle_ = nullptr;
    QLabel* listNote_ = nullptr;
    QLabel* listEmpty_ = nullptr;
    QLineEdit* search_ = nullptr;
    StoryPeopleList* list_ = nullptr;
    QPushButton* listDone_ = nullptr;
    Subscription peopleWatch_;
    TaskScope tasks_;  // last: cancelled first
};

// Opens the sheet for the account over from and waits: the confirmed
// choices, or none when dismissed. The people and close friends come through
// the chat service of from's provider scope.
QCoro::Task<std::optional<StoryChoices>> showStoryPrivacySheet(QWidget* from, std::optional<QString> account,
                                                               StoryPrivacy privacy,
                                                               StoryPrivacySheet::Options options = {});

// The makings of a sheet for the account from the provider scope of from.
StoryPrivacySheet::Uses storyPrivacyUses(QWidget* from, std::optional<QString> account);

} // namespace tolm
