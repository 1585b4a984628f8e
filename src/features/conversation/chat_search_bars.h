#pragma once
// What draws the search inside a chat: the search header in place of the
// chat header (back, the "from:" caption, the query field, a ring or Clear),
// the search bar in place of the message input (jump to date, filter by
// user, the counter, the list toggle and, on the desktop, the arrows), the
// floating arrows of the phone look, and the list of found messages (one
// painted widget, fixed 70 px rows). All of them redraw from the
// controller on each of its changes.
// Element keys: "chat-search-header", "chat-search-back",
// "chat-search-caption", "chat-search-field", "chat-search-progress",
// "chat-search-clear", "chat-search-bar", "chat-search-calendar",
// "chat-search-from", "chat-search-count", "chat-search-up",
// "chat-search-down", "chat-search-list-toggle", "chat-search-arrows",
// "chat-search-list"; a list row's part "chat-search-result-" + event id.

#include "data/message_search.h"
#include "data/models.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolm {

class AvatarCache;
class BusyRing;
class ChatSearchController;
class GlyphButton;

// A line with the query lit: the spans to draw plain (false) and lit (true).
struct LitSpan {
    QString text;
    bool lit = false;
    bool operator==(const LitSpan&) const = default;
};
std::vector<LitSpan> litLine(const QString& line, const QString& query);

class ChatSearchHeader : public QWidget {
    Q_OBJECT
public:
    ChatSearchHeader(ChatSearchController& controller, bool desktop, QWidget* parent = nullptr);

    std::function<void()> onClose;
    // The screen is still moving the list to a found message or a day.
    void setBusy(bool busy);
    void focusField();
    QLineEdit* field() const { return field_; }
    void restyle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void submit();
    void clear();

    ChatSearchController& controller_;
    bool desktop_;
    bool busy_ = false;
    GlyphButton* back_ = nullptr;
    QLabel* caption_ = nullptr;
    QLineEdit* field_ = nullptr;
    QWidget* slot_ = nullptr;
    BusyRing* ring_ = nullptr;
    GlyphButton* clear_ = nullptr;
};

class ChatSearchBar : public QWidget {
    Q_OBJECT
public:
    ChatSearchBar(ChatSearchController& controller, bool desktop, QWidget* parent = nullptr);

    std::function<void()> onJumpToDate;
    // Given only where a sender may be chosen (groups).
    std::function<void()> onPickSender;
    void setSenderFilter(bool offered);
    void restyle();
    int barHeight() const { return desktop_ ? 46 : 44; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ChatSearchController& controller_;
    bool desktop_;
    bool senderFilter_ = false;
    GlyphButton* calendar_ = nullptr;
    GlyphButton* from_ = nullptr;
    QLabel* counter_ = nullptr;
    GlyphButton* up_ = nullptr;
    GlyphButton* down_ = nullptr;
    QPushButton* toggle_ = nullptr;
};

// The phone look's arrows over the list: up is an older match, down a newer one.
class SearchArrows : public QWidget {
    Q_OBJECT
public:
    explicit SearchArrows(ChatSearchController& controller, QWidget* parent = nullptr);
    void refresh();

private:
    ChatSearchController& controller_;
    GlyphButton* up_ = nullptr;
    GlyphButton* down_ = nullptr;
};

class ChatSearchList : public QAbstractScrollArea {
    Q_OBJECT
public:
    ChatSearchList(ChatSearchController& controller, QWidget* parent = nullptr);

    void setNow(const QDateTime& now);
    void setPaddings(int top, int bottom);
    // Names shown for senders (bridge ghosts marked); none: as the message has it.
    std::function<QString(const ChatMessage&)> senderName;
    // The senders' pictures: the shared cache, and the loader of a picture
    // the cache lacks (it puts the bytes there, then calls done).
    using AvatarLoad = std::function<void(const QString& address, std::function<void()> done)>;
    void setAvatars(std::shared_ptr<AvatarCache> cache, AvatarLoad load);
    // The row of a found message, in viewport coordinates.
    std::optional<QRect> rowRect(const QString& eventId) const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRange();
    QImage avatarOf(const ChatMessage& message, int side);

    ChatSearchController& controller_;
    QDateTime now_;
    int top_ = 0;
    int bottom_ = 0;
    bool moreAsked_ = false;
    std::shared_ptr<AvatarCache> avatars_;
    AvatarLoad loadAvatar_;
    std::set<QString> avatarsAsked_;
};

} // namespace tolm
