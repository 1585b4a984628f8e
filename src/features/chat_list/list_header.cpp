/*
 * Builds one of two headers, chosen once by uses_.desktop, and afterwards switches its widgets
 * between visible and hidden. The constructor makes the container and its palette before either
 * build method fills it. Clicks and typed text go straight out through the callbacks in uses_,
 * which may be empty, and the screen answers by calling the show, hide and width methods. Pointers
 * of the layout that was not built stay null, and those methods test them or the desktop flag
 * before acting, so the screen can call them on either platform.
 */
#include "features/chat_list/list_header.h"

#include "features/chat_list/tile_glyphs.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/search_pill.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QStyle>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// The new-chat glyph as an icon button of the desktop row.
class DesktopNewChatButton final : public QAbstractButton {
public:
    explicit DesktopNewChatButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("new-chat"));
        setToolTip(AppLocalizations::of(this).text("chatListNewMessage"));
        setScaledFixedSize(this, QSizeF(kChatListMetrics.headerButton, kChatListMetrics.headerButton));
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was, for example in the search field.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.headerIconOverlay);
            // The hover circle is drawn before the painter is scaled, so its inset of 2 is in
            // widget pixels and does not grow with the interface scale.
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        // The glyph in app pixels: the button is sized at the interface scale.
        const double k = interfaceScaleOf(this);
        p.scale(k, k);
        // The square runs from 8 to 32 in app pixels; at a scale of 1.5 the painter puts it at 12
        // to 48 widget pixels.
        paintNewChatGlyph(p, QRectF(8, 8, 24, 24), theme.colors.headerIcon);
    }
    // paintEvent reads underMouse(), so a repaint is needed whenever the pointer enters or leaves.
    // update() only schedules it, and the paint runs later with the new hover state.
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

// The desktop row's menu button: its glyph drawn at the interface scale (a
// glyph font set once would keep its 100 % size).
class DesktopMenuButton final : public QToolButton {
public:
    explicit DesktopMenuButton(QWidget* parent) : QToolButton(parent) {
        setObjectName(QStringLiteral("desktop-menu"));
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The glyph's text stays for accessibility and for tests that read it.
        setButtonGlyph(this, Glyph::menu);
        setScaledFixedSize(this, QSizeF(kChatListMetrics.headerButton, kChatListMetrics.headerButton));
    }

protected:
    // Replaces the tool button's own painting, so the text set in the constructor is not drawn a
    // second time. The glyph size is worked out at each paint: 24 at a scale of 1 and 36 at 1.5.
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        paintGlyphFace(p, *this, Glyph::menu, 24 * interfaceScaleOf(this), theme.colors.headerIcon,
                       theme.colors.headerIconOverlay);
    }
};

// The own avatar at the start of the phone header: 32 in a 34 round tap area.
class HeaderAvatar final : public QAbstractButton {
public:
    HeaderAvatar(FeedPtr<UserProfile> feed, QWidget* parent) : QAbstractButton(parent), feed_(std::move(feed)) {
        setObjectName(QStringLiteral("header-avatar"));
        setToolTip(AppLocalizations::of(this).text("headerProfile"));
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        // The listener keeps a copy of the latest profile for paintEvent and asks for a repaint.
        // It captures this, so the subscription is held in watch_, a member of the same object.
        // Being declared after feed_, watch_ is destroyed before it.
        watch_ = feed_->listen([this](const UserProfile& profile) {
            profile_ = profile;
            update();
        });
    }
    const UserProfile& profile() const { return profile_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The name falls back to the id while the profile has none.
        const QString name = profile_.name.isEmpty() ? profile_.userId : profile_.name;
        // The offset of 1 centres the 32 circle in the 34 button. A null image is passed, so the
        // avatar is made from the id and the name alone.
        paintAvatar(p, QRectF(1, 1, 32, 32), Theme::of(this), profile_.userId, name, QImage());
    }

private:
    FeedPtr<UserProfile> feed_;
    Subscription watch_;
    UserProfile profile_;
};

// The text serves as label and tooltip alike. A caller that wants an icon changes the face
// afterwards, as the search, More and close buttons do, while Done keeps its word. The key becomes
// the object name, by which showOrdering finds two of these buttons again.
QToolButton* headerButton(const QString& key, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setText(text);
    button->setToolTip(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Calling an empty std::function throws, so each callback without arguments goes through here and
// an unset one makes its button do nothing. Callbacks with arguments are tested where they are
// used.
void call(const std::function<void()>& f) {
    if (f) f();
}

} // namespace

// The screen owns the header widget as its Qt parent; this object keeps plain pointers to it and
// to its children. uses_ must be filled before the build methods run, since they read it to decide
// which parts to add.
ListHeader::ListHeader(QWidget& screen, Uses uses) : screen_(screen), uses_(std::move(uses)) {
    header_ = new QWidget(&screen_);
    header_->setObjectName(QStringLiteral("chat-list-header"));
    QPalette palette = header_->palette();
    // Set on the container before it has children, so the buttons created in it later inherit the
    // icon colour.
    palette.setColor(QPalette::ButtonText, Theme::of(&screen_).colors.headerIcon);
    header_->setPalette(palette);
    if (uses_.desktop) buildDesktop();
    else buildPhone();
}

// Lays out menu, search, new chat, the lock if there is one, and the hidden Done, from start to
// end. The phone's bars, More button and stories room are not made here, so their pointers stay
// null.
void ListHeader::buildDesktop() {
    const AppLocalizations l10n = AppLocalizations::of(&screen_);
    auto* row = new QHBoxLayout(header_);
    setScaledMargins(header_, row, QMarginsF(7, 0, 11, 0));
    setScaledSpacing(header_, row, 7);
    setScaledFixedHeight(header_, kChatListMetrics.desktopHeaderHeight);
    // The row's buttons never hold the column wide: below 100 only the
    // menu button stays.
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* menu = new DesktopMenuButton(header_);
    QObject::connect(menu, &QToolButton::clicked, &context_, [this] { call(uses_.onMainMenu); });
    row->addWidget(menu);
    desktopSearch_ = new QLineEdit(header_);
    // Focus by a click or a typed key only (the screen's key filter): a field
    // that took the window's first focus would blink its caret for ever.
    desktopSearch_->setFocusPolicy(Qt::ClickFocus);
    // The pill is given the field made above, so desktopSearch() and search() lead to the same
    // text. The phone passes null instead and reaches its field through the pill.
    search_ = new SearchPill(l10n.text("chatListSearch"), desktopSearch_, header_);
    search_->setObjectName(QStringLiteral("chat-search"));
    search_->setOnChanged([this](const QString& text) {
        if (uses_.onSearchText) uses_.onSearchText(text);
    });
    // The stretch of 1 gives the search pill the width that the buttons leave over.
    row->addWidget(search_, 1);
    // Not in the phone's place (a floating button): the desktop has its
    // new-chat button in the row.
    desktopNewChat_ = new DesktopNewChatButton(header_);
    // The member is a plain QWidget pointer, which has no clicked signal. The cast is valid
    // because the object was created as this type just above.
    QObject::connect(static_cast<DesktopNewChatButton*>(desktopNewChat_), &QAbstractButton::clicked, &context_,
                     [this] { call(uses_.onNewChat); });
    row->addWidget(desktopNewChat_);
    if (uses_.addLock) uses_.addLock(row, header_);
    addDone(row, header_);
}

// Does nothing on the desktop, where this room does not exist. The width is scaled and rounded to
// whole pixels: 40 at a scale of 1.25 gives 50. A result of zero or less, such as 0.4 at a scale
// of 1, hides the button so that it takes neither space nor taps.
void ListHeader::setStoriesWidth(double width) {
    if (!storiesMini_) return;
    const int w = static_cast<int>(std::lround(width * Theme::of(&screen_).metrics.appScale()));
    storiesMini_->setFixedWidth(std::max(0, w));
    storiesMini_->setVisible(w > 0);
}

// Puts two bars in the same row, the normal one and the search one, each with a stretch of 1. One
// of them is hidden at a time, so the visible one gets the full width. Both exist from the start,
// and switching keeps their contents.
void ListHeader::buildPhone() {
    const AppLocalizations l10n = AppLocalizations::of(&screen_);
    auto* row = new QHBoxLayout(header_);
    setScaledMargins(header_, row, QMarginsF(7, 0, 11, 0));
    setScaledSpacing(header_, row, 7);
    setScaledFixedHeight(header_, kChatListMetrics.headerHeight);
    phoneBar_ = new QWidget(header_);
    auto* bar = new QHBoxLayout(phoneBar_);
    bar->setContentsMargins(5, 0, 0, 0);
    if (uses_.ownProfile) {
        auto* avatar = new HeaderAvatar(uses_.ownProfile, phoneBar_);
        QObject::connect(avatar, &QAbstractButton::clicked, &context_, [this] { call(uses_.onProfile); });
        bar->addWidget(avatar);
        bar->addSpacing(14);
    }
    // The folded stories' avatars are drawn over this room by the flight.
    storiesMini_ = new QToolButton(phoneBar_);
    storiesMini_->setObjectName(QStringLiteral("stories-mini"));
    storiesMini_->setAutoRaise(true);
    storiesMini_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Starts closed and takes no room until setStoriesWidth gives it a positive width.
    storiesMini_->setFixedWidth(0);
    storiesMini_->hide();
    QObject::connect(storiesMini_, &QAbstractButton::clicked, &context_, [this] { call(uses_.onOpenStories); });
    bar->addWidget(storiesMini_);
    if (uses_.makeTitle) bar->addWidget(uses_.makeTitle(phoneBar_), 1);
    auto* searchButton = headerButton(QStringLiteral("header-search"), l10n.text("chatListSearch"), phoneBar_);
    // The magnifier of the search pill, not a word: the header's buttons are icons.
    {
        const qreal ratio = screen_.devicePixelRatioF();
        // The pixmap is sized in device pixels but painted in logical ones. For example, a 20 unit
        // glyph on a screen with ratio 2 gets 40 by 40 pixels and stays sharp, while the painter
        // still works in a 20 by 20 area.
        QPixmap glyph(QSize(kChatListMetrics.headerSearchGlyph, kChatListMetrics.headerSearchGlyph) * ratio);
        glyph.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, so it must be cleared before the icon is painted on
        // it.
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSearchIcon(painter, QRectF(2, 2, kChatListMetrics.headerSearchGlyph - 4, kChatListMetrics.headerSearchGlyph - 4), Theme::of(&screen_).colors.headerIcon);
        // Painting ends before the pixmap is copied into the icon.
        painter.end();
        searchButton->setIcon(QIcon(glyph));
        searchButton->setIconSize(QSize(kChatListMetrics.headerSearchGlyph, kChatListMetrics.headerSearchGlyph));
        searchButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    QObject::connect(searchButton, &QToolButton::clicked, &context_, [this] { call(uses_.onOpenSearch); });
    if (uses_.addLock) uses_.addLock(bar, phoneBar_);
    // Added after the lock although it was created earlier: the order of these calls sets the
    // order on screen, so the lock stands before the magnifier.
    bar->addWidget(searchButton);
    auto* more = headerButton(QStringLiteral("header-more"), l10n.text("headerMore"), phoneBar_);
    setButtonGlyph(more, Glyph::more_vert);
    QObject::connect(more, &QToolButton::clicked, &context_, [this] { popMoreMenu(); });
    // Kept as the anchor for the More menu and as the button that showOrdering hides with the
    // search button.
    moreButton_ = more;
    bar->addWidget(more);
    addDone(bar, phoneBar_);
    row->addWidget(phoneBar_, 1);

    searchBar_ = new QWidget(header_);
    auto* searchRow = new QHBoxLayout(searchBar_);
    searchRow->setContentsMargins(0, 0, 8, 0);
    // Has no text, hence no tooltip either; the arrow set next is its whole face.
    auto* close = headerButton(QStringLiteral("chat-search-close"), QString(), searchBar_);
    setButtonGlyph(close, Glyph::arrow_back);
    setScaledFixedWidth(close, 56);
    QObject::connect(close, &QToolButton::clicked, &context_, [this] { call(uses_.onCloseSearch); });
    searchRow->addWidget(close);
    search_ = new SearchPill(l10n.text("chatListSearch"), nullptr, searchBar_);
    search_->setObjectName(QStringLiteral("chat-search"));
    search_->setClearKey(QStringLiteral("chat-search-clear"));
    search_->setOnChanged([this](const QString& text) {
        if (uses_.onSearchText) uses_.onSearchText(text);
    });
    searchRow->addWidget(search_, 1);
    row->addWidget(searchBar_, 1);
    // An explicitly hidden child stays hidden when its parent is shown, so the phone starts with
    // the normal bar.
    searchBar_->hide();
}

// Both layouts call this last, so Done stands at the end of the row. It stays hidden until
// showOrdering(true).
void ListHeader::addDone(QBoxLayout* row, QWidget* parent) {
    auto* done = headerButton(QStringLiteral("tabs-done"), AppLocalizations::of(&screen_).text("tabsDone"), parent);
    QObject::connect(done, &QToolButton::clicked, &context_, [this] { call(uses_.onDone); });
    done->hide();
    doneButton_ = done;
    row->addWidget(done);
}

// Builds a new menu at each opening, so the entries, the theme label and the state of the saved
// entry are those of that moment. Without a moreMenu callback the menu has no entries. Nothing
// happens on the desktop, which has no More button.
void ListHeader::popMoreMenu() {
    if (!moreButton_) return;
    QWidget* more = moreButton_;
    const AppLocalizations l10n = AppLocalizations::of(&screen_);
    auto* menu = new QMenu(&screen_);
    // Each opening creates a menu owned by the screen; without this, closed menus would pile up
    // there until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(196);
    const bool dark = Theme::of(&screen_).isDark();
    const std::vector<QString> keys = uses_.moreMenu ? uses_.moreMenu() : std::vector<QString>{};
    const bool savedOpening = uses_.savedOpening && uses_.savedOpening();
    for (const QString& key : keys) {
        if (key == QLatin1String("menu-theme")) menu->addSeparator();
        // A key that matches none of the four names gets the theme label, which names the theme to
        // switch to: in the dark theme it reads as the light one.
        const char* text = key == QLatin1String("menu-new-group")      ? "menuNewGroup"
                           : key == QLatin1String("menu-new-channel")  ? "menuNewChannel"
                           : key == QLatin1String("menu-saved")        ? "menuSaved"
                           : key == QLatin1String("menu-archive-open") ? "archiveName"
                           : dark                                      ? "menuLightTheme"
                                                                       : "menuDarkTheme";
        QAction* action = menu->addAction(l10n.text(text));
        action->setObjectName(key);
        // Only the saved entry can be disabled, and only while its chat is being opened; other
        // keys pass the first test.
        action->setEnabled(key != QLatin1String("menu-saved") || !savedOpening);
        // The key is captured by value because popup() returns at once and the local list is gone
        // when an entry is chosen.
        QObject::connect(action, &QAction::triggered, &context_, [this, key] {
            if (uses_.onAction) uses_.onAction(key);
        });
    }
    menu->popup(more->mapToGlobal(QPoint(more->width(), more->height())));
}

// Calls no callback, so the screen can use it in answer to onOpenSearch without a loop. The field
// gets the focus, so typing can start at once.
void ListHeader::showSearchBar() {
    if (!phoneBar_) return;
    phoneBar_->hide();
    searchBar_->show();
    search_->field()->setFocus();
}

// The text in the search field is left as it is; clearing it is up to the caller.
void ListHeader::hideSearchBar() {
    if (!phoneBar_) return;
    searchBar_->hide();
    phoneBar_->show();
}

// Done appears on both platforms, but the other buttons give way on the phone alone. They are
// looked up by object name, so a renamed key would silently leave its button visible.
void ListHeader::showOrdering(bool editing) {
    if (doneButton_) doneButton_->setVisible(editing);
    if (moreButton_ && phoneBar_)
        for (const char* key : {"header-more", "header-search"})
            if (auto* button = phoneBar_->findChild<QWidget*>(QLatin1String(key))) button->setVisible(!editing);
}

// Hidden widgets leave the layout, which frees their width. The lock and Done are not touched
// here.
void ListHeader::setNarrow(bool narrow) {
    if (!uses_.desktop) return;
    if (search_) search_->setVisible(!narrow);
    if (desktopNewChat_) desktopNewChat_->setVisible(!narrow);
}

} // namespace tolm::chatlist
