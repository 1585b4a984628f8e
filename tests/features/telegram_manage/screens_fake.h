/*
 * Stands in for the chat service with a Service whose parts note what a screen asked of them and
 * answer from plain fields the test fills in. The parts that can fail share one Faults, so a
 * failure set under an operation's name is thrown by the next call of that operation. A test
 * builds a Service, pushes a screen on the stack that pageStackIn makes, acts on it, calls settle
 * so queued work runs, then reads the records.
 */
#pragma once
// A chat service for the management screens: the chat's details and
// Telegram info, and every management call recorded, each able to fail with
// an exception the test sets.

#include "data/bridges/bridge_errors.h"
#include "data/providers.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::test::tg_screens {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// The failure an operation throws next, by its name.
struct Faults {
    std::map<QString, std::function<void()>> next;
    // A fault fires once: its entry is erased before the throw, so a retry of the same operation
    // succeeds. The function is copied out first because erasing destroys the stored one, and the
    // erase cannot wait because nothing after the throw runs.
    void check(const char* operation) {
        const auto it = next.find(QString::fromLatin1(operation));
        if (it == next.end()) return;
        auto thrower = it->second;
        next.erase(it);
        thrower();
    }
    // One fault waits per name, so a second fail or refuse for the same operation replaces the
    // first. The name must be spelled as in the check call, such as "renameChat"; a name that no
    // check uses just stays in the map.
    void fail(const char* operation, ChatError error) {
        next[QString::fromLatin1(operation)] = [error] { throw ChatException(error); };
    }
    void refuse(const char* operation, const char* code) {
        const QString c = QString::fromLatin1(code);
        next[QString::fromLatin1(operation)] = [c] { throw TelegramRefusal(c, QStringLiteral("refused")); };
    }
};

struct Edit {
    std::optional<QString> about;
    std::optional<QString> username;
    bool operator==(const Edit&) const = default;
};

struct TopicEdit {
    QString room;
    std::optional<QString> account;
    std::optional<bool> closed;
    std::optional<QString> title;
};

// Calls are written down before the fault check, so a failed call still leaves its record. The
// chat info and link lookups leave none.
struct Manage : NotBuiltTelegramGroup {
    explicit Manage(Faults& f) : faults(f) {}
    Faults& faults;
    std::map<QString, TelegramChatInfo> infos;
    std::optional<QString> link = u8("https://t.me/+AbCdEf");
    QString freshLink = u8("https://t.me/+NewOne");
    std::vector<Edit> edits;
    std::vector<std::pair<TelegramMemberRights, std::optional<std::chrono::seconds>>> permissions;
    int revokes = 0;
    // Groups holds a reference to this list and adds "rename" to it, while telegramEditChat adds
    // "edit". A screen that renames and then edits leaves {"rename", "edit"}.
    std::vector<QString> calls;  // in order
    std::vector<QString> topics;  // the titles of new topics
    std::optional<QString> topicRoom;
    std::vector<TopicEdit> topicEdits;
    std::vector<TelegramMember> restricted;
    std::vector<std::pair<TelegramMemberFilter, int>> memberAsks;  // filter, limit

    // The limit is recorded but not applied, and filters other than restricted get an empty list.
    // With two entries in restricted, that filter answers two members and a total of 2, and
    // another filter answers no members and a total of 0.
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int limit, TelegramMemberFilter filter,
                                                                     int, std::optional<QString>,
                                                                     std::optional<QString>) override {
        memberAsks.emplace_back(filter, limit);
        faults.check("telegramChatMembers");
        TelegramMembers out;
        if (filter == TelegramMemberFilter::restricted) out.members = restricted;
        out.total = static_cast<std::int64_t>(out.members.size());
        co_return std::optional<TelegramMembers>(std::move(out));
    }
    QCoro::Task<std::optional<QString>> telegramCreateTopic(QString, QString title) override {
        topics.push_back(title);
        faults.check("telegramCreateTopic");
        std::optional<QString> out = topicRoom;
        co_return out;
    }
    QCoro::Task<void> telegramEditTopic(QString room, std::optional<QString> account, std::optional<bool> closed,
                                        std::optional<QString> title) override {
        topicEdits.push_back({room, account, closed, title});
        faults.check("telegramEditTopic");
        co_return;
    }

    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId, std::optional<QString>) override {
        faults.check("telegramChatInfo");
        std::optional<TelegramChatInfo> out;
        if (auto it = infos.find(chatId); it != infos.end()) out = it->second;
        co_return out;
    }
    QCoro::Task<void> telegramEditChat(QString, std::optional<QString> about, std::optional<QString> username,
                                       std::optional<QString>) override {
        calls.push_back(u8("edit"));
        edits.push_back({about, username});
        faults.check("telegramEditChat");
        co_return;
    }
    QCoro::Task<void> telegramSetPermissions(QString, TelegramMemberRights rights,
                                             std::optional<std::chrono::seconds> slowMode,
                                             std::optional<QString>) override {
        permissions.emplace_back(rights, slowMode);
        faults.check("telegramSetPermissions");
        co_return;
    }
    QCoro::Task<std::optional<QString>> telegramChatLink(QString) override {
        faults.check("telegramChatLink");
        std::optional<QString> out = link;
        co_return out;
    }
    // Answers freshLink and leaves link as it is, so a later telegramChatLink still gives the
    // earlier link unless the test changes it. Failed attempts count in revokes too.
    QCoro::Task<QString> telegramRevokeLink(QString) override {
        ++revokes;
        faults.check("telegramRevokeLink");
        QString out = freshLink;
        co_return out;
    }
};

struct Groups : NotBuiltGroup {
    Groups(Faults& f, std::vector<QString>& c) : faults(f), calls(c) {}
    Faults& faults;
    std::vector<QString>& calls;
    std::map<QString, FeedPtr<std::optional<ChatDetails>>> details;
    std::vector<QString> renames;
    std::vector<QString> deleted;
    std::vector<std::optional<OutgoingFile>> avatars;

    // The first ask for a chat makes its feed, holding nullopt until details come; later asks get
    // the same feed. That lets setDetails run before a screen watches the chat or while it is
    // open.
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) override {
        auto& feed = details[chatId];
        if (!feed) feed = std::make_shared<Feed<std::optional<ChatDetails>>>(std::nullopt);
        return feed;
    }
    QCoro::Task<void> renameChat(QString, QString name) override {
        calls.push_back(u8("rename"));
        renames.push_back(name);
        faults.check("renameChat");
        co_return;
    }
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool) override {
        deleted.push_back(chatId);
        faults.check("deleteTelegramChat");
        co_return;
    }
    QCoro::Task<void> setChatAvatar(QString, std::optional<OutgoingFile> picture) override {
        avatars.push_back(picture);
        faults.check("setChatAvatar");
        co_return;
    }
};

struct Own : NotBuiltOwnGroup {
    explicit Own(Faults& f) : faults(f) {}
    Faults& faults;
    int closed = 0;
    QCoro::Task<void> closeGroupLink(QString) override {
        ++closed;
        faults.check("closeGroupLink");
        co_return;
    }
};

struct Sent {
    QString chat;
    QString text;
    bool operator==(const Sent&) const = default;
};

struct Timeline : NotBuiltTimeline {
    explicit Timeline(Faults& f) : faults(f) {}
    Faults& faults;
    std::vector<Sent> sent;
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions) override {
        sent.push_back({chatId, text});
        faults.check("sendText");
        co_return;
    }
};

// This part holds no Faults, so neither method can be made to fail by name; openSavedMessages
// counts the call and gives a fixed room.
struct Chats : NotBuiltChatList {
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>(chatRowKey);
    int savedOpened = 0;
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    QCoro::Task<QString> openSavedMessages() override {
        ++savedOpened;
        co_return u8("!saved:hs");
    }
};

struct Session : NotBuiltSession {
    Feed<bool> signedIn{true};
    Feed<bool>& loggedIn() override { return signedIn; }
};

struct Service : NotBuiltChatService {
    // Members are built in the order they stand here. Faults goes first because four of the parts
    // keep a reference to it, and manage goes before groups because groups takes manage.calls.
    Faults faults;
    Session session;
    Manage manage{faults};
    Groups groups{faults, manage.calls};
    Own own{faults};
    Timeline timeline{faults};
    Chats chats;
    Service() {
        // The answers point at this object's own members, so they hold only while the service
        // lives at this address.
        Answers a;
        a.telegramGroups = &manage;
        a.groups = &groups;
        a.ownGroups = &own;
        a.timeline = &timeline;
        a.chatList = &chats;
        a.session = &session;
        answerWith(a);
    }
    void setDetails(const QString& chatId, ChatDetails d) {
        groups.watchChatDetails(chatId)->emit(std::optional<ChatDetails>(std::move(d)));
    }
};

inline ChatDetails detailsOf(const char* id, const char* title, bool canRename = true, bool canAvatar = true) {
    ChatDetails d;
    d.chatId = QString::fromUtf8(id);
    d.title = QString::fromUtf8(title);
    d.canRename = canRename;
    d.canChangeAvatar = canAvatar;
    return d;
}

inline TelegramChatInfo managedInfo(TelegramChatKind kind, TelegramMemberRole role = TelegramMemberRole::creator) {
    TelegramChatInfo info;
    info.kind = kind;
    info.role = role;
    info.manage = true;
    info.can.changeInfo = true;
    info.can.invite = true;
    info.can.inviteLink = true;
    info.can.ban = true;
    info.can.promote = true;
    return info;
}

// Lets the event loop run the queued coroutine steps.
// The light-theme page stack at phone width that the screens are pushed on,
// shown offscreen inside the scope, with a blank root page.
inline PageStack* pageStackIn(ProviderScope& scope) {
    auto* theme = new ThemeScope(Theme::light(false));
    scope.setChild(theme);
    auto* column = new QVBoxLayout(theme);
    auto* stack = new PageStack(theme);
    column->addWidget(stack);
    // With the blank root the count starts at 1, so one screen pushed by a test makes it 2.
    stack->push(new QWidget, QStringLiteral("root"));
    scope.resize(390, 900);
    // Set before show, this attribute lets the widgets be laid out and count as visible without a
    // window on the screen.
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    return stack;
}

// One pass does not wait for events still to come, and a resumed step may queue the next one, so
// several passes are made. Work behind a timer that is not yet due may stay undone.
inline void settle(int turns = 20) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

} // namespace tolm::test::tg_screens
