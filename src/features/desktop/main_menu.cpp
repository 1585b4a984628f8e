/*
 * Covers a window with a dimmed barrier and slides a panel of entries in from its left edge. One
 * number, progress_, drives both: slideTo() moves it frame by frame, place() turns it into the
 * panel's position and paintEvent() into the barrier's opacity. The entries are child widgets
 * whose clicked signal leads to a handler here; those that leave the menu call dismiss() first and
 * then use an opener handed in through MainMenuUses. Closing runs through slideTo(0) to
 * endWhenDone(), which deletes the menu once the slide and a pending "Saved Messages" request are
 * both over. The window and the opener are held as QPointers because they may go while the menu is
 * open.
 */
#include "features/desktop/main_menu.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/translation_ops.h"
#include "features/chat_list/telegram_tabs.h"

#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "widgets/chat_pane.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/glyphs.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm {

// The object starts with an empty quit function. The menu's constructor adds the quit entry only
// if the function is bound by the time the menu opens.
const Provider<std::shared_ptr<AppQuit>> appQuitProvider(QStringLiteral("appQuitProvider"),
                                                         [](Ref&) { return std::make_shared<AppQuit>(); });

namespace {

// A quarter circle: quick at the start, slow at the end. At t = 0.5 it already gives about 0.87,
// and it meets 1 exactly at t = 1. slideTo() caps t at 1, so the root's argument stays within 0
// and 1.
double easeOutCirc(double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }

// 13 app pixels: at the theme's scale, like the rest of its text.
TextStyle itemStyle(const Theme& theme) {
    // Rows and name lines paint with this style and place() measures it for the name's height, so
    // a change here also moves the header's lines.
    return theme.text.rowTitle.withSize(13 * theme.metrics.scale).withWeight(600);
}

// The glyphs in a 24 x 24 design box, drawn with a 2-unit outline.
void paintGlyph(QPainter& p, MainMenuItem::Glyph glyph, const QRectF& box, const QColor& color) {
    // The transform, pen and brush change below, so a branch that returns early has to restore the
    // painter itself, as the gear does.
    p.save();
    p.translate(box.topLeft());
    // The pen's width is in design units too and scales with the box: in a 48-pixel box the 2-unit
    // outline is 4 pixels wide.
    p.scale(box.width() / 24, box.height() / 24);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (glyph) {
    case MainMenuItem::Glyph::saved:  // bookmark border
        path.moveTo(6, 3);
        path.lineTo(18, 3);
        path.lineTo(18, 21);
        path.lineTo(12, 17);
        path.lineTo(6, 21);
        path.closeSubpath();
        break;
    case MainMenuItem::Glyph::settings:  // the outlined gear
        // This glyph is drawn in the caller's coordinates, so the design-box transform is undone
        // first; otherwise box would be moved and scaled twice.
        p.restore();
        paintSettingsGlyph(p, box, false, color);
        return;
    case MainMenuItem::Glyph::night: {  // crescent moon
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(16.5, 8), 7, 7);
        // Cutting a smaller disc, set up and to the right, out of the larger one leaves the
        // crescent as a single outline. Stroking both circles would show their full rims.
        path = disc.subtracted(bite);
        break;
    }
    case MainMenuItem::Glyph::group:  // two people, outlined
        path.addEllipse(QPointF(9, 8), 3.5, 3.5);
        path.moveTo(2.5, 19);
        path.cubicTo(2.5, 15, 5.5, 13.5, 9, 13.5);
        path.cubicTo(12.5, 13.5, 15.5, 15, 15.5, 19);
        path.addEllipse(QPointF(16.5, 8.5), 2.6, 2.6);
        path.moveTo(17, 13.6);
        path.cubicTo(19.5, 14, 21.5, 15.5, 21.5, 19);
        break;
    case MainMenuItem::Glyph::groups:  // three people, outlined
        path.addEllipse(QPointF(12, 8), 3, 3);
        path.moveTo(6.5, 18.5);
        path.cubicTo(6.5, 15, 9, 13.5, 12, 13.5);
        path.cubicTo(15, 13.5, 17.5, 15, 17.5, 18.5);
        path.closeSubpath();
        path.addEllipse(QPointF(5, 10), 2, 2);
        path.moveTo(1.5, 18);
        path.cubicTo(1.5, 15.5, 2.8, 14.5, 4.5, 14.3);
        path.addEllipse(QPointF(19, 10), 2, 2);
        path.moveTo(22.5, 18);
        path.cubicTo(22.5, 15.5, 21.2, 14.5, 19.5, 14.3);
        break;
    case MainMenuItem::Glyph::channel:  // campaign: a megaphone, outlined
        path.moveTo(4, 9);
        path.lineTo(9, 9);
        path.lineTo(15, 5);
        path.lineTo(15, 19);
        path.lineTo(9, 15);
        path.lineTo(4, 15);
        path.closeSubpath();
        path.moveTo(7, 15);
        path.lineTo(8, 20);
        path.moveTo(18, 12);
        path.lineTo(21, 12);
        path.moveTo(18, 8);
        path.lineTo(20.5, 6.5);
        path.moveTo(18, 16);
        path.lineTo(20.5, 17.5);
        break;
    case MainMenuItem::Glyph::profile:  // account circle, outlined
        path.addEllipse(QPointF(12, 12), 9.5, 9.5);
        path.addEllipse(QPointF(12, 9.5), 3.2, 3.2);
        path.moveTo(6, 18.3);
        path.cubicTo(7.5, 15.8, 9.5, 14.8, 12, 14.8);
        path.cubicTo(14.5, 14.8, 16.5, 15.8, 18, 18.3);
        break;
    case MainMenuItem::Glyph::contacts:  // person, outlined
        path.addEllipse(QPointF(12, 8), 4, 4);
        path.moveTo(4, 20);
        path.cubicTo(4, 16, 7.5, 14, 12, 14);
        path.cubicTo(16.5, 14, 20, 16, 20, 20);
        path.closeSubpath();
        break;
    case MainMenuItem::Glyph::quit:  // power
        path.arcMoveTo(QRectF(4, 4.5, 16, 16), 60);
        path.arcTo(QRectF(4, 4.5, 16, 16), 60, 300);
        path.moveTo(12, 3);
        path.lineTo(12, 11);
        break;
    }
    p.drawPath(path);
    p.restore();
}

} // namespace

// The full text stays in text_ and is cut only while painting, so a new width or scale shows as
// much as fits without setting it again.
void MenuNameLine::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    const TextStyle style = itemStyle(theme);
    p.setFont(style.font());
    p.setPen(theme.colors.menuText);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

MainMenuItem::MainMenuItem(const QString& key, Glyph glyph, const QString& label, QWidget* parent)
    : QWidget(parent), glyph_(glyph), label_(label) {
    // The object name doubles as the element key; MainMenu::itemKeys() reads it back.
    setObjectName(key);
    setScaledFixedHeight(this, kDesktopMetrics.mainMenu.itemHeight);
    setCursor(Qt::PointingHandCursor);
    // The label is painted by hand, so assistive tools can't find it as a child label and get it
    // from here.
    setAccessibleName(label);
}

// The first call gives the row its switch, even with false. A row that is never given a state has
// an empty switchOn_ and paints no switch.
void MainMenuItem::setSwitch(bool on) {
    switchOn_ = on;
    update();
}

void MainMenuItem::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled first, so the glyph, switch and label lie on top of the highlight.
    if (hovered_) p.fillRect(rect(), theme.colors.splash);
    const double k = theme.metrics.scale;
    const double icon = kDesktopMetrics.mainMenu.iconSize * k;
    paintGlyph(p, glyph_, QRectF(kDesktopMetrics.mainMenu.iconGap * k, (height() - icon) / 2, icon, icon), theme.colors.menuIcon);
    // The right limit of the label. A switch takes its place at this edge and moves the limit to
    // its own left side, so a long label is cut before it.
    double right = width() - kDesktopMetrics.mainMenu.endGap * k;
    if (switchOn_) {
        const QRectF box(right - kDesktopMetrics.mainMenu.switchWidth * k, (height() - kDesktopMetrics.mainMenu.switchHeight * k) / 2, kDesktopMetrics.mainMenu.switchWidth * k,
                         kDesktopMetrics.mainMenu.switchHeight * k);
        // The switch is drawn in its app-pixel box, scaled as a whole.
        p.save();
        p.translate(box.topLeft());
        p.scale(k, k);
        paintSwitch(p, QRectF(0, 0, kDesktopMetrics.mainMenu.switchWidth, kDesktopMetrics.mainMenu.switchHeight), *switchOn_ ? 1 : 0, theme.colors.switchTrackOff,
                    theme.colors.switchTrackOn, theme.colors.switchThumb);
        p.restore();
        right = box.left() - kDesktopMetrics.mainMenu.labelGap * k;
    }
    const TextStyle style = itemStyle(theme);
    p.setFont(style.font());
    p.setPen(theme.colors.menuText);
    const double left = (kDesktopMetrics.mainMenu.iconGap + kDesktopMetrics.mainMenu.iconSize + kDesktopMetrics.mainMenu.labelGap) * k;
    // In a row too narrow for the icon and switch the difference is negative; the width is then
    // held at 0.
    const QRectF text(left, 0, std::max(0.0, right - left), height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, static_cast<int>(text.width())));
}

void MainMenuItem::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts on release, and only inside the row: pressing, dragging off and letting go
    // does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void MainMenuItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void MainMenuItem::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Without a from widget, the covered window also serves as the opener, which gives the language
// and is handed to whatever an entry opens.
MainMenu::MainMenu(MainMenuUses uses, QWidget* over, QWidget* from)
    : QWidget(over), uses_(std::move(uses)), over_(over), opener_(from ? from : over) {
    setObjectName(QStringLiteral("main-menu-barrier"));
    const AppLocalizations l10n = AppLocalizations::of(opener_);
    setLocale(opener_->locale());
    setAccessibleName(l10n.text("desktopOpenMenu"));
    // The menu takes keyboard focus itself, since Escape is handled in its keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("main-menu"));
    // The panel's background is painted with the barrier, so it follows the theme.

    name_ = new MenuNameLine(panel_);
    name_->setObjectName(QStringLiteral("menu-name"));
    username_ = new MenuNameLine(panel_);
    username_->setObjectName(QStringLiteral("menu-username"));
    // Hidden until readingUsername() has a name to show; signed out or without the directory group
    // it stays so.
    username_->hide();
    if (signedIn() && uses_.directory.offered(ChatGroup::directory)) tasks_.spawn(readingUsername());
    // showProfile() writes to name_ and calls place(), which also uses username_, so both lines
    // have to exist before the subscription starts.
    if (signedIn()) {
        profile_ = uses_.profile->watchOwnProfile();
        // A feed error is dropped: the header keeps what it last showed, and the entries work
        // without it.
        profileSub_ = profile_->listen([this](const UserProfile& profile) { showProfile(profile); },
                                       [](std::exception_ptr) {});
    }

    if (signedIn()) {
        profileItem_ = new MainMenuItem(QStringLiteral("menu-profile"), MainMenuItem::Glyph::profile,
                                        l10n.text("mainMenuProfile"), panel_);
        connect(profileItem_, &MainMenuItem::clicked, this, [this] { openProfile(); });
        // The order of the addItem() calls is the order of the rows, as place() stacks items_ from
        // the top down.
        addItem(profileItem_);
        auto* group = new MainMenuItem(QStringLiteral("menu-new-group"), MainMenuItem::Glyph::group,
                                       l10n.text("mainMenuNewGroup"),
                                       panel_);
        connect(group, &MainMenuItem::clicked, this, [this] { openNewGroup(); });
        addItem(group);
        // While the chat list's tab stands for a Telegram account that may make chats.
        if (const auto tab = uses_.telegramTab ? uses_.telegramTab() : std::nullopt) {
            // The tab is read once, while the menu is built, and its login is copied into the
            // handlers. A tab change while the menu is open alters neither the entries nor the
            // account they act for.
            const std::optional<QString> login = tab->loginId;
            auto openTelegram = [this, login](bool channel) {
                openInBox(sectionNaming(channel ? SectionKind::telegramNewChannel : SectionKind::telegramNewGroup, login));
            };
            auto* tgGroup = new MainMenuItem(QStringLiteral("menu-new-telegram-group"), MainMenuItem::Glyph::groups,
                                             l10n.text("mainMenuNewTelegramGroup"),
                                             panel_);
            connect(tgGroup, &MainMenuItem::clicked, this, [openTelegram] { openTelegram(false); });
            addItem(tgGroup);
            auto* tgChannel = new MainMenuItem(QStringLiteral("menu-new-telegram-channel"), MainMenuItem::Glyph::channel,
                                               l10n.text("mainMenuNewTelegramChannel"),
                                               panel_);
            connect(tgChannel, &MainMenuItem::clicked, this, [openTelegram] { openTelegram(true); });
            addItem(tgChannel);
        }
        auto* contacts = new MainMenuItem(QStringLiteral("menu-contacts"), MainMenuItem::Glyph::contacts,
                                          l10n.text("mainMenuContacts"), panel_);
        connect(contacts, &MainMenuItem::clicked, this, [this] { openInBox(Section{SectionKind::contacts}); });
        addItem(contacts);
    }
    auto* saved = new MainMenuItem(QStringLiteral("menu-saved"), MainMenuItem::Glyph::saved, l10n.text("menuSaved"),
                                   panel_);
    connect(saved, &MainMenuItem::clicked, this, [this] { openSaved(); });
    // Signed out, the row is hidden and kept out of items_, so it takes no space and itemKeys()
    // leaves it out.
    if (signedIn()) addItem(saved);
    else saved->hide();
    if (signedIn()) {
        auto* settings = new MainMenuItem(QStringLiteral("menu-settings"), MainMenuItem::Glyph::settings,
                                          l10n.text("mainMenuSettings"), panel_);
        connect(settings, &MainMenuItem::clicked, this, [this] { openSettings(); });
        addItem(settings);
    }
    night_ = new MainMenuItem(QStringLiteral("menu-night"), MainMenuItem::Glyph::night, l10n.text("mainMenuNight"),
                              panel_);
    night_->setSwitch(Theme::of(over).isDark());
    connect(night_, &MainMenuItem::clicked, this, [this] { toggleNight(); });
    addItem(night_);
    if (auto quit = uses_.quit; quit && quit->quit) {
        auto* item = new MainMenuItem(QStringLiteral("menu-quit"), MainMenuItem::Glyph::quit, l10n.text("trayQuit"),
                                      panel_);
        connect(item, &MainMenuItem::clicked, this, [this] {
            if (!opener_) return;
            // This copy keeps the AppQuit object alive while its function runs, even if quitting
            // takes the menu down with it.
            auto q = uses_.quit;
            dismiss();
            if (q && q->quit) q->quit();
        });
        addItem(item);
    }

    // The views the menu serves (and the providers it reads) may go while it
    // is open; the menu goes with them.
    connect(opener_, &QObject::destroyed, this, [this] {
        // No slide here: the menu disappears at once and is deleted when control is back in the
        // event loop.
        hide();
        deleteLater();
    });
    over->installEventFilter(this);
    // With progress_ still 0 this puts the panel just out of sight before the first paint, so it
    // doesn't flash in its final place.
    place();
    show();
    raise();
    setFocus();
    slideTo(1);
}

MainMenu::~MainMenu() {
    // over_ may be null by now, as when the window is destroyed and takes the menu along as its
    // child.
    if (over_) over_->removeEventFilter(this);
}

void MainMenu::addItem(MainMenuItem* item) { items_.push_back(item); }

// The keys come in row order, top to bottom, and cover only rows that were added to the panel.
std::vector<QString> MainMenu::itemKeys() const {
    std::vector<QString> keys;
    for (const MainMenuItem* item : items_) keys.push_back(item->objectName());
    return keys;
}

void MainMenu::showProfile(const UserProfile& profile) {
    // A profile without a user id doesn't touch the header.
    if (profile.userId.isEmpty()) return;
    // The avatar needs an id and a name, so it is made with the first usable profile; later ones
    // update it in place.
    if (!avatar_) {
        avatar_ = new Avatar(profile.userId, profile.name, kDesktopMetrics.mainMenu.avatar, profile.avatar, panel_,
                             uses_.media);
        avatar_->setObjectName(QStringLiteral("menu-avatar"));
        avatar_->followScale();
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        avatar_->show();
    } else {
        avatar_->setName(profile.name);
        avatar_->setAddress(profile.avatar);
    }
    name_->setText(profile.name);
    name_->update();
    // Gives a newly made avatar its position; until then it would sit in the panel's corner.
    place();
}

// Can be called at any time and depends only on progress_, the window's size, the scale and the
// items. It runs on each frame of a slide, on a resize of the window, on a style change and when a
// profile arrives.
void MainMenu::place() {
    if (!over_) return;
    setGeometry(over_->rect());
    // The panel's measures are app pixels, at the interface scale.
    const auto px = [this](double v) { return scaledPixels(this, v); };
    const int width = px(kDesktopMetrics.mainMenu.width);
    // The panel's left edge: for a width of 274 it is at -274 when progress_ is 0, at -137 when it
    // is 0.5 and at 0 when in place.
    const int x = static_cast<int>(std::round(-width * (1 - progress_)));
    panel_->setGeometry(x, 0, width, height());
    if (avatar_) avatar_->move(px(24), px(20));
    // The name's line holds its font at any scale.
    const int nameHeight = std::max(px(18), QFontMetrics(itemStyle(Theme::of(this)).font()).height());
    name_->setGeometry(px(26), px(84), width - px(26 + 16), nameHeight);
    // A taller name pushes the username down rather than under it.
    username_->setGeometry(px(26), std::max(px(103), px(84) + nameHeight + px(1)), width - px(26 + 16), nameHeight);
    const int gap = kDesktopMetrics.mainMenu.profileGap;
    // The 1 is the header's divider, which paintEvent() draws at headerHeight; the first row
    // starts one gap below it. Both places have to agree.
    int y = px(kDesktopMetrics.mainMenu.headerHeight + 1 + gap);
    for (MainMenuItem* item : items_) {
        item->setGeometry(0, y, width, px(kDesktopMetrics.mainMenu.itemHeight));
        y += px(kDesktopMetrics.mainMenu.itemHeight);
        // "My Profile" stands apart, between two dividers.
        if (item == profileItem_) y += px(gap + 1 + gap);
    }
    // The barrier's opacity follows progress_ as well, so the whole menu is repainted and not just
    // the strip the panel moved over.
    update();
}

void MainMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor barrier = Theme::of(this).colors.boxBarrier;
    // The theme's own opacity is the full value: a barrier of 0.4 is painted at 0.2 halfway
    // through the slide.
    barrier.setAlphaF(static_cast<float>(barrier.alphaF() * progress_));
    p.fillRect(rect(), barrier);
    p.fillRect(panel_->geometry(), Theme::of(this).colors.menuBackground);
    // The divider under the header.
    p.fillRect(QRectF(panel_->x(), scaledPixels(this, kDesktopMetrics.mainMenu.headerHeight), panel_->width(), 1), Theme::of(this).colors.divider);
    // QRect::bottom() is the last pixel row inside the item, hence the + 1. The line then falls
    // one gap below the item, in the middle of the space place() leaves there: with a gap of 8 at
    // scale 1, 8 above, 1 for the line and 8 below.
    if (profileItem_)
        p.fillRect(QRectF(panel_->x(), profileItem_->geometry().bottom() + 1 +
                                           scaledPixels(this, kDesktopMetrics.mainMenu.profileGap),
                          panel_->width(), 1),
                   Theme::of(this).colors.divider);
}

// Rows don't handle presses, so a press on one can travel up to here. The test against the panel
// keeps it from closing the menu before the release makes it a click.
void MainMenu::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) dismiss();
}

void MainMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainMenu::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) place();
}

// The resize is only observed and still reaches the window. Qt sends it after the size has
// changed, so place() reads the new rectangle.
bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == over_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void MainMenu::slideTo(double target) {
    // The slide starts from where the panel is, so closing halfway through opening doesn't make it
    // jump.
    from_ = progress_;
    target_ = target;
    elapsed_ = 0;
    frames_ = AnimationTicker::of(this).listen([this](double ms) {
        elapsed_ += ms;
        // Time is summed from the ticker's steps. After 50 of the 200 ms t is 0.25, eased to about
        // 0.66, so an opening panel is two thirds in.
        const double t = std::min(1.0, elapsed_ / static_cast<double>(kSlide.count()));
        progress_ = from_ + (target_ - from_) * easeOutCirc(t);
        place();
        if (t < 1) return;
        // Cleared before endWhenDone(), which returns without deleting as long as frames_ is
        // active.
        frames_ = {};
        if (closing_) endWhenDone();
    });
}

void MainMenu::finishSlide() {
    // A closing menu is left to finish; jumping to 1 would bring it back into view.
    if (closing_) return;
    frames_ = {};
    progress_ = 1;
    place();
}

void MainMenu::dismiss() {
    // closing_ isn't reset, so further calls neither restart the slide nor reopen the menu.
    if (closing_) return;
    closing_ = true;
    // During the slide out clicks pass through to the window below, and the rows can't be clicked
    // a second time.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    slideTo(0);
}

void MainMenu::endWhenDone() {
    // Called after the last closing frame and at the end of openingSaved(). Whichever comes first
    // returns here, and the later one deletes the menu.
    if (frames_.active() || savedPending_) return;
    hide();
    deleteLater();
}

void MainMenu::openSaved() {
    if (savedPending_ || !signedIn()) return;
    // Set before dismissing, so the end of the slide can't delete the menu, and with it tasks_,
    // while the request is under way. It also blocks a second request.
    savedPending_ = true;
    dismiss();
    tasks_.spawn(openingSaved());
}

void MainMenu::openSettings() { openThen(uses_.open.section, Section{SectionKind::settings}); }

void MainMenu::openNewGroup() { openInBox(Section{SectionKind::newGroup}); }

void MainMenu::openInBox(const Section& section) { openThen(uses_.open.box, section); }

void MainMenu::openProfile() { openThen(uses_.open.section, Section{SectionKind::ownProfile}); }

void MainMenu::openThen(std::function<void(QWidget*, const Section&)> how, const Section& section) {
    // Dismissing may delete what holds the opener: both are copied first.
    if (!opener_) return;
    QPointer<QWidget> from = opener_;
    dismiss();
    // how was taken by value, so it can be called even if the menu is gone by now. An empty one
    // leaves the menu simply closed.
    if (how) how(from, section);
}

QCoro::Task<void> MainMenu::openingSaved() {
    // The title is read before the wait, while the opener is still likely to be there to give the
    // language.
    const QString title = AppLocalizations::of(opener_ ? opener_.data() : this).text("menuSaved");
    std::optional<QString> id;
    try {
        auto open = tasks_.run(uses_.chatList->openSavedMessages());
        id = co_await std::move(open);
    } catch (const ChatException& e) {
        // After an error id stays empty, so no chat is opened; the message appears only if the
        // opener still exists.
        if (opener_) showChatError(opener_, e.error());
    }
    // Has to be cleared before endWhenDone(), which would otherwise return and leave the hidden
    // panel's menu over the window.
    savedPending_ = false;
    if (id && opener_) uses_.open.chat(opener_, *id, title);
    endWhenDone();
}

QCoro::Task<void> MainMenu::readingUsername() {
    try {
        auto reading = tasks_.run(uses_.directory->getOwnIdentity());
        const UserIdentity identity = co_await std::move(reading);
        // A missing and an empty username are treated alike, so a bare "@" is not shown.
        if (identity.username && !identity.username->isEmpty()) {
            username_->setText(QStringLiteral("@") + *identity.username);
            username_->show();
        }
    } catch (const ChatException&) {
        // Without the identity the line stays away; the menu works on.
    }
}

// The one entry that doesn't dismiss the menu, so the switch and the new theme can be seen at
// once.
void MainMenu::toggleNight() {
    if (!opener_) return;
    // The direction comes from the theme in force, not from the switch; the switch is then set to
    // the mode just asked for.
    const bool dark = Theme::of(this).isDark();
    uses_.settingsChanges->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    night_->setSwitch(!dark);
}

// Returns null if there is no widget to open from, and the visible menu if the window has one, in
// which case uses is dropped. Hidden menus still waiting for deletion are passed over.
MainMenu* showMainMenu(QWidget* from, MainMenuUses uses) {
    QWidget* over = from ? from->window() : nullptr;
    if (!over) return nullptr;
    // One menu at a time.
    for (auto* open : over->findChildren<MainMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (open->isVisible()) return open;
    // The window is the parent and the menu deletes itself once closed, so a caller that keeps the
    // pointer needs a guarded one such as QPointer.
    return new MainMenu(std::move(uses), over, from);
}

} // namespace tolm
