#pragma once
// Picking a person of the own network: a search field over one painted list
// of person tiles. Without a query the list holds the user's contacts (the
// people of the direct chats on the own network and the directory's, without
// bridge ghosts and without the user); with one it asks the service's people
// search once typing rests for 300 ms, and shows only the answer to the
// latest query. Element keys: "people-search", "people-search-field",
// "people-rows" (rows are rectangles of the painted list), "people-note".

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/directory.h"
#include "data/group_ref.h"
#include "data/models.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainter;
class QVBoxLayout;

namespace tolm {
class AppLocalizations;
class AvatarCache;
class Clock;
class ProviderContainer;
class SearchPill;
class TimerHandle;
struct Theme;
} // namespace tolm

namespace tolm::contacts {

// Where the first case-insensitive match of query lies in text (start,
// length); none for an empty query, no match, or a text whose lower-case
// form has another length.
std::optional<std::pair<qsizetype, qsizetype>> highlightSpan(const QString& text, const QString& query);

// The one-line status under a person's name.
struct PersonStatus {
    QString text;
    bool accent = false;

    bool operator==(const PersonStatus&) const = default;
};
struct StatusFacts {
    std::optional<QString> subtitle;
    bool subtitleAccent = false;
    std::optional<UserIdentity> identity;
    QString query;
    bool ghost = false;
    // What the presence feed knows, at now (none: nothing known).
    std::optional<UserPresence> presence;
    QDateTime now;
};
PersonStatus personStatus(const AppLocalizations& l10n, const ServiceAccountIds& accounts, const Person& person,
                          const StatusFacts& facts);

// The contacts: direct chats on the own network and the directory's people,
// each once, without ghosts and without ownId, sorted by name ignoring case.
std::vector<Person> ownContacts(const ChatRows& chats, const std::vector<Person>& directory, const QString& ownId,
                                const std::function<bool(const QString&)>& isGhost);

// One painted person row.
struct PersonTileRow {
    Person person;
    PersonStatus status;
    bool picked = false;
    bool verified = false;
    bool dot = true;  // the online dot's place (not for service accounts and ghosts)
    bool online = false;
    std::optional<QString> tag;  // a role label after the name
    QImage picture;              // the decoded avatar; null: the initials
};

// Paints one tile (72 high) in box: avatar 46 with its pick mark, name,
// verified rosette, tag and status, the query coloured in name and status.
void paintPersonTile(QPainter& painter, const QRectF& box, const Theme& theme, const PersonTileRow& row,
                     const QString& query);

// The avatar pictures of painted person rows: the shared cache, and a loader
// that puts a picture's bytes there and then calls done. Each address is
// asked once; the target repaints when its picture is decoded.
class TilePictures {
public:
    using Fetch = std::function<void(const QString& address, std::function<void()> done)>;
    void set(std::shared_ptr<AvatarCache> cache, Fetch fetch);
    // The picture at 46 px, or a null image for now.
    QImage of(QWidget* target, const Person& person);

private:
    std::shared_ptr<AvatarCache> cache_;
    Fetch fetch_;
    std::set<QString> asked_;
};
// A loader of avatar bytes through the chat service into the run's cache,
// its work in scope; none when the service has no media.
TilePictures::Fetch serviceAvatarFetch(std::shared_ptr<ChatService> service, std::shared_ptr<AvatarCache> cache,
                                       TaskScope& scope);
TilePictures::Fetch serviceAvatarFetch(GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> cache, TaskScope& scope);

// The painted list: rows of 72, or a note, or a spinner at the top.
class PersonTiles : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PersonTiles(QWidget* parent = nullptr);
    void setRows(std::vector<PersonTileRow> rows, QString query);
    void setNote(std::optional<QString> note);
    void setSpinner(bool on);
    void setTappable(bool tappable);
    // Where rows' avatar pictures come from: the shared cache, and a loader
    // that puts a picture's bytes there and then calls done.
    using AvatarFetch = TilePictures::Fetch;
    void setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch);
    const std::vector<PersonTileRow>& rows() const { return rows_; }
    const std::optional<QString>& note() const { return note_; }
    bool spinner() const { return spinner_; }
    const QString& query() const { return query_; }
    QRectF rowRect(std::size_t row) const;

Q_SIGNALS:
    void personTapped(const tolm::Person& person);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScroll();
    // Window pixels per app pixel.
    double scale() const;
    double contentHeight() const;
    TilePictures pictures_;
    std::vector<PersonTileRow> rows_;
    QString query_;
    std::optional<QString> note_;
    bool spinner_ = false;
    bool tappable_ = true;
};

struct PeopleSearchOptions {
    std::function<void(const Person&)> onPick;
    std::set<QString> excluded;
    std::set<QString> selected;
    bool autofocus = false;
};

class PeopleSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{300};

    struct Uses {
        // The direct chats and the people search.
        GroupRef<ChatListOps> chatList;
        // Who the user is, and the people's presence.
        GroupRef<ProfileOps> profile;
        // Everybody, and the people's identities.
        GroupRef<DirectoryOps> directory;
        // The tiles' avatars.
        GroupRef<MediaOps> media;
        std::shared_ptr<Clock> clock;
        ServiceAccountIds accounts;
        // The directory's verified people.
        Watched<AsyncValue<std::set<QString>>> verified;
        std::shared_ptr<AvatarCache> avatarCache;
    };

    PeopleSearch(Uses uses, PeopleSearchOptions options, QWidget* parent = nullptr);
    ~PeopleSearch() override;

    // Shown between the field and the list (none: nothing).
    void setHeader(QWidget* header);
    void setSelected(std::set<QString> selected);
    // What the field's edits do: trims, drops the pending search, waits.
    void setQuery(const QString& text);

    const QString& query() const { return query_; }
    const std::optional<std::vector<Person>>& results() const { return results_; }
    const std::optional<ChatError>& error() const { return error_; }
    const std::vector<Person>& contacts() const { return contacts_; }
    SearchPill* field() const { return search_; }
    PersonTiles* tiles() const { return tiles_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshRows();
    void fetchIdentities(const std::vector<Person>& people);
    QCoro::Task<void> searching(QString query);
    QCoro::Task<void> loadingDirectory();
    QCoro::Task<void> loadingIdentities(std::vector<QString> ids);
    void watchPresence(const std::vector<PersonTileRow>& rows);
    bool isGhost(const QString& id) const;
    PersonTileRow rowOf(const Person& person, const QString& query) const;

    Uses uses_;
    PeopleSearchOptions options_;
    QString ownId_;
    QString server_;
    QString query_;
    std::optional<std::vector<Person>> results_;
    std::optional<ChatError> error_;
    std::unique_ptr<TimerHandle> timer_;
    std::vector<Person> contacts_;
    ChatRows chats_;
    std::vector<Person> directory_;
    std::map<QString, UserIdentity> identities_;
    std::set<QString> verified_;
    std::map<QString, std::optional<UserPresence>> presence_;
    std::map<QString, std::pair<FeedPtr<std::optional<UserPresence>>, Subscription>> presenceWatch_;
    SearchPill* search_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    PersonTiles* tiles_ = nullptr;
    std::shared_ptr<ChatRowsFeed> chatsFeed_;
    FeedPtr<UserProfile> ownProfile_;
    Subscription chatsWatch_;
    Subscription ownWatch_;
    Subscription verifiedWatch_;
    bool focused_ = false;
    bool presenceChanged_ = false;
    TaskScope tasks_;
};

// The search's uses as the container holds them.
PeopleSearch::Uses peopleSearchUses(ProviderContainer& container);

} // namespace tolm::contacts
