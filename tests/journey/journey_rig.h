#pragma once
// The journey's rig: the demo's servers (scripts/demo/demo.py with its seed
// and loopback sign-in page) in a throw-away folder, the program started
// exactly as its runner starts it (DesktopRunner and appMain) with its own
// XDG folders, and the user's hands and eyes on what it paints: widgets
// found by element name, painted chat rows and bubbles read back, menus and
// dialogs answered as a user answers them. Every wait has a deadline.

#include "data/models.h"
#include "features/chat_list/chat_tile.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {
class DesktopRunner;
class SingleInstance;
class MessageListView;
class MessageMenu;
namespace chatlist {
class ChatListScreen;
class ChatRowsView;
class FilterTabs;
}  // namespace chatlist
}  // namespace tolm

namespace tolm::journey {

using namespace std::chrono_literals;

// Polls cond while the event loop runs, up to the deadline.
bool until(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 20s);
// Lets the event loop run for a moment without waiting on anything (a
// frame or two, so that a click's follow-ups are delivered).
void settle();

// The demo's servers in their own data folder: started by the constructor,
// stopped (SIGTERM, as scripts/run stops them) by the destructor.
class DemoServers {
public:
    explicit DemoServers(const QString& folder);
    ~DemoServers();
    DemoServers(const DemoServers&) = delete;
    DemoServers& operator=(const DemoServers&) = delete;

    // Waits for ready.env and reads its host settings.
    bool waitReady(std::chrono::milliseconds deadline);
    const std::map<QString, QString>& hosts() const { return hosts_; }
    // What the demo printed, for failure messages.
    QString output() const;

private:
    QString folder_;
    QProcess process_;
    std::map<QString, QString> hosts_;
};

// The program: a main window hosted by the desktop runner, the app entry
// the runner starts, the single-instance claim. XDG folders and the demo's
// hosts must be in the environment before it starts.
class AppRun {
public:
    AppRun();
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Claims the instance and starts the app entry; false when another
    // instance holds the claim.
    bool start(QStringList arguments = {});
    QWidget* window() const;
    // Closes the window as its close button does and runs the event loop
    // until the application quits or the deadline passes; true when it quit.
    bool closeAndAwaitQuit(std::chrono::milliseconds deadline);
    // Ends the run as the process end does: the runner and its window go,
    // the instance's claim is released.
    void end();
    bool ended() const { return runner_ == nullptr; }

private:
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<DesktopRunner> runner_;
};

// ---- eyes

// The visible widget with the element name, searched in every top-level
// window (the main window, dialogs, pop-ups); null when none shows.
QWidget* shown(const QString& name);
template <class T>
T* shownAs(const QString& name) {
    return qobject_cast<T*>(shown(name));
}
// From now on, notes the element names of widgets as they show; what
// showed only for a moment (a browser that closes itself) is seen too.
void watchShows();
bool wasShown(const QString& name);

// The text a label, button or field shows (a field's hint when empty).
QString textOf(QWidget* widget);
// Every visible widget under the top-level windows, as "name (class) 'text'"
// lines: the failure messages' picture of the screen.
QString screenDump();
// Saves a picture of every visible top-level window into the journey's
// picture folder under label; returns the paths.
QStringList savePictures(const QString& label);

// Visible user-facing texts: labels, buttons, field hints, tab titles,
// painted chat rows. What a language check reads.
QStringList visibleTexts();
// The texts among these that belong to the other language's table (an
// English text in a Russian run and back): one language shows at a time.
QStringList otherLanguageTexts(const QStringList& texts, const AppLocalizations& shownLanguage);

// The chat list screen in view and its painted rows.
chatlist::ChatListScreen* listScreen();
struct PaintedRow {
    QString id;
    QString title;
    QString time;
    QString preview;  // the preview lines' pieces, joined with spaces
    std::set<QString> parts;  // the row layout's parts ("chat-unread", "chat-muted"...)
    double top = 0;
    double height = 0;
    std::int64_t unread = 0;
    bool muted = false;  // the row's marks: a muted row's counter and time are drawn quiet
    bool loud = false;   // unread and not muted
    ChatNetwork network = ChatNetwork::vantor;
};
std::vector<PaintedRow> paintedRows(chatlist::ChatRowsView* view);
std::optional<PaintedRow> paintedRow(chatlist::ChatRowsView* view, const QString& title);
QString describe(const std::vector<PaintedRow>& rows);

// The conversation in view and its painted bubbles.
MessageListView* messageList();
struct PaintedBubble {
    QString id;
    QString text;
    bool mine = false;
    MessageKind kind = MessageKind::text;
    MessageStatus status = MessageStatus::sent;
    bool edited = false;
    std::optional<QString> replyTo;  // the quoted message's id
    std::vector<QString> reactions;   // keys
    std::set<QString> parts;          // the row layout's parts
    std::size_t row = 0;
};
std::vector<PaintedBubble> paintedBubbles(MessageListView* list);
QString describe(const std::vector<PaintedBubble>& bubbles);

// ---- hands

void click(QWidget* widget);
void clickAt(QWidget* widget, QPointF point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {});
// Taps a painted chat row.
void tapRow(chatlist::ChatRowsView* view, const PaintedRow& row, Qt::MouseButton button = Qt::LeftButton);
// Taps a filter tab by its id.
bool tapTab(chatlist::FilterTabs* tabs, const QString& id);
void typeInto(QWidget* field, const QString& text);
// Opens the message menu of a bubble as the secondary click does.
void openBubbleMenu(MessageListView* list, const PaintedBubble& bubble);

// Runs open (which may block in a pop-up's own loop) and, once a pop-up menu
// shows, clicks its item with the text. Fails with the menu's items when
// the item is missing or no menu shows before the deadline.
// The message menu open over a window, if any; a click on one of its parts.
MessageMenu* openMessageMenu();
bool clickMenuPart(MessageMenu* menu, const QString& key);

struct MenuPick {
    bool picked = false;
    QStringList items;  // what the menu offered
};
MenuPick pickFromMenu(const std::function<void()>& open, const QString& item, std::chrono::milliseconds deadline = 10s);

// Runs open (which may block in a modal file dialog) and answers the dialog
// with the files, as a user picking them would.
bool answerFileDialog(const std::function<void()>& open, const QStringList& paths,
                      std::chrono::milliseconds deadline = 10s);

// A picture file for the attach step.
QString writePicture(const QString& folder);

} // namespace tolm::journey
