/*
 * Puts the group screens on top of a fake chat service that answers from fixed data, so they can
 * be drawn without a server. The sample functions take their dependencies from groupsContainer(),
 * which overrides the service, the clock and the service accounts. GroupsDemoService hands
 * requests to four small parts for the directory, the chat list, group management and the user's
 * own profile. Each sample then brings its screen into the state to be drawn and returns it under
 * the given parent, with the two join sheets wrapped in a SheetFrame.
 */
#pragma once
// The group screens for the pictures: the two steps of a new group with a
// few people picked, adding a member, the people search with an answer, the
// rights page of a group whose owner looks at it, its invite link page and
// the join sheet of a link.

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"
#include "features/telegram_manage/group_links.h"
#include "features/groups/group_rights_screen.h"
#include "features/groups/new_group_screens.h"
#include "features/telegram_manage/telegram_join.h"
#include "still_clock.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "support/not_built.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

#include <functional>
#include <memory>
#include <vector>

namespace tolm::screens {

// Timers fire at once: a typed query shows its answer in the picture.
class AtOnceClock final : public tolm::Clock {
public:
    QDateTime now() const override { return StillClock::at(); }
    std::unique_ptr<tolm::TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()> fire,
                                                  bool) override {
        // Runs the callback inside startTimer, before the caller has a handle, and the handle it
        // then gets is null. The delay and the flag are ignored, so a callback fires once per
        // start. One that starts a timer again each time it runs would recurse here without end.
        fire();
        return nullptr;
    }
};

// Builds a new list on each call. The samples pick people by index (0, 2 and 5), so a change of
// order changes who appears as chosen.
inline std::vector<tolm::Person> groupPeople() {
    using tolm::Person;
    return {Person{QStringLiteral("@anna:vantor.example"), QStringLiteral("Anna Petrova"), {}, QStringLiteral("anna")},
            Person{QStringLiteral("@boris:vantor.example"), QStringLiteral("Boris Orlov"), {}, QStringLiteral("boris")},
            Person{QStringLiteral("@dana:vantor.example"), QStringLiteral("Dana White"), {}, QStringLiteral("dana")},
            Person{QStringLiteral("@ivan:vantor.example"), QStringLiteral("Ivan Sidorov"), {}, QStringLiteral("ivan")},
            Person{QStringLiteral("@lena:vantor.example"), QStringLiteral("Lena Markova"), {}, std::nullopt},
            Person{QStringLiteral("@max:vantor.example"), QStringLiteral("Max Brown"), {}, QStringLiteral("max")}};
}

class GroupsDemoDirectory final : public tolm::NotBuiltDirectory {
public:
    QCoro::Task<std::vector<tolm::Person>> everybody() override { co_return groupPeople(); }
    QCoro::Task<std::map<QString, tolm::UserIdentity>> getIdentities(std::vector<QString> ids) override {
        std::map<QString, tolm::UserIdentity> out;
        // Numbers follow the place in the request and not the person: the first id asked for gets
        // 71231, the next 71232. The same person can therefore have another number in another
        // request, and an id listed twice keeps the later one.
        std::int64_t n = 71230;
        for (const QString& id : ids) {
            tolm::UserIdentity identity;
            identity.userId = id;
            identity.id = ++n;
            // Takes the part between the leading @ and the colon: in "@anna:vantor.example" the
            // colon is at 5, so four characters from index 1 give "anna".
            identity.username = id.mid(1, id.indexOf(QLatin1Char(':')) - 1);
            out[id] = identity;
        }
        co_return out;
    }
};

class GroupsDemoChatList final : public tolm::NotBuiltChatList {
public:
    std::shared_ptr<tolm::ChatRowsFeed> watchChats() override {
        auto feed = std::make_shared<tolm::ChatRowsFeed>([](const tolm::ChatSummaryPtr& c) { return c->id; });
        // The feed gets one empty list before it is handed out, so the demo user has no chats.
        feed->emit(tolm::ChatRows{});
        return feed;
    }
    QCoro::Task<std::vector<tolm::Person>> searchPeople(QString query) override {
        // Matches the display name only, in any letter case and anywhere in it: "an" finds Anna
        // Petrova, Dana White and Ivan Sidorov. An empty query matches everybody.
        std::vector<tolm::Person> found;
        for (const tolm::Person& p : groupPeople())
            if (p.name.contains(query, Qt::CaseInsensitive)) found.push_back(p);
        co_return found;
    }
};

class GroupsDemoManage final : public tolm::NotBuiltTelegramGroup {
public:
    // Gives the same answer for any chat id: a supergroup seen by its creator, at level 100.
    QCoro::Task<std::optional<tolm::TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        tolm::TelegramChatInfo info;
        info.own = true;
        info.kind = tolm::TelegramChatKind::supergroup;
        info.ownLevel = 100;
        info.role = tolm::TelegramMemberRole::creator;
        // Twelve flags matched by position, with the seventh, eighth and eleventh off. A change in
        // the order of the fields they fill would shift their meaning without an error.
        info.can = {true, true, true, true, true, true, false, false, true, true, false, true};
        info.permissions = tolm::TelegramMemberRights{tolm::TelegramMemberRight::send, tolm::TelegramMemberRight::invite};
        co_return info;
    }
    // Ignores the filter, the numbers and the ids, so each request gets the same four members and
    // a total of 4, even one that asks for a narrower set.
    QCoro::Task<std::optional<tolm::TelegramMembers>> telegramChatMembers(QString, int, tolm::TelegramMemberFilter,
                                                                          int, std::optional<QString>,
                                                                          std::optional<QString>) override {
        tolm::TelegramMembers members;
        const auto add = [&](const char* id, const char* name, tolm::TelegramMemberRole role, std::int64_t level) {
            tolm::TelegramMember m;
            m.peer = QString::fromUtf8(id);
            m.mxid = m.peer;
            m.name = QString::fromUtf8(name);
            m.role = role;
            m.level = level;
            members.members.push_back(m);
        };
        // The same id and name as in GroupsDemoProfile, which makes the signed-in user the creator
        // of this group. Keep the two in step.
        add("@me:vantor.example", "Kate Wilson", tolm::TelegramMemberRole::creator, 100);
        add("@anna:vantor.example", "Anna Petrova", tolm::TelegramMemberRole::admin, 50);
        add("@boris:vantor.example", "Boris Orlov", tolm::TelegramMemberRole::member, 0);
        add("@dana:vantor.example", "Dana White", tolm::TelegramMemberRole::member, 0);
        members.total = static_cast<std::int64_t>(members.members.size());
        co_return members;
    }
    QCoro::Task<std::optional<QString>> telegramChatLink(QString) override {
        co_return QStringLiteral("https://vantor.example/j/AbCdEfGhIjKlMnOpQrSt_-");
    }
};

class GroupsDemoProfile final : public tolm::NotBuiltProfile {
public:
    tolm::FeedPtr<tolm::UserProfile> watchOwnProfile() override {
        return std::make_shared<tolm::Feed<tolm::UserProfile>>(
            tolm::UserProfile{QStringLiteral("@me:vantor.example"), QStringLiteral("Kate Wilson"), {}, {}});
    }
};

class GroupsDemoService final : public tolm::NotBuiltChatService {
public:
    // Registers the addresses of the service's own members. They are already constructed when this
    // body runs and live as long as the service; a copy of the service would still point at the
    // parts of the first one.
    GroupsDemoService() {
        Answers a;
        a.directory = &directory_;
        a.chatList = &chats_;
        a.telegramGroups = &manage_;
        a.profile = &profile_;
        answerWith(a);
    }

private:
    GroupsDemoDirectory directory_;
    GroupsDemoChatList chats_;
    GroupsDemoManage manage_;
    GroupsDemoProfile profile_;
};

// Made on the first call and then shared by the samples until the program ends, so provider state
// that one sample leaves behind is there for the next. The pointers are converted to their base
// types to give each override a value of the interface type.
inline tolm::ProviderContainer& groupsContainer() {
    static auto container = std::make_unique<tolm::ProviderContainer>(std::vector<tolm::Override>{
        tolm::chatServiceProvider.overrideWithValue(
            std::shared_ptr<tolm::ChatService>(std::make_shared<GroupsDemoService>())),
        tolm::clockProvider.overrideWithValue(std::shared_ptr<tolm::Clock>(std::make_shared<AtOnceClock>())),
        tolm::serviceAccountsProvider.overrideWithValue(tolm::ServiceAccountIds::forDomain(QStringLiteral("vantor.example"))),
    });
    return *container;
}

// Shows the first step with Anna, Dana and Max picked, through the same toggle that changes the
// choice.
inline QWidget* newGroupMembersSample(QWidget* parent) {
    auto* screen = new tolm::NewGroupMembersScreen(tolm::newGroupMembersUses(groupsContainer()), parent);
    const auto people = groupPeople();
    screen->toggle(people[0]);
    screen->toggle(people[2]);
    screen->toggle(people[5]);
    return screen;
}

inline QWidget* newGroupSample(QWidget* parent) {
    const auto people = groupPeople();
    auto* screen = new tolm::NewGroupScreen(tolm::newGroupUses(groupsContainer()), {people[0], people[2]}, parent);
    screen->nameField()->setText(QStringLiteral("Weekend hikers"));
    // QLineEdit sends textEdited only for edits by the user, not for setText, so it is emitted by
    // hand; otherwise whatever listens to it would not learn of the name.
    Q_EMIT screen->nameField()->textEdited(screen->nameField()->text());
    return screen;
}

inline QWidget* addMemberSample(QWidget* parent) {
    // Both ids passed here are also in the member list that GroupsDemoManage returns.
    return new tolm::AddMemberScreen(tolm::addMemberUses(groupsContainer()), QStringLiteral("!grp:vantor.example"),
                                     {QStringLiteral("@anna:vantor.example"), QStringLiteral("@boris:vantor.example")},
                                     parent);
}

inline QWidget* peopleSearchSample(QWidget* parent) {
    tolm::contacts::PeopleSearchOptions options;
    options.selected = {QStringLiteral("@dana:vantor.example")};
    // On a grouped page, as every screen that embeds it shows it.
    auto* page = new tolm::GroupedScaffold(QStringLiteral("Add member"), parent);
    auto* search = new tolm::contacts::PeopleSearch(tolm::contacts::peopleSearchUses(groupsContainer()), options, page);
    // Fills in the visible text, while setQuery below hands over the search itself. Both need the
    // same string, or the field would not fit the results. Of the three people "an" finds, Dana is
    // already in the selected set.
    search->field()->field()->setText(QStringLiteral("an"));
    search->setQuery(QStringLiteral("an"));
    page->setBody(search);
    return page;
}

inline QWidget* groupRightsSample(QWidget* parent) {
    return new tolm::GroupRightsScreen(tolm::groupRightsUses(groupsContainer()), QStringLiteral("!grp:vantor.example"),
                                     parent);
}

inline QWidget* groupInviteLinkSample(QWidget* parent) {
    return new tolm::GroupInviteLinkScreen(tolm::groupInviteLinkUses(groupsContainer()),
                                         QStringLiteral("!grp:vantor.example"), parent);
}

// The join sheet at the bottom of a dimmed window, as it shows.
// A bottom sheet drawn in a picture over a dimmed page: centred, at most 640 px wide.
class SheetFrame final : public QWidget {
public:
    // The base class is constructed before sheet_, so the factory can already use this frame as a
    // parent. It is called once, here, and must not return null, as the result is used unchecked.
    SheetFrame(QWidget* parent, const std::function<QWidget*(QWidget* frame)>& makeSheet)
        : QWidget(parent), sheet_(makeSheet(this)) {
        sheet_->setWindowFlags(Qt::Widget);  // drawn in the picture, not as a window of its own
        // Changing the window flags can hide a widget, so it is shown again after that step.
        sheet_->show();
    }

protected:
    // Keeps the sheet at the bottom edge, centred: a frame 1000 wide gives a sheet of 640 at x =
    // 180, one 400 wide a sheet of 400 at x = 0. The height is read from the size hint only on a
    // resize. A sheet taller than the frame gets a negative y and loses its top.
    void resizeEvent(QResizeEvent*) override {
        const int w = std::min(width(), 640);
        const int h = sheet_->sizeHint().height();
        sheet_->setGeometry((width() - w) / 2, height() - h, w, h);
    }
    // A widget paints before its children, so the dimming lies behind the sheet and does not
    // darken it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }

private:
    // Not deleted here: both factories below parent the sheet to the frame, and Qt deletes it with
    // the frame.
    QWidget* sheet_;
};

inline QWidget* groupJoinSheetSample(QWidget* parent) {
    return new SheetFrame(parent, [](QWidget* frame) -> QWidget* {
        tolm::TelegramLinkInfo info;
        info.kind = tolm::TelegramChatKind::supergroup;
        info.title = QStringLiteral("Weekend hikers");
        info.members = 12;
        // The join callback does no joining; it answers JoinOutcome::later() at once.
        return new tolm::TelegramJoinSheet(tolm::telegramJoinSheetUses(groupsContainer()),
                                           QStringLiteral("https://chat.vantor.example/j/AbCdEfGhIjKlMnOpQrSt_-"), info,
                                           std::nullopt,
                                           []() -> QCoro::Task<tolm::JoinOutcome> { co_return tolm::JoinOutcome::later(); },
                                           false, frame);
    });
}

// A Telegram channel that takes join requests, with its description.
inline QWidget* telegramJoinSheetSample(QWidget* parent) {
    return new SheetFrame(parent, [](QWidget* frame) -> QWidget* {
        tolm::TelegramLinkInfo info;
        info.kind = tolm::TelegramChatKind::channel;
        info.title = QStringLiteral("Harbour notes");
        info.about = QStringLiteral("Daily notes from the harbour: ships in and out, the weather and the fish market.");
        info.members = 12480;
        // Marks the channel as one that takes join requests, which the group sample leaves at its
        // default. This sample also passes an empty callback.
        info.request = true;
        return new tolm::TelegramJoinSheet(tolm::telegramJoinSheetUses(groupsContainer()),
                                           QStringLiteral("https://t.me/+Xb3kLmQp9aZhYjRk"), info, std::nullopt, {},
                                           std::nullopt, frame);
    });
}

} // namespace tolm::screens
