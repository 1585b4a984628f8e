/*
 * Builds the power usage page: a level slider card with its note, then a card of animation and
 * autoplay switches. Taps write only through the settings controller, and the screen redraws when
 * the settings or the media policy report a change. A change of the level alone is applied in
 * place, while other setting changes, a flip of the saving state and expanding the chat row go
 * through one deferred rebuild. Each rebuild makes a new list and compares it with a record of the
 * previous one, so rows can move from what they showed before.
 */
#include "features/settings/power_saving_screen.h"
#include "widgets/scaled_size.h"

#include "data/settings_controller.h"
#include "features/media/media_providers.h"
#include "features/settings/settings_glyphs.h"
#include "features/settings/settings_pages.h"
#include "widgets/settings_slider.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/chat_pane.h"
#include "widgets/memory_host.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/power_level_card.h"
#include "widgets/settings_kit/power_rows.h"
#include "widgets/settings_kit/power_texts.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

// Also serves as the message's identity: the snack bar's current text is compared with it to find
// out whether this explanation is showing.
QString powerRestrictedText(const AppLocalizations& l10n) {
    return l10n.text("powerPleaseTurnOffLow");
}

} // namespace

// The two ends have wordings of their own: 0 or less reads as never, 100 or more as always, and a
// level such as 35 is put into the note as a number.
QString powerLevelNote(const AppLocalizations& l10n, int level) {
    if (level <= 0)
        return l10n.text("powerNeverReducePowerUsage");
    if (level >= 100)
        return l10n.text("powerAlwaysReducePowerUsage");
    return l10n.textWith("powerLevelNote", {{"level", QString::number(level)}});
}

// ---- the page

PowerSavingScreen::Uses PowerSavingScreen::usesOf(ProviderContainer& container) {
    Uses uses;
    uses.settings = appSettingsUses(container);
    uses.policy = watched(container, mediaPolicyProvider);
    return uses;
}

PowerSavingScreen::PowerSavingScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("power-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("settingsPowerUsage"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    column->addWidget(scaffold_);
    lastActive_ = savingActive();
    settingsWatch_ = uses_.settings.settings.listen([this](const AppSettings& s) { follow(s); });
    policyWatch_ = uses_.policy.listen([this](const MediaPolicy& m) {
        // Other policy changes arrive here too; only a flip of the saving state concerns this
        // page.
        if (m.powerSaving == lastActive_) return;
        lastActive_ = m.powerSaving;
        // The mode went off: its explanation goes at once.
        if (!m.powerSaving) {
            SnackHost* host = SnackHost::of(this);
            if (host && host->current() == powerRestrictedText(AppLocalizations::of(this))) host->next();
        }
        scheduleRebuild();
    });
    rebuild();
}

PowerSavingScreen::~PowerSavingScreen() = default;

// Without a policy to watch, saving counts as off.
bool PowerSavingScreen::savingActive() const { return uses_.policy && uses_.policy().powerSaving; }

// Levels out both copies' level before comparing them, so equality means nothing else changed.
// Going from 20 to 30 makes both 0, the copies match, and the existing card is kept instead of
// being replaced under the slider. The snapshot must be renewed on this path as well, since the
// next change is compared with it.
void PowerSavingScreen::follow(const AppSettings& settings) {
    if (shown_ && card_) {
        AppSettings a = *shown_;
        AppSettings b = settings;
        a.powerSaverLevel = b.powerSaverLevel = 0;
        if (a == b) {
            // Only the level: the card and its note follow the slider in place.
            shown_ = settings;
            card_->setLevel(settings.powerSaverLevel, !savingActive());
            if (note_) note_->setText(powerLevelNote(AppLocalizations::of(this), settings.powerSaverLevel));
            return;
        }
    }
    scheduleRebuild();
}

// Several changes in one turn of the event loop give one rebuild, as when the chat row stores two
// settings in a row. The delay also lets a row's callback return before the list holding that row
// is replaced. With the screen as its context, the timer does nothing once the screen is gone.
void PowerSavingScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that a change arriving during the rebuild can schedule another.
        pending_ = false;
        rebuild();
    });
}

// The widgets are not touched here; the stored level comes back through the settings watch.
void PowerSavingScreen::setLevel(int value) {
    const AppSettings settings = uses_.settings.settings();
    if (value == settings.powerSaverLevel) return;
    uses_.settings.control->setPowerSaverLevel(value);
}

void PowerSavingScreen::sayWhy() {
    const QString text = powerRestrictedText(AppLocalizations::of(this));
    SnackHost* host = SnackHost::of(this);
    // Repeated taps on restricted rows neither queue the same message again nor raise the count.
    if (!host || host->current() == text) return;
    ++explained_;
    host->show(text);
}

void PowerSavingScreen::rebuild() {
    // Read before the new list takes the old one's place.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings s = uses_.settings.settings();
    shown_ = s;
    const bool active = savingActive();
    lastActive_ = active;
    // Motion runs while saving is off; each row moves from what it showed.
    const bool motion = !active;
    // A copy of the last build's record, empty the first time; the rows below take their starting
    // state from it while the new record is filled.
    const std::optional<Shown> was = built_;
    Shown now{active, expanded_, {}};
    // None on the first build, and for a part that was not built last time because the chat row
    // was closed.
    auto wasValue = [&was](const char* key) -> std::optional<bool> {
        if (!was) return std::nullopt;
        const auto it = was->values.find(QString::fromLatin1(key));
        return it == was->values.end() ? std::nullopt : std::optional<bool>(it->second);
    };
    const std::optional<bool> wasActive = was ? std::optional<bool>(was->active) : std::nullopt;
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto controller = uses_.settings.control;
    auto* list = new GroupedList(scaffold_);
    list_ = list;
    list->add(new SectionGap(list));
    auto* levelCard = list->add(new SectionCard(std::nullopt, list));
    card_ = levelCard->add(new PowerLevelCard(s.powerSaverLevel, active, [this](int v) { setLevel(v); }));
    note_ = list->add(new SectionNote(powerLevelNote(l10n, s.powerSaverLevel), list));
    note_->setObjectName(QStringLiteral("power-note"));
    list->add(new SectionHeader(l10n.text("powerPowerSavingOptions")));
    auto* options = list->add(new SectionCard(std::nullopt, list));
    auto why = [this] { sayWhy(); };
    auto plain = [&](const char* key, char16_t glyph, const char* title, bool value,
                     std::function<void(bool)> store, std::optional<double> inset) {
        PowerOptionRow::Options o;
        o.title = l10n.text(title);
        // While saving is active the row shows off, but the stored choice is untouched and returns
        // when saving ends.
        o.value = value && !active;
        o.restricted = active;
        // Holds copies, because the row calls this long after the rebuild has returned. It negates
        // the stored value, not the displayed one.
        o.onToggle = [store, value] { store(!value); };
        o.onRestricted = why;
        o.dividerInset = inset;
        o.wasValue = wasValue(key);
        o.wasRestricted = wasActive;
        o.motion = motion;
        now.values[QString::fromLatin1(key)] = o.value;
        auto* row = options->add(new PowerOptionRow(glyph, o, options));
        row->setObjectName(QString::fromLatin1(key));
    };
    plain("power-stickers", char16_t(settings_glyphs::stickyNote), "powerAnimatedStickers",
          s.animateStickers, [controller](bool on) { controller->setAnimateStickers(on); }, 64);
    plain("power-emoji", char16_t(settings_glyphs::smile), "powerAnimatedEmoji", s.animateEmoji,
          [controller](bool on) { controller->setAnimateEmoji(on); }, 64);
    {
        // One switch stands for two settings. With spoilers on and blur off, k is 1: the count
        // reads 1/2, the switch is on, and a tap turns both off. From k = 0 a tap turns both on.
        // The captured k gives both setters the same answer even though the first already changes
        // the settings.
        const int k = (s.animateSpoilers ? 1 : 0) + (s.chatBlur ? 1 : 0);
        PowerOptionRow::Options o;
        o.title = l10n.text("powerAnimationsInChats");
        o.value = k >= 1 && !active;
        o.restricted = active;
        o.onToggle = [controller, k] {
            controller->setAnimateSpoilers(k == 0);
            controller->setChatBlur(k == 0);
        };
        o.onRestricted = why;
        o.count = QStringLiteral("%1/2").arg(k);
        o.expanded = expanded_;
        o.onExpand = [this] {
            expanded_ = !expanded_;
            scheduleRebuild();
        };
        o.dividerInset = 64;
        o.wasValue = wasValue("power-chat");
        o.wasRestricted = wasActive;
        o.wasExpanded = was ? std::optional<bool>(was->expanded) : std::nullopt;
        o.motion = motion;
        now.values[QStringLiteral("power-chat")] = o.value;
        auto* row = options->add(new PowerOptionRow(char16_t(settings_glyphs::chatBubble), o, options));
        row->setObjectName(QStringLiteral("power-chat"));
        row->switchArea()->setObjectName(QStringLiteral("power-chat-switch"));
        // On the first build this equals the current state, so the area does not move on opening
        // the page.
        const bool wasOpen = was ? was->expanded : expanded_;
        // The parts are also built when the row has just been closed, so the area can go from open
        // to shut. The rebuild after that finds both states closed and leaves them out.
        if (expanded_ || wasOpen) {
            auto* area = options->add(new PowerPartsArea(wasOpen, expanded_, motion, options));
            auto part = [&](const char* key, const char* title, bool value,
                            std::function<void(bool)> store) {
                auto* r = new PowerPartRow(l10n.text(title), value && !active, active,
                                           [store, value] { store(!value); }, why, area);
                r->setObjectName(QString::fromLatin1(key));
                r->moveFrom(wasValue(key), wasActive, motion);
                now.values[QString::fromLatin1(key)] = value && !active;
                area->rows()->addWidget(r);
            };
            part("power-spoiler", "powerAnimatedSpoiler", s.animateSpoilers,
                 [controller](bool on) { controller->setAnimateSpoilers(on); });
            part("power-blur", "powerBlur", s.chatBlur, [controller](bool on) { controller->setChatBlur(on); });
        }
    }
    plain("power-video", char16_t(Glyph::videocam), "powerAutoplayVideos", s.autoplayVideo,
          [controller](bool on) { controller->setAutoplayVideo(on); }, 64);
    plain("power-gif", char16_t(settings_glyphs::gifBox), "powerAutoplayGifs", s.autoplayGif,
          [controller](bool on) { controller->setAutoplayGif(on); }, std::nullopt);
    auto* bottom = new QWidget(list);
    setScaledFixedHeight(bottom, 16);
    list->add(bottom);
    // Stored only when every row has read its earlier state and recorded its new one.
    built_ = now;
    scaffold_->setBody(list);
    // The scroll bar clamps the old position to its range, so a list that became shorter cannot be
    // scrolled past its end.
    list->verticalScrollBar()->setValue(scrolled);
}

// The container is read when the page is opened, so each opened page gets watches of its own.
const SettingsPageRegistration kSettingsPowerPage{
    SettingsPage::power,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new PowerSavingScreen(PowerSavingScreen::usesOf(container), parent);
    }};

} // namespace tolm
