/*
 * Shows the chat appearance settings and writes each change straight to the settings controller.
 * Data runs in a circle: a control calls the controller, the settings listener calls follow(), and
 * follow() either adjusts the live widgets or queues a rebuild of the whole list. The first way is
 * kept for the two slider values, so that a drag isn't cut short by its own slider being replaced.
 * shown_ holds the record the widgets stand for and is what follow() compares against. Night times
 * are picked in a small dialog that reports minutes since midnight.
 */
#include "features/settings/appearance_screen.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "data/settings_controller.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/settings/message_preview.h"
#include "features/settings/settings_glyphs.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/settings_slider.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

// Holds the message key and not the text, so the table can be constexpr and the wording is looked
// up at each rebuild. The tiles appear in the order of the table.
struct ThemeChoice {
    AppThemeMode mode;
    const char* title;  // message key
};
constexpr ThemeChoice kThemeChoices[] = {
    {AppThemeMode::dark, "settingsThemeDark"},
    {AppThemeMode::light, "settingsThemeLight"},
    {AppThemeMode::system, "settingsThemeSystem"},
    {AppThemeMode::scheduled, "settingsThemeScheduled"},
};

// Works like the theme table: one tile per entry, in this order, with the title looked up when the
// list is built.
struct SwipeChoice {
    ChatSwipe action;
    const char* title;  // message key
};
constexpr SwipeChoice kSwipeChoices[] = {
    {ChatSwipe::pin, "settingsSwipePin"},         {ChatSwipe::read, "settingsSwipeRead"},
    {ChatSwipe::archive, "settingsSwipeArchive"}, {ChatSwipe::mute, "settingsSwipeMute"},
    {ChatSwipe::delete_, "settingsSwipeDelete"},  {ChatSwipe::folders, "settingsSwipeFolders"},
};

// The selected state is handed over only at construction. A tap just writes the setting; the check
// mark moves when that change comes back through follow() and the list is rebuilt. checkKey is the
// same for all tiles of a group, while key tells them apart.
ChoiceTile* appearanceChoice(SectionCard* card, const QString& key, const QString& checkKey, const QString& title,
                             bool selected, std::function<void()> onTap) {
    auto* tile = card->add(new ChoiceTile(title, selected));
    tile->setObjectName(key);
    tile->setCheckKey(checkKey);
    tile->setOnTap(std::move(onTap));
    return tile;
}

// Like the choice tiles, the switch takes its value once, and the callback only passes the new
// state on.
SwitchRow* appearanceSwitch(SectionCard* card, const QString& key, const QString& title,
                            std::optional<QString> subtitle, bool value, std::function<void(bool)> onChanged) {
    auto* row = card->add(new SwitchRow(title, std::move(subtitle), value));
    row->setObjectName(key);
    row->setOnChanged(std::move(onChanged));
    return row;
}

// The record without the two values the sliders change in place.
AppSettings withoutSliders(AppSettings s) {
    // With both fields set to the same constant, comparing two stripped records tests everything
    // else: records that differ only in text size, 16 against 17, come out equal, while a
    // different theme mode still makes them differ.
    s.messageTextSize = 0;
    s.bubbleRadius = 0;
    return s;
}

// A row 50 high: 5, the slider, the value label 44 wide, 12.
QWidget* sliderRow(const QString& sliderKey, const QString& valueKey, double value, int min, int max,
                   std::function<void(double)> onChanged, SettingsSlider*& slider, QLabel*& label) {
    auto* row = new QWidget;
    setScaledFixedHeight(row, 50);
    auto* line = new QHBoxLayout(row);
    setScaledMargins(row, line, QMarginsF(5, 0, 12, 0));
    line->setSpacing(0);
    slider = new SettingsSlider(min, max, 8, 18, row);
    slider->setObjectName(sliderKey);
    // Set before valueChanged is connected at the end, so filling in the stored value doesn't
    // write it back. The slider works in whole steps: 15.6 is placed at 16.
    slider->setValue(int(std::lround(value)));
    line->addWidget(slider, 1);
    const Theme& theme = Theme::of(row);
    label = new QLabel(QString::number(std::lround(value)), row);
    label->setObjectName(valueKey);
    setScaledFixedWidth(label, 44);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme.text.rowValue.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.text.rowValue.colorOr(theme.colors.rowValueText));
    label->setPalette(palette);
    line->addWidget(label);
    // The row is the context object, so the connection ends with it. slider and label go back
    // through the reference parameters for the caller to keep.
    QObject::connect(slider, &QSlider::valueChanged, row, [onChanged = std::move(onChanged)](int v) { onChanged(v); });
    return row;
}

} // namespace

QString nightTimeText(int minutes) {
    // Negative input counts as midnight. Both parts are padded to two digits: 65 gives 01:05 and
    // 1320 gives 22:00. The hour has no upper limit here, so minutes are expected to stay below
    // 1440.
    const int m = std::max(0, minutes);
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

NightTimePicker::NightTimePicker(int minutes, const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("night-time-picker"));
    setWindowTitle(title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    // QTime is invalid when a part is out of range, so each part is clamped on its own: 1439 opens
    // at 23:59, 1500 at 23:00 and -5 at 00:00.
    edit_ = new QTimeEdit(QTime(std::clamp(minutes / 60, 0, 23), std::clamp(minutes % 60, 0, 59)), this);
    edit_->setObjectName(QStringLiteral("night-time-edit"));
    edit_->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new DialogButton(AppLocalizations::of(this).text("dialogCancel"), false, this);
    ok_ = new DialogButton(QStringLiteral("OK"), false, this);
    ok_->setObjectName(QStringLiteral("night-time-ok"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    column->addLayout(buttons);
    // Cancelling ends in reject(), which doesn't emit accepted, so a caller connected to that
    // signal stores nothing.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

int NightTimePicker::minutes() const {
    const QTime t = edit_->time();
    // The reverse of the split in the constructor: 22:30 gives 22 * 60 + 30 = 1350.
    return t.hour() * 60 + t.minute();
}

AppearanceScreen::Uses AppearanceScreen::usesOf(ProviderContainer& container) {
    // Gathers what the screen needs from the container in one place; the screen itself works only
    // through uses_.
    return Uses{appSettingsUses(container), watched(container, desktopProvider), settingsPageOpener(container)};
}

AppearanceScreen::AppearanceScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("appearance-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("settingsChatSettings"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    column->addWidget(scaffold_);
    // Until the first rebuild below there is no shown_ record and no preview_, so a change
    // reported this early would take the rebuild path in follow().
    watch_ = uses_.settings.settings.listen([this](const AppSettings& s) { follow(s); });
    rebuild();
}

AppearanceScreen::~AppearanceScreen() = default;

void AppearanceScreen::follow(const AppSettings& settings) {
    // The quick path needs a record to compare with, no difference outside the slider values, and
    // a preview that still exists. If one of these fails, the list is built anew.
    if (shown_ && withoutSliders(*shown_) == withoutSliders(settings) && preview_) {
        // Only a slider's value: the sample and the labels follow the finger.
        shown_ = settings;
        preview_->setTextSize(settings.messageTextSize);
        preview_->setBubbleRadius(settings.bubbleRadius);
        if (textSize_ && textSize_->value() != std::lround(settings.messageTextSize)) {
            // Without the blocker, setValue would emit valueChanged and send the rounded number
            // back to the controller: a stored 15.6 would be overwritten by 16. During a drag the
            // slider already stands at the value, and the test above skips this.
            const QSignalBlocker quiet(textSize_);
            textSize_->setValue(int(std::lround(settings.messageTextSize)));
        }
        if (radius_ && radius_->value() != std::lround(settings.bubbleRadius)) {
            // Blocked for the same reason as the text size: the slider follows the setting here
            // and must not write to it.
            const QSignalBlocker quiet(radius_);
            radius_->setValue(int(std::lround(settings.bubbleRadius)));
        }
        if (textSizeValue_) textSizeValue_->setText(QString::number(std::lround(settings.messageTextSize)));
        if (radiusValue_) radiusValue_->setText(QString::number(std::lround(settings.bubbleRadius)));
        if (textSize_) textSize_->update();
        if (radius_) radius_->update();
        return;
    }
    // Other settings can add or remove rows or move check marks, and those are only decided while
    // building.
    scheduleRebuild();
}

void AppearanceScreen::scheduleRebuild() {
    // Not at once: the control that changed is still handling its click.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Tied to the screen as context object, so nothing runs once the screen is gone.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change arriving during the build can queue another
        // one.
        rebuildPending_ = false;
        rebuild();
    });
}

void AppearanceScreen::pickNightTime(bool from) {
    // The picker starts from the settings as they are at the tap, not from the text on the row,
    // which may be waiting for a rebuild.
    const AppSettings settings = uses_.settings.settings();
    auto* picker = new NightTimePicker(from ? settings.nightFrom : settings.nightTo,
                                       from ? AppLocalizations::of(this).text("settingsFrom") : AppLocalizations::of(this).text("settingsTo"),
                                       this);
    // The dialog is opened without blocking and nobody keeps it, so it deletes itself on closing.
    // That deletion is deferred to the event loop, which leaves picker valid in the accepted
    // handler below.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    auto controller = uses_.settings.control;
    connect(picker, &QDialog::accepted, this, [picker, controller, from] {
        const int minutes = picker->minutes();
        // Only the end that was picked carries a value; the other argument is passed as nullopt.
        // The row's text changes later, through the settings listener.
        if (from) controller->setNight(minutes, std::nullopt);
        else controller->setNight(std::nullopt, minutes);
    });
    picker->open();
}

void AppearanceScreen::rebuild() {
    ++builds_;
    // Taken from the old list before list_ is pointed at the new one; the first build starts at
    // the top.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings settings = uses_.settings.settings();
    // The controls below are built from this same copy, which makes it the right baseline for the
    // next comparison in follow(). Reading the settings again further down could let the two drift
    // apart.
    shown_ = settings;
    const bool desktop = uses_.desktop();
    auto controller = uses_.settings.control;
    auto* list = new GroupedList(scaffold_);
    list_ = list;
    const Theme& theme = Theme::of(this);

    if (desktop)
        for (QWidget* w : desktopMessageRows(uses_.settings, list)) list->add(w);

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsMessageTextSize")));
    auto* sizeCard = list->add(new SectionCard(std::nullopt, list));
    // These two serve both slider rows as output variables, so each pair must be stored in its
    // members before the next sliderRow call overwrites it.
    SettingsSlider* slider = nullptr;
    QLabel* label = nullptr;
    // The callback only tells the controller. The new size returns through follow(), which updates
    // the label and the preview without a rebuild.
    sizeCard->add(sliderRow(QStringLiteral("text-size"), QStringLiteral("text-size-value"), settings.messageTextSize, 12,
                            30, [controller](double v) { controller->setMessageTextSize(v); }, slider, label));
    textSize_ = slider;
    textSizeValue_ = label;
    MessagePreview::Options look;
    look.textSize = settings.messageTextSize;
    look.bubbleRadius = settings.bubbleRadius;
    auto* preview = sizeCard->add(new MessagePreview(look));
    preview->setObjectName(QStringLiteral("text-size-preview"));
    // follow() sends slider values to this preview, the corner radius included, although that
    // slider sits in another card.
    preview_ = preview;
    struct BackgroundRow {
        SettingsPage page;
        const char* key;
        const char* title;  // message key
        Glyph glyph;
    };
    const BackgroundRow backgrounds[] = {
        {SettingsPage::chatWallpaper, "wallpaper-change", "settingsChangeChatBackground",
         settings_glyphs::wallpaper},
        {SettingsPage::appBackground, "app-background-change", "settingsAppBackground", Glyph::image},
    };
    for (const BackgroundRow& b : backgrounds) {
        // A page that isn't built gets no row at all, so no row here leads nowhere.
        if (!settingsPageBuilt(b.page)) continue;
        auto* row = sizeCard->add(new SettingsRow(AppLocalizations::of(this).text(b.title)));
        row->setObjectName(QString::fromLatin1(b.key));
        row->setTitleColor(theme.colors.accent);
        row->setLeading(new SettingsGlyph(b.glyph, theme.colors.accent));
        // Copied out because b refers to an array local to this function, while the tap handler
        // runs long after it has returned.
        const SettingsPage page = b.page;
        row->setOnTap([this, page] { uses_.openPage(this, page); });
    }

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsMessageCorners")));
    auto* radiusCard = list->add(new SectionCard(std::nullopt, list));
    radiusCard->add(sliderRow(QStringLiteral("bubble-radius"), QStringLiteral("bubble-radius-value"), settings.bubbleRadius,
                              0, 17, [controller](double v) { controller->setBubbleRadius(v); }, slider, label));
    // The variables now hold the second row's widgets; the text size pair was saved above.
    radius_ = slider;
    radiusValue_ = label;

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsTheme")));
    auto* themeCard = list->add(new SectionCard(21, list));
    for (const ThemeChoice& choice : kThemeChoices) {
        const AppThemeMode mode = choice.mode;
        // The object name joins a prefix with the mode's name, which gives each tile its own key,
        // while the check key is shared.
        appearanceChoice(themeCard, QStringLiteral("theme-") + appThemeModeName(mode), QStringLiteral("chosen"),
                         AppLocalizations::of(this).text(choice.title), settings.themeMode == mode,
                         [controller, mode] { controller->setThemeMode(mode); });
    }
    // These rows exist only in scheduled mode. Picking another mode changes the record outside the
    // slider values, so follow() rebuilds the list and this section comes or goes with it.
    if (settings.themeMode == AppThemeMode::scheduled) {
        list->add(new SectionHeader(AppLocalizations::of(this).text("settingsSchedule")));
        auto* schedule = list->add(new SectionCard(21, list));
        auto* from = schedule->add(new SettingsRow(AppLocalizations::of(this).text("settingsFrom")));
        from->setObjectName(QStringLiteral("night-from"));
        from->setValue(nightTimeText(settings.nightFrom));
        from->setOnTap([this] { pickNightTime(true); });
        auto* to = schedule->add(new SettingsRow(AppLocalizations::of(this).text("settingsTo")));
        to->setObjectName(QStringLiteral("night-to"));
        to->setValue(nightTimeText(settings.nightTo));
        to->setOnTap([this] { pickNightTime(false); });
    }

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsChatList")));
    auto* lines = list->add(new SectionCard(21, list));
    // Both tiles read the same boolean, one of them negated, so exactly one is checked. Each
    // writes a fixed value instead of toggling, so tapping the checked tile asks for the state
    // already set.
    appearanceChoice(lines, QStringLiteral("chat-list-two"), QStringLiteral("chat-list-chosen"),
                     AppLocalizations::of(this).text("settingsTwoLines"), !settings.chatListThreeLines,
                     [controller] { controller->setChatListThreeLines(false); });
    appearanceChoice(lines, QStringLiteral("chat-list-three"), QStringLiteral("chat-list-chosen"),
                     AppLocalizations::of(this).text("settingsThreeLines"), settings.chatListThreeLines,
                     [controller] { controller->setChatListThreeLines(true); });

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsChatListSwipeGesture")));
    auto* swipes = list->add(new SectionCard(21, list));
    for (const SwipeChoice& choice : kSwipeChoices) {
        const ChatSwipe action = choice.action;
        appearanceChoice(swipes, QStringLiteral("swipe-") + chatSwipeName(action), QStringLiteral("swipe-chosen"),
                         AppLocalizations::of(this).text(choice.title), settings.chatSwipe == action,
                         [controller, action] { controller->setChatSwipe(action); });
    }

    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsTitle")));
    auto* switches = list->add(new SectionCard(21, list));
    appearanceSwitch(switches, QStringLiteral("large-emoji"), AppLocalizations::of(this).text("settingsLargeEmoji"),
                     std::nullopt, settings.largeEmoji, [controller](bool on) { controller->setLargeEmoji(on); });
    appearanceSwitch(switches, QStringLiteral("send-by-enter"), AppLocalizations::of(this).text("settingsSendByEnter"),
                     std::nullopt, settings.sendByEnter, [controller](bool on) { controller->setSendByEnter(on); });
    // Left out on desktop; the setting's stored value isn't touched by that.
    if (!desktop)
        appearanceSwitch(switches, QStringLiteral("raise-to-listen"),
                         AppLocalizations::of(this).text("settingsRaiseToListen"),
                         AppLocalizations::of(this).text("settingsSwitchSoundToThe"),
                         settings.raiseToListen, [controller](bool on) { controller->setRaiseToListen(on); });
    auto* reaction = switches->add(new SettingsRow(AppLocalizations::of(this).text("settingsQuickReaction")));
    reaction->setObjectName(QStringLiteral("quick-reaction"));
    reaction->setValue(settings.quickReaction);
    // The row shows the current reaction either way, but it gets a tap handler only when there is
    // a page to open.
    if (settingsPageBuilt(SettingsPage::quickReaction))
        reaction->setOnTap([this] { uses_.openPage(this, SettingsPage::quickReaction); });
    // An empty widget that leaves 16 of space below the last card.
    auto* bottom = new QWidget(list);
    setScaledFixedHeight(bottom, 16);
    list->add(bottom);

    scaffold_->setBody(list);
    // Comes last because the scroll bar clamps to its range. If the new list is shorter, for
    // instance without the schedule section, an old place past its end can't be kept.
    list->verticalScrollBar()->setValue(scrolled);
}

// Ties the page id to a maker, so the screen can be opened by id. The lambda captures nothing:
// container and parent arrive with the call, and the parent then owns the screen.
const SettingsPageRegistration kSettingsAppearancePage{
    SettingsPage::appearance,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new AppearanceScreen(AppearanceScreen::usesOf(container), parent);
    }};

} // namespace tolm
