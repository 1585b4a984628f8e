#pragma once
// The one way to open a chat or a full-height section. While a desktop home
// is on screen both fill its chat pane (the middle column, with a page stack
// of its own and a placeholder when nothing is open); otherwise they push a
// page onto the nearest page stack. The pane's open chat is one shared value
// that the window title, the chat list and the chat screen read.

#include "base/registry/registry.h"
#include "base/registry/watched.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>

class QStackedLayout;

namespace tolm {

// Equal when the room ids are: the title is only what the opener knew.
struct OpenChat {
    QString roomId;
    std::optional<QString> title;
    bool operator==(const OpenChat& other) const { return roomId == other.roomId; }
};

class ChatPaneController final : public Notifier<std::optional<OpenChat>> {
public:
    ChatPaneController() : Notifier(std::nullopt) {}
    OpenChat open(const QString& roomId, const std::optional<QString>& title);
    void close();
};

// Makes a page (a chat screen, a section) inside parent.
using PageBuilder = std::function<QWidget*(QWidget* parent)>;
// Makes the page of an open chat. The composition root binds the
// conversation screen, with what it reads; unbound, a chat opens as an empty
// page that only knows its room (objectName "chat-screen", property "roomId").
using ChatScreenFactory =
    std::function<QWidget*(const QString& roomId, const std::optional<QString>& title, QWidget* parent)>;
extern const Provider<ChatScreenFactory> chatScreenFactoryProvider;

// A stack of pages, each shown over the one below; the first page stays.
// Pages come and go without animation. popped() names the page that left.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // Takes the page; name and argument tell it apart ("chat", room id).
    void push(QWidget* page, const QString& name = {}, const QString& argument = {});
    // Drops every page above the first one, without popped() for them.
    void removeAboveFirst();
    // Pops the top page (never the first one).
    bool pop();
    void popToFirst();
    int count() const;
    QWidget* top() const;
    QString nameAt(int index) const;
    QString argumentAt(int index) const;

    // The nearest stack above widget (none outside one).
    static PageStack* of(const QWidget* widget);
    // Pops the page that holds widget, when it is the top one.
    static bool popPageOf(QWidget* widget);

Q_SIGNALS:
    void popped(const QString& name, int countAfter);
    // The number of pages changed (a push, a pop, pages dropped).
    void countChanged(int count);

private:
    QStackedLayout* stack_;
};

// The home's middle column: a page stack whose first page is the
// placeholder, following chatPaneProvider. Element key "chat-pane".
class ChatPaneColumn : public QWidget {
    Q_OBJECT
public:
    // What the column is given by whoever makes it (chatPaneColumnUsesOf).
    struct Uses {
        Watched<std::optional<OpenChat>> open;
        // Forgets the open chat (its screen closed itself).
        std::function<void()> closeChat;
        // Makes the page of an open chat.
        std::function<QWidget*(const QString& roomId, const std::optional<QString>& title, QWidget* parent)>
            makeChat;
    };

    explicit ChatPaneColumn(Uses uses, QWidget* parent = nullptr);
    ~ChatPaneColumn() override;

    PageStack* pages() const { return pages_; }

protected:
    // Escape that no page took leaves a section (never a chat: the chat
    // screen has its own rules).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const std::optional<OpenChat>& next);
    void chatGone();

    Uses uses_;
    PageStack* pages_;
    std::optional<OpenChat> shown_;
    Subscription watch_;
};

// The column as the app makes it: the pane's value and the bound chat screen.
ChatPaneColumn::Uses chatPaneColumnUsesOf(ProviderContainer& container);

// True exactly while a desktop home is mounted; it also knows that home's
// pane column.
class ChatPaneActive final : public Notifier<bool> {
public:
    ChatPaneActive() : Notifier(false) {}
    void set(bool active, ChatPaneColumn* column);
    ChatPaneColumn* column() const { return column_.data(); }

private:
    QPointer<ChatPaneColumn> column_;
};

// The desktop layout is in force (the desktop home rather than the phone home).
extern const Provider<bool> desktopProvider;

extern const NotifierProvider<ChatPaneController> chatPaneProvider;
extern const NotifierProvider<ChatPaneActive> chatPaneActiveProvider;
// The forum of the chat open in the pane (set for a forum topic's row).
extern const StreamProvider<std::optional<QString>> openForumIdProvider;

// "Select a chat to start messaging" over the chat wallpaper.
QWidget* noChatPage(QWidget* parent);

// Opens a chat from a screen: in the pane while a desktop home is mounted,
// else as a page pushed onto the nearest stack. Never fails. The makers of
// screens bind these; a screen calls the openers in its Uses.
void openChat(QWidget* from, ProviderContainer& container, const QString& roomId,
              const std::optional<QString>& title = std::nullopt);
// Opens a full-height section the same way; in the pane it closes the chat.
void openSection(QWidget* from, ProviderContainer& container, const PageBuilder& builder);

// The sections one screen opens over another, named by what they show, so
// that no screen includes the header of a screen it opens.
enum class SectionKind {
    chatInfo,           // id: the room
    editContact,        // id: the person; values: first and last name to start with; flag: already a contact
    groupRights,        // id: the room
    groupInviteLink,    // id: the room
    addMember,          // id: the room; values: the people already in it
    newGroup,
    accountPage,        // id: the network's name
    telegramEdit,       // id: the room
    telegramNewGroup,   // id: the account, when flag (sectionNaming)
    telegramNewChannel, // id: the account, when flag (sectionNaming)
    settings,
    profilePhotos,      // id: the person; values: the avatar shown first, if any
    archive,            // id: the folder whose archive, when flag (else the main list's)
    forum,              // id: the forum's room; values: its title
    folders,            // id: the folder to edit, when flag (else the folders page)
    ownProfile,
    contacts,
    botStart,           // a bot the user has no chat with: botStartSection (widgets/bot_start_section.h)
    ownStories,         // the default Telegram account's own stories: the archive when flag, else My Stories
    postComments,       // id: the channel's room; values: postCommentsSection
    newPoll,            // id: the room; values: the event the poll answers, when flag
    pollVoters,         // id: the room; values: the poll's event, the poll and the results shown (features/polls)
    agentChat,          // id: the agent conversation; values: its name as known
    agentSettings,      // the agent's preferences
};

struct Section {
    SectionKind kind = SectionKind::chatInfo;
    QString id;
    QStringList values;
    bool flag = false;
    bool operator==(const Section&) const = default;
};

// The add-member page of a room, beside the people already in it.
inline Section addMemberSection(const QString& roomId, const std::set<QString>& present) {
    return Section{SectionKind::addMember, roomId, QStringList(present.begin(), present.end()), false};
}

// A person's profile photos, starting at the avatar shown.
inline Section profilePhotosSection(const QString& userId, const std::optional<QString>& avatar) {
    return Section{SectionKind::profilePhotos, userId, avatar ? QStringList{*avatar} : QStringList(), false};
}

// A channel post's comments: the post's event id (an album's: the message
// that carries the comments), the count its button showed, then the event
// ids of the messages the post shows (its album's, in order).
inline Section postCommentsSection(const QString& roomId, const QString& postId, std::int64_t shownCount,
                                   const QStringList& shownIds) {
    return Section{SectionKind::postComments, roomId, QStringList{postId, QString::number(shownCount)} + shownIds,
                   false};
}

// A section that names its id only when it has one (the flag says so).
inline Section sectionNaming(SectionKind kind, const std::optional<QString>& id) {
    return Section{kind, id.value_or(QString()), {}, id.has_value()};
}


// Opens a section from a screen the way that section always has: its page
// name and argument on the nearest stack, the pane otherwise, its own back.
// The composition root binds one per kind, with what it reads.
using SectionOpener = std::function<void(QWidget* from, const Section&)>;
class SectionOpeners {
public:
    SectionOpeners() = default;
    SectionOpeners(std::initializer_list<std::pair<const SectionKind, SectionOpener>> openers) : openers_(openers) {}
    // The opener bound for kind; empty when there is none.
    SectionOpener of(SectionKind kind) const;
    bool has(SectionKind kind) const { return static_cast<bool>(of(kind)); }

private:
    std::map<SectionKind, SectionOpener> openers_;
};
extern const Provider<SectionOpeners> sectionOpenersProvider;

// Opens what is bound for the section's kind; false (and nothing opens) when
// nothing is.
bool openSection(QWidget* from, ProviderContainer& container, const Section& section);
// Opens the section in a desktop box over from's window (widgets/desktop_box)
// rather than in the pane; false (and no box stays) when nothing opened.
bool openSectionInBox(QWidget* from, ProviderContainer& container, const Section& section);

// What a screen opens through the pane, as its maker binds it (paneOpenersOf).
struct PaneOpeners {
    std::function<void(QWidget* from, const QString& roomId, const std::optional<QString>& title)> chat;
    std::function<void(QWidget* from, const Section& section)> section;
    // The same in a desktop box.
    std::function<void(QWidget* from, const Section& section)> box;
};
PaneOpeners paneOpenersOf(ProviderContainer& container);

} // namespace tolm
