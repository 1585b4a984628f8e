#pragma once
// The message menu: a pop-up over the open chat's window with, from top to
// bottom, a strip of quick reactions with its two-circle tail and a plate of
// the people who have seen the message, the people who reacted and the
// actions that fit it. From the plate the same pop-up switches to the grid of
// every built-in reaction, the list of who reacted and the list of who has
// seen it. Around the pop-up a scrim veils the window but the message's
// bubble; a tap on it dismisses. The menu never acts itself: it closes with
// one choice, an action or a reaction, or with nothing, and the conversation
// screen carries the choice out.
//
// The whole pop-up is one painted widget; its parts are hit-tested against
// the rectangles of its last layout, which tests read by element key:
// "message-menu" (the overlay), "message-menu-popup", "reaction-strip",
// "quick-reaction-" + the emoji, "reactions-more", "reactions-all",
// "reaction-" + the emoji, "menu-plate", "message-menu-seen",
// "message-menu-reacted", "message-menu-" + the action's name,
// "reacted-back", "readers-back", "reacted-list", "readers-list" and
// "person-" + a Matrix id.

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/conversation/message_actions.h"

#include <QCoroTask>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

class AvatarCache;

class AppLocalizations;

struct MenuChoice {
    MenuChoice(MessageAction chosen) : action(chosen) {}  // NOLINT: a plain action is a choice
    static MenuChoice react(QString key) {
        MenuChoice c(MessageAction::reply);
        c.action.reset();
        c.reaction = std::move(key);
        return c;
    }
    std::optional<MessageAction> action;
    std::optional<QString> reaction;  // wins over the action when set
    bool operator==(const MenuChoice&) const = default;
};

// What a link under the pointer is, for the copy item's label and text.
enum class LinkCopy { link, email, hashtag, mention };
struct LinkUnder {
    LinkCopy kind = LinkCopy::link;
    QString copied;  // what the copy puts on the clipboard
    bool operator==(const LinkUnder&) const = default;
};
// A link target: mailto gives its address, any other link the whole address;
// none for an address that is no link to copy (empty, or a Matrix permalink).
std::optional<LinkUnder> linkUnderOf(const QUrl& link);

// The 73 built-in reactions, in their order.
const std::vector<QString>& builtInReactions();
// The recent reactions, newest first, then the built-in ones, without
// repeats, at most seven.
std::vector<QString> quickReactions(const std::vector<QString>& recent);

// The texts of the items, as the look words them; overSelection: the desktop
// menu opened over selected words (quoting then replies to them).
QString actionLabel(const AppLocalizations& l10n, MessageAction action, bool desktop,
                    const ChatMessage* message = nullptr, std::optional<LinkCopy> link = std::nullopt,
                    bool overSelection = false);
// The element key of an action's item ("message-menu-reply", ...).
QString actionKey(MessageAction action);

// The strip's measures, one set per look.
struct StripMetrics {
    double buttonMax;     // the largest extent of one button
    double sideRoom;      // room inside the strip at its sides; the grid's margin
    double height;
    double glyphSize;     // the largest font size of a glyph
    double moreSize;      // the largest diameter of the expand disc
    double moreIconSize;
    double insetLeft;     // room around the strip inside its group
    double insetTop;
    double insetRight;
    double tailRoom;      // room under the strip for the tail
    double tailBigRadius;
    double tailSmallRadius;
    double tailSmallDx;   // the small circle from the big one
    double tailSmallDy;   // the small circle under the strip's bottom
};
const StripMetrics& stripMetrics(bool desktop);
// The look's strip measures at the interface scale k.
StripMetrics stripMetricsAt(bool desktop, double k);

// What the pop-up shows.
enum class MenuShowing { menu, reactions, people, readers };

// Everyone who reacted, once each in order of first appearance, with the
// keys they gave in the order of the message's reactions.
struct ReactedPerson {
    Person person;
    std::vector<QString> keys;
};
std::vector<ReactedPerson> reactedPeople(const ChatMessage& message);
// The faces of the seen and reacted rows: up to three, 16 apart, 24 each.
double reactedFacesWidth(std::size_t people);

// The pop-up's top-left corner: left of the anchor with a gap of 20, kept 6
// inside the screen's sides, and above the bottom inset.
QPointF menuPlace(QSizeF popup, QSizeF screen, QPointF anchor, double bottomInset, double topInset);

// What the layout is computed from.
struct MenuMeasure {
    bool desktop = true;
    bool reactions = false;  // the strip shows
    MenuShowing showing = MenuShowing::menu;
    int quickCount = 7;
    std::vector<double> rowWidths;  // the width each plate row needs
    int rows = 0;                   // the plate's rows
    bool band = false;              // the separator band under the people rows
    QSizeF screen;
    QPointF anchor;
    double bottomInset = 0;
    double topInset = 0;
    // Window pixels per app pixel: the screen, anchor, insets and row widths
    // are in window pixels, and so is the geometry; the measures follow it.
    double scale = 1;
};
// Where everything stands, in the pop-up's coordinates (its position is
// in the screen's).
struct MenuGeometry {
    double rowHeight = 0;
    double extent = 0;       // one strip button
    double stripWidth = 0;
    double menuWidth = 0;
    double groupWidth = 0;   // the strip with its insets; 0 without a strip
    double plateHeight = 0;
    double gridHeight = 0;
    double popupWidth = 0;
    double popupHeight = 0;
    double tail = 0;         // the tail's distance from the pop-up's right edge
    double shift = 0;        // the phone plate's shift
    QRectF strip;
    QPointF plate;
    QPointF placed;
    bool operator==(const MenuGeometry&) const = default;
};
MenuGeometry menuGeometry(const MenuMeasure& measure);

// The motion, from the elapsed time of the opening (0 to 320 ms).
double menuOpenScale(double elapsedMs);
// The closing progress for the reverse run's value v (1 down to 0).
double menuClosing(double v);
// The scale of a strip glyph standing at fraction f of the strip's width.
double menuGlyphEntrance(double elapsedMs, double f);

struct MessageMenuSetup {
    ChatMessagePtr message;
    std::vector<MessageAction> actions;
    std::vector<QString> reactions;  // the strip's; empty: no strip
    bool desktop = true;
    std::optional<LinkCopy> link;
    bool overSelection = false;
    bool isGroup = false;            // the reacted row is offered only then
    QPainterPath bubble;             // the bubble's outline in the window; may be empty
    std::optional<QPointF> pointer;  // where the menu was asked for, in the window
    double bottomInset = 0;
    double topInset = 0;
    // The readers' and picture reactions' images: the shared cache, and the
    // media that fetches a missing one; none: empty squares.
    std::shared_ptr<AvatarCache> avatars;
    GroupRef<MediaOps> media;
};

class MessageMenu : public QWidget {
    Q_OBJECT
public:
    // window: the top-level widget the pop-up covers.
    MessageMenu(QWidget* window, MessageMenuSetup setup);
    ~MessageMenu() override;

    // Who has seen the message, once known; an empty list changes nothing.
    void setReaders(std::vector<Person> readers);
    MenuShowing showing() const { return showing_; }
    const std::optional<MenuChoice>& choice() const { return choice_; }
    bool done() const { return done_; }
    const MenuGeometry& layoutNow() const { return geometry_; }
    const std::vector<Person>& readers() const { return readers_; }

    // The parts by element key, in this widget's coordinates.
    std::optional<QRectF> partRect(const QString& key) const;
    QStringList partKeys() const;
    // The action rows' labels, top to bottom.
    QStringList itemTexts() const;
    // Acts as a click on the part would; false when there is none.
    bool press(const QString& key);
    void dismiss();
    // Moves the opening motion to this elapsed time (stills, tests).
    void setElapsed(double ms);
    // The phone look's copy of the window behind the menu, blurred and
    // coloured (null on the desktop look and with blur off).
    const QImage& backdrop() const { return backdrop_; }
    // The part whose press ripple is running, and the ripple's radius now.
    const QString& rippleKey() const { return rippleKey_; }
    double rippleRadius() const;

Q_SIGNALS:
    // A choice was made, or the menu was dismissed (choice() is none).
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class PartKind { reaction, more, action, seen, reacted, back, person, grid, plate, list, strip, popup };
    struct Part {
        QString key;
        QRectF rect;
        PartKind kind;
        std::optional<MessageAction> action;
        QString reaction;
        QString label;
        bool scrolled = false;  // moves with the scroll offset
    };

    void relayout();
    // Window pixels per app pixel, as the theme in force has it.
    double scale() const;
    void retakeBackdrop();
    double textWidth(const QString& text, std::optional<double> size = std::nullopt) const;
    void activate(const Part& part);
    void finish(std::optional<MenuChoice> choice);
    void setShowing(MenuShowing showing);
    void startClosing();
    void frame(double elapsedMs);
    const Part* partAt(const QPointF& at) const;
    QRectF scrollArea() const;
    double maxScroll() const;
    void paintStripGroup(QPainter& p, double a) const;
    void paintGrid(QPainter& p) const;
    void paintPlate(QPainter& p, double a) const;
    QString seenText() const;
    QString reactedText() const;
    // A person's picture from the shared avatar cache, when it has it; a
    // picture whose bytes are there but not decoded yet repaints the menu
    // once it is.
    QImage pictureOf(const Person& person, double size) const;
    // The same for any address; load: a miss is fetched once through the
    // chat service (custom-emoji reaction keys, mxc addresses only).
    QImage pictureAt(const QString& address, double size, bool load) const;

    MessageMenuSetup setup_;
    std::vector<ReactedPerson> reacted_;
    std::vector<Person> readers_;
    MenuShowing showing_ = MenuShowing::menu;
    MenuGeometry geometry_;
    std::vector<Part> parts_;
    std::optional<MenuChoice> choice_;
    bool done_ = false;
    double elapsed_ = 0;   // of the opening
    double closing_ = -1;  // ms into the closing; below 0 while open
    double scroll_ = 0;
    QString hovered_;
    QString pressed_;
    Subscription tick_;
    mutable std::set<QString> decoding_;
    mutable std::set<QString> asked_;
    mutable TaskScope loads_;
    QImage backdrop_;
    bool regrabbing_ = false;
    QString rippleKey_;
    QRectF rippleBox_;   // the pressed part, in this widget's coordinates
    QPointF rippleFrom_;
    double rippleMs_ = -1;  // into the ripple; below 0: none
    bool rippleRound_ = false;  // a round button's ripple stays in its circle
    void paintRipple(QPainter& p, const QString& key, const QRectF& box) const;
    void startRipple(const Part& part, QPointF at);
};

// Opens the menu over host (the phone look: over its window) and waits for
// its answer; the setup's bubble and pointer are in the window's
// coordinates. opened, when given, points at the menu while it is open.
QCoro::Task<std::optional<MenuChoice>> showMessageMenu(QWidget* host, MessageMenuSetup setup,
                                                       QPointer<MessageMenu>* opened = nullptr);

} // namespace tolm
