#pragma once
// Opening an own-group invite link and the pages around it. A URL counts as
// a group link only in its exact form (the web form on the chat host, or
// "com.vantor.chat://join?token=" with a 22-character token of letters,
// digits, "_" and "-"); anything else is left to the next opener before the
// server is asked anything. A link is checked with the directory; a group
// already in the chat list opens at once, any other shows the join sheet,
// (the Telegram join sheet with the own join), whose "Join Group" joins and
// opens the chat. The link host takes links
// handed to the app from outside while the user is signed in, one at a
// time; the invite-link page shows, copies, renews and closes a group's link.
// Element keys: "group-invite-link", "invite-link-value",
// "invite-link-copy", "invite-link-revoke", "invite-link-close".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/directory.h"
#include "data/group_ref.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class GroupedScaffold;
class IncomingLinks;
class InfoRow;
class OwnGroupOps;
class ProviderContainer;
class TelegramGroupOps;

// The token of a group link on this build's chat host, or none.
std::optional<QString> groupLinkTokenOf(const QUrl& url);

// Opens url when it is a group link: true when it was one (whatever became
// of it), false when it is none and the next opener should try.
QCoro::Task<bool> openGroupLink(QWidget* context, ProviderContainer& container, QUrl url);

// Takes group links handed to the app while it lives (with the signed-in
// home): the waiting one right after the start, then each new one, dropping
// links that come while one is being opened.
class GroupLinkHost : public QObject {
    Q_OBJECT
public:
    struct Uses {
        // The links handed to the app; none: nothing is taken.
        std::shared_ptr<IncomingLinks> links;
        // Opens one group link over the home (see openGroupLink).
        std::function<QCoro::Task<bool>(QWidget* home, QUrl url)> open;
    };

    GroupLinkHost(Uses uses, QWidget* home);
    ~GroupLinkHost() override;

    void take(const QUrl& url);
    bool busy() const { return busy_; }

private:
    QCoro::Task<void> opening(QUrl url);

    Uses uses_;
    QPointer<QWidget> home_;
    bool busy_ = false;
    Subscription links_;
    TaskScope tasks_;
};

// The host's uses as the container holds them.
GroupLinkHost::Uses groupLinkHostUses(ProviderContainer& container);

// The invite link of an own group the user may link to.
class GroupInviteLinkScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Reads and renews the link.
        GroupRef<TelegramGroupOps> telegramGroups;
        // Closes the link.
        GroupRef<OwnGroupOps> ownGroups;
    };

    GroupInviteLinkScreen(Uses uses, QString chatId, QWidget* parent = nullptr);
    ~GroupInviteLinkScreen() override;

    void copy();
    void revoke();
    void closeLink();
    const std::optional<QString>& link() const { return link_; }
    bool busy() const { return busy_; }

Q_SIGNALS:
    void backRequested();

private:
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<void> loading();
    QCoro::Task<void> revoking();
    QCoro::Task<void> closing();

    Uses uses_;
    QString chatId_;
    std::optional<QString> link_;
    bool loaded_ = false;
    bool busy_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    TaskScope tasks_;
};

// The page's uses as the container holds them.
GroupInviteLinkScreen::Uses groupInviteLinkUses(ProviderContainer& container);

void openGroupInviteLink(QWidget* from, ProviderContainer& container, const QString& chatId);

} // namespace tolm
