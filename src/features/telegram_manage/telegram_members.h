#pragma once
// The people of a Telegram group or channel, and of an own group, which the
// chat service answers through the same member pages.
// - TelegramMembersSection: the members block of a group's info page: the
//   administrators row, "Search members", the add row, the first 50
//   members and the row that opens them all. Until its first page it shows
//   the page's plain member list; when the bridge hides the members, only
//   the administrators. Keys "tg-members-<chat id>", "tg-members",
//   "tg-members-hidden", "tg-admins-row", "tg-members-search",
//   "tg-add-members", "tg-members-all", "tg-member-rows".
// - TelegramMembersScreen: the whole list under one filter, paged by 200 as
//   it is scrolled, searched 300 ms after typing rests. Keys
//   "tg-members-screen", "tg-members-field", "tg-members-list",
//   "tg-members-none".
// - TelegramMemberRows: the painted member rows both use; a row's parts are
//   rectangles "tg-member-<peer>" and "tg-role-<peer>".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QVBoxLayout;
class QLabel;

namespace tolm {

class AvatarCache;
class Clock;
class GroupedScaffold;
class MediaOps;
class ProfileOps;
class ProviderContainer;
class SearchPill;
class TelegramGroupOps;
class TimerHandle;
struct Section;

// The server of the bridge's ghosts (the service bot's), which member rows
// name people by; empty when unknown.
QString telegramGhostServer(ProviderContainer& container);

// What the members screen and section read, and what they open.
struct TelegramMembersUses {
    // The member pages.
    GroupRef<TelegramGroupOps> telegramGroups;
    // The presence of own-group members.
    GroupRef<ProfileOps> profile;
    // The rows' pictures, with the avatar cache (none: no pictures).
    GroupRef<MediaOps> media;
    std::shared_ptr<AvatarCache> avatars;
    std::shared_ptr<Clock> clock;
    // The service bot, whose server names the ghosts.
    QString ghostServer;  // the server of the Telegram bridge's people
    // openTelegramMember and showTelegramMemberMenu.
    std::function<QCoro::Task<bool>(QPointer<QWidget> from, QString chatId, TelegramMember member)> openMember;
    std::function<QCoro::Task<bool>(QPointer<QWidget> row, QString chatId, TelegramChatInfo info,
                                    TelegramMember member)>
        memberMenu;
    // The add row: a Telegram chat's own add screen, an own group's add-member section.
    std::function<void(QWidget* from, const QString& chatId, const TelegramChatInfo& info,
                       std::function<void(bool added)> done)>
        addTelegramMembers;
    std::function<void(QWidget* from, const Section& section)> openSection;
};

// The uses as the container holds them; container must outlive them.
TelegramMembersUses telegramMembersUses(ProviderContainer& container);

// A member row as painted: the person (the Matrix id, else the peer's
// ghost), the status line, the role label.
contacts::PersonTileRow telegramMemberRow(const AppLocalizations& l10n, const TelegramMember& member,
                                          const QDateTime& now, const std::optional<UserPresence>& presence,
                                          const std::optional<QString>& label, const QString& ghostServer);

// The rows of members: in a card (fixed height, no scrolling) or as a
// scrolling list with a spinner row at its end while more are expected.
class TelegramMemberRows : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TelegramMemberRows(bool scrolling, QWidget* parent = nullptr);
    void setRows(std::vector<TelegramMember> members, std::vector<contacts::PersonTileRow> rows, QString highlight);
    void setSpinner(bool on);
    void setAvatars(std::shared_ptr<AvatarCache> cache, contacts::TilePictures::Fetch fetch);
    const std::vector<TelegramMember>& members() const { return members_; }
    const std::vector<contacts::PersonTileRow>& rows() const { return rows_; }
    bool spinner() const { return spinner_; }
    // A row part by key ("tg-member-<peer>", "tg-role-<peer>"), in viewport coordinates.
    std::optional<QRectF> rectOf(const QString& key) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(const tolm::TelegramMember& member);
    void menuAsked(const tolm::TelegramMember& member, QPoint global);
    // The spinner row was painted: the next page is wanted.
    void endReached();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF rowRect(std::size_t row) const;
    // Window pixels per app pixel.
    double scale() const;
    double contentHeight() const;
    void updateScroll();
    bool scrolling_;
    contacts::TilePictures pictures_;
    std::vector<TelegramMember> members_;
    std::vector<contacts::PersonTileRow> rows_;
    QString highlight_;
    bool spinner_ = false;
};

// The presence of own-group members (they carry a power level), watched
// while their rows are listed; changed is told after any news.
class MemberPresence {
public:
    MemberPresence(GroupRef<ProfileOps> profile, std::function<void()> changed);
    void watch(const std::vector<TelegramMember>& members);
    std::optional<UserPresence> of(const TelegramMember& member) const;
    // The owner has taken in the news told; the next news is told again.
    void settled() { told_ = false; }

private:
    bool told_ = false;
    GroupRef<ProfileOps> profile_;
    std::function<void()> changed_;
    std::map<QString, std::optional<UserPresence>> known_;
    std::map<QString, std::pair<FeedPtr<std::optional<UserPresence>>, Subscription>> feeds_;
};

class TelegramMembersScreen;

struct TelegramMembersOptions {
    TelegramMemberFilter filter = TelegramMemberFilter::all;
    bool channel = false;
    bool search = false;  // the field takes the focus at once
    bool pick = false;    // a tap closes the screen with the member
    std::optional<QString> title;
    std::optional<QString> note;
    std::function<std::optional<QString>(const TelegramMember&)> label;
    // Replaces the tap; true: the list changed.
    std::function<QCoro::Task<bool>(QWidget*, TelegramMember)> onTap;
    // The chat's info: with it a member's menu offers what the user's rights reach.
    std::optional<TelegramChatInfo> info;
    // Rows under the search field, made for the screen (which reloads on reload()).
    std::function<QWidget*(TelegramMembersScreen* screen)> header;
};

class TelegramMembersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPage = 200;
    static constexpr std::chrono::milliseconds kPause{300};

    TelegramMembersScreen(TelegramMembersUses uses, QString chatId, TelegramMembersOptions options,
                          QWidget* parent = nullptr);
    ~TelegramMembersScreen() override;

    // One more page, unless one runs, the list failed or is complete.
    void next();
    void reload();
    void search(const QString& text);
    void tap(const TelegramMember& member);
    void menu(const TelegramMember& member);
    // Asks for the page of member again, so the bridge lists it anew.
    QCoro::Task<void> relist(TelegramMember member);

    const std::vector<TelegramMember>& members() const { return members_; }
    const QString& query() const { return query_; }
    std::optional<std::int64_t> total() const { return total_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool moreExpected() const;
    bool noResults() const;
    TelegramMemberRows* list() const { return list_; }
    SearchPill* field() const { return field_; }
    QLabel* none() const { return none_; }
    GroupedScaffold* scaffold() const { return scaffold_; }

Q_SIGNALS:
    void backRequested();
    void picked(const tolm::TelegramMember& member);
    // The list may have changed (a tap routine said so).
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> paging(int generation);
    void refresh();
    void resetList();

    TelegramMembersUses uses_;
    QString chatId_;
    TelegramMembersOptions options_;
    std::vector<TelegramMember> members_;
    QString query_;
    std::optional<std::int64_t> total_;
    bool loading_ = false;
    bool failed_ = false;
    int generation_ = 0;
    bool focused_ = false;
    std::unique_ptr<MemberPresence> presence_;
    std::unique_ptr<TimerHandle> debounce_;
    GroupedScaffold* scaffold_ = nullptr;
    SearchPill* field_ = nullptr;
    TelegramMemberRows* list_ = nullptr;
    QLabel* none_ = nullptr;
    TaskScope tasks_;
};

class TelegramMembersSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstPage = 50;

    TelegramMembersSection(TelegramMembersUses uses, QString chatId, QWidget* parent = nullptr);
    ~TelegramMembersSection() override;

    // What shows until the first page (the plain member list); the section takes it.
    void setFallback(QWidget* fallback);
    // The chat's Telegram-style info (none: not known).
    void setInfo(const std::optional<TelegramChatInfo>& info);
    // Own groups: the chat's details changed (a join, a leave, a level).
    void detailsChanged();
    // Loads the first page (and the administrators) again.
    void load();

    const std::optional<TelegramMembers>& page() const { return page_; }
    const std::vector<TelegramMember>& admins() const { return admins_; }
    bool hidden() const { return hidden_; }
    bool channel() const;
    // Opens the member list; refreshes the section when it closes.
    TelegramMembersScreen* open(TelegramMemberFilter filter = TelegramMemberFilter::all, bool search = false);
    void add();

private:
    QCoro::Task<void> loading();
    QCoro::Task<void> loadingAdmins();
    void rebuild();
    void watchRows(TelegramMemberRows* rows);
    QWidget* fullBlock();
    QWidget* hiddenBlock();

    TelegramMembersUses uses_;
    QString chatId_;
    std::optional<TelegramChatInfo> info_;
    std::optional<TelegramMembers> page_;
    std::vector<TelegramMember> admins_;
    bool hidden_ = false;
    bool adminsAsked_ = false;
    std::unique_ptr<MemberPresence> presence_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> fallback_;
    QWidget* shown_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm
