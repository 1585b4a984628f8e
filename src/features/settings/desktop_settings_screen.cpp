/*
 * Shows the settings as a list that is built anew from the current values after each change, with
 * no row patched in place. Most rows write one value through the settings controller; the watch on
 * the settings then asks for a rebuild, which waits for the event loop and takes in other requests
 * made meanwhile. Launch at login takes another path: it is written to the autostart service, read
 * back into autostartOn_ and followed by its own rebuild request. The notification and message
 * rows are free functions that need only the settings and a parent, so other pages can use them
 * without this class.
 */
#include "features/settings/desktop_settings_screen.h"

#include "base/registry/registry.h"
#include "data/settings_controller.h"
#include "l10n/app_localizations.h"
#include "platform/autostart.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

namespace {

SwitchRow* switchRow(SectionCard* card, const QString& key, const QString& title, bool value,
                     std::function<void(bool)> onChanged) {
    auto* row = card->add(new SwitchRow(title, std::nullopt, value));
    row->setObjectName(key);
    row->setOnChanged(std::move(onChanged));
    return row;
}

// Tiles of one choice do not know of each other: the caller must pass selected as true for just
// one of them. The check mark's key is derived from the row's, so "desktop-send-enter" gives
// "desktop-send-enter-chosen".
ChoiceTile* choiceTile(SectionCard* card, const QString& key, const QString& title, bool selected,
                       std::function<void()> onTap) {
    auto* tile = card->add(new ChoiceTile(title, selected));
    tile->setObjectName(key);
    tile->setCheckKey(key + QStringLiteral("-chosen"));
    tile->setOnTap(std::move(onTap));
    return tile;
}

// The close button of an allowed extension's row: 20, the secondary text colour.
class ForbidButton : public QToolButton {
public:
    // The clickable area is 32 wide and high, larger than the glyph painted in its middle.
    explicit ForbidButton(QWidget* parent = nullptr) : QToolButton(parent) {
        setScaledFixedSize(this, QSizeF(32, 32));
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }

protected:
    // Does not call the base class, so the tool button's own frame and hover background are not
    // drawn. Colour and scale are read at each paint, so a changed theme shows with the next one.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintGlyph(p, QRectF(rect()), Glyph::close, Theme::of(this).colors.textSecondary, 20 * interfaceScaleOf(this));
    }
};

} // namespace

// The send row leaves the switch by break and takes the return below, so a new FacilityRow without
// a case of its own would get the send key's title. For example, flash gives "desktopFlashDock" on
// the Mac and "desktopFlashTaskbar" on Windows.
QString facilityRowTitle(const AppLocalizations& l10n, FacilityRow row, PlatformKind kind) {
    const bool mac = kind == PlatformKind::mac;
    switch (row) {
    case FacilityRow::tray: return l10n.text(mac ? "desktopTrayMenuBar" : "desktopTrayIcon");
    case FacilityRow::flash: return l10n.text(mac ? "desktopFlashDock" : "desktopFlashTaskbar");
    case FacilityRow::sendCtrlEnter: break;
    }
    return l10n.text(mac ? "desktopSendCmdEnter" : "desktopSendCtrlEnter");
}

bool offersWindowsNotifications(PlatformKind kind) { return kind == PlatformKind::windows; }

DesktopSettingsScreen::Uses desktopSettingsUses(ProviderContainer& container) {
    return DesktopSettingsScreen::Uses{appSettingsUses(container), container.read(autostartProvider)};
}

DesktopSettingsScreen::DesktopSettingsScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("desktop-settings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("desktopSettingsAdvanced"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    column->addWidget(scaffold_);
    watch_ = uses_.settings.settings.listen([this](const AppSettings&) { scheduleRebuild(); });
    // Must come before rebuild, which takes from autostartOn_ both the switch's state and whether
    // the launch-minimized row exists. From here on autostartOn_ holds a value.
    readAutostart();
    rebuild();
}

DesktopSettingsScreen::~DesktopSettingsScreen() = default;

// A missing service and any exception both count as off, so the page can be built even when the
// state cannot be read.
void DesktopSettingsScreen::readAutostart() {
    auto autostart = uses_.autostart;
    try {
        autostartOn_ = autostart && autostart->isOn();
    } catch (...) {
        autostartOn_ = false;
    }
}

// The wished state is not stored, only what the service reports afterwards: if turning on throws
// an AutostartException and isOn still answers false, the rebuilt switch stands at off again. The
// rebuild is requested here because this value is not part of the watched settings.
void DesktopSettingsScreen::setAutostart(bool on) {
    auto autostart = uses_.autostart;
    if (autostart) {
        try {
            autostart->setOn(on);
        } catch (const AutostartException&) {
            // The switch shows the state read back, with no message.
        }
    }
    readAutostart();
    scheduleRebuild();
}

void DesktopSettingsScreen::scheduleRebuild() {
    // Not at once: the row that changed is still handling its click.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // The page is the timer's context, so a rebuild still waiting is dropped when the page is
    // destroyed. The flag is cleared before rebuild runs, so a change reported during it schedules
    // another pass and is not lost.
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

void DesktopSettingsScreen::rebuild() {
    // list_ is a QPointer: it is null at the first build and after the old list was deleted, and
    // the new list then starts at the top.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings settings = uses_.settings.settings();
    auto controller = uses_.settings.control;
    auto* list = new GroupedList(scaffold_);
    list_ = list;

    list->add(new SectionHeader(AppLocalizations::of(this).text("desktopSettingsSystemIntegration")));
    auto* system = list->add(new SectionCard(21));
    switchRow(system, QStringLiteral("desktop-tray"), facilityRowTitle(AppLocalizations::of(this), FacilityRow::tray),
              settings.trayIcon, [controller](bool v) { controller->setTrayIcon(v); });
    switchRow(system, QStringLiteral("desktop-autostart"),
              AppLocalizations::of(this).text("desktopSettingsLaunchTolmByVantor"),
              autostartOn_.value_or(false), [this](bool v) { setAutostart(v); });
    // This row exists only while launch at login is on. Turning that off removes the row but does
    // not touch the stored startMinimized.
    if (autostartOn_.value_or(false))
        switchRow(system, QStringLiteral("desktop-start-minimized"), AppLocalizations::of(this).text("desktopSettingsLaunchMinimized"),
                  settings.startMinimized, [controller](bool v) { controller->setStartMinimized(v); });

    list->add(new SectionGap);
    list->add(new SectionHeader(AppLocalizations::of(this).text("desktopSettingsFileOpenConfirmations")));
    auto* files = list->add(new SectionCard(21));
    switchRow(files, QStringLiteral("desktop-ip-warning"),
              AppLocalizations::of(this).text("desktopSettingsWarnAboutRevealingThe"),
              settings.ipRevealWarning, [controller](bool v) { controller->setIpRevealWarning(v); });
    // Sorts a copy, so the order on the page does not depend on the settings' container. The
    // comparison is case-sensitive: "Zip" comes before "apk".
    std::vector<QString> extensions(settings.noWarningExtensions.begin(), settings.noWarningExtensions.end());
    std::sort(extensions.begin(), extensions.end());
    for (const QString& ext : extensions) {
        // Extensions are stored without the dot: "exe" is shown as ".exe", while the element keys
        // and forbidExtension take the bare "exe".
        auto* row = files->add(new SettingsRowFrame(u'.' + ext, std::nullopt, 20));
        row->setObjectName(QStringLiteral("desktop-allowed-") + ext);
        auto* forbid = new ForbidButton;
        forbid->setObjectName(QStringLiteral("desktop-forbid-") + ext);
        forbid->setToolTip(AppLocalizations::of(this).text("desktopSettingsDelete"));
        // ext is captured as a copy because the vector it comes from is gone when rebuild returns.
        // With the row as context, the connection ends with the row.
        connect(forbid, &QToolButton::clicked, row, [controller, ext] { controller->forbidExtension(ext); });
        row->setTrailing(forbid);
    }
    if (extensions.empty())
        list->add(new SectionNote(AppLocalizations::of(this).text("desktopSettingsBeforeOpeningAProgram")));
    list->add(new SectionGap);

    for (QWidget* w : desktopNotificationRows(uses_.settings, list)) list->add(w);
    for (QWidget* w : desktopMessageRows(uses_.settings, list)) list->add(w);
    scaffold_->setBody(list);
    // Has to follow the filling of the list: a scroll bar clamps a value to its current range, so
    // on a list still empty the offset would be lost.
    list->verticalScrollBar()->setValue(scrolled);
}

// On a page stack the stack becomes the page's parent; otherwise openSection supplies one to the
// function given. That function holds the container by reference, so the container must still
// exist when it is called.
void openDesktopSettings(QWidget* from, ProviderContainer& container) {
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new DesktopSettingsScreen(desktopSettingsUses(container), stack), QStringLiteral("desktop-settings"));
        return;
    }
    openSection(from, container,
                [&container](QWidget* parent) { return new DesktopSettingsScreen(desktopSettingsUses(container), parent); });
}

// The widgets belong to parent but are in no layout yet; the caller adds them in the order
// returned. They show the settings as they are at this call and do not watch them, so the page
// that takes them in must rebuild on a change.
std::vector<QWidget*> desktopNotificationRows(const AppSettingsUses& uses, QWidget* parent) {
    const AppSettings settings = uses.settings();
    auto controller = uses.control;
    auto* card = new SectionCard(21, parent);
    switchRow(card, QStringLiteral("desktop-notifications"), AppLocalizations::of(parent).text("desktopSettingsDesktopNotifications"),
              settings.desktopNotifications, [controller](bool v) { controller->setDesktopNotifications(v); });
    switchRow(card, QStringLiteral("desktop-flash"), facilityRowTitle(AppLocalizations::of(parent), FacilityRow::flash),
              settings.flashTaskbar, [controller](bool v) { controller->setFlashTaskbar(v); });
    if (offersWindowsNotifications())
        switchRow(card, QStringLiteral("desktop-windows-notifications"),
                  AppLocalizations::of(parent).text("desktopSettingsUseWindowsNotifications"),
                  settings.windowsNotifications, [controller](bool v) { controller->setWindowsNotifications(v); });
    return {card, new SectionGap(parent)};
}

// Each pair of tiles stands for one bool, the first tile for false and the second for true, so one
// of the two is selected whatever the value. With sendByCtrlEnter false, "desktop-send-enter" is
// marked, and a tap on the other tile stores true. As with the notification rows, nothing here
// follows later changes.
std::vector<QWidget*> desktopMessageRows(const AppSettingsUses& uses, QWidget* parent) {
    const AppSettings settings = uses.settings();
    auto controller = uses.control;
    std::vector<QWidget*> out;
    out.push_back(new SectionHeader(AppLocalizations::of(parent).text("desktopSettingsMessages"), parent));
    auto* send = new SectionCard(21, parent);
    choiceTile(send, QStringLiteral("desktop-send-enter"), AppLocalizations::of(parent).text("desktopSettingsSendWithEnter"),
               !settings.sendByCtrlEnter, [controller] { controller->setSendByCtrlEnter(false); });
    choiceTile(send, QStringLiteral("desktop-send-ctrl-enter"),
               facilityRowTitle(AppLocalizations::of(parent), FacilityRow::sendCtrlEnter), settings.sendByCtrlEnter,
               [controller] { controller->setSendByCtrlEnter(true); });
    out.push_back(send);
    out.push_back(new SectionGap(parent));
    auto* click = new SectionCard(21, parent);
    choiceTile(click, QStringLiteral("desktop-double-reply"), AppLocalizations::of(parent).text("desktopSettingsReplyWithDoubleClick"),
               !settings.doubleClickReaction, [controller] { controller->setDoubleClickReaction(false); });
    choiceTile(click, QStringLiteral("desktop-double-react"),
               AppLocalizations::of(parent).text("desktopSettingsSendReactionWithDouble"), settings.doubleClickReaction,
               [controller] { controller->setDoubleClickReaction(true); });
    out.push_back(click);
    out.push_back(new SectionGap(parent));
    return out;
}

} // namespace tolm
