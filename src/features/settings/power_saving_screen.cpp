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
#include "widgets/settings_kit.h"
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

QString powerText(const AppLocalizations& l10n, const char* english, const char* russian) {
    return l10n.isRussian() ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

QString powerRestrictedText(const AppLocalizations& l10n) {
    return powerText(l10n, "Please turn off Low Power Mode to change these settings.",
                     "Для изменения этих настроек отключите режим энергосбережения.");
}

double powerQuint(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

QColor powerMix(const QColor& from, const QColor& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor c;
    c.setRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
              float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
    return c;
}

void powerHairline(QPainter& p, const QWidget* w, std::optional<double> inset) {
    if (!inset) return;
    const double line = 1.0 / std::max(1.0, w->devicePixelRatioF());
    const double from = *inset * interfaceScaleOf(w);
    p.fillRect(QRectF(from, w->height() - line, w->width() - from, line), Theme::of(w).colors.divider);
}

} // namespace

QString powerStateText(const AppLocalizations& l10n, int level) {
    if (level <= 0) return powerText(l10n, "Always Disabled", "Всегда выключен");
    if (level >= 100) return powerText(l10n, "Always Enabled", "Всегда включён");
    return l10n.isRussian() ? QStringLiteral("При заряде менее %1%").arg(level) : QStringLiteral("When below %1%").arg(level);
}

QString powerLevelNote(const AppLocalizations& l10n, int level) {
    if (level <= 0)
        return powerText(l10n, "Never reduce power usage and keep all animations even when your battery is low.",
                         "Не снижать энергопотребление и показывать все анимации даже при низком уровне заряда.");
    if (level >= 100)
        return powerText(l10n, "Always reduce power usage regardless of your battery level.",
                         "Всегда оставаться в режиме энергосбережения вне зависимости от уровня заряда.");
    return l10n.isRussian()
               ? QStringLiteral("Автоматически снижать энергопотребление и отключать анимации при заряде менее %1%.").arg(level)
               : QStringLiteral("Automatically reduce power usage and animations when your battery is below %1%.").arg(level);
}

// ---- motion

void PowerEase::moveTo(double target, double durationMs, bool motion) {
    if (target == to_ && (moving() || value_ == target)) return;
    from_ = value_;
    to_ = target;
    elapsed_ = 0;
    duration_ = durationMs;
    if (!motion || durationMs <= 0 || from_ == to_) {
        frames_ = {};
        value_ = to_;
        if (owner_) owner_->update();
        if (onStep) onStep(value_);
        return;
    }
    if (!frames_.active()) frames_ = AnimationTicker::of(owner_).listen([this](double ms) { step(ms); });
}

void PowerEase::step(double ms) {
    elapsed_ += ms;
    const double t = std::min(1.0, elapsed_ / duration_);
    value_ = from_ + (to_ - from_) * powerQuint(t);
    if (t >= 1) {
        value_ = to_;
        frames_ = {};
    }
    if (owner_) owner_->update();
    if (onStep) onStep(value_);
}

// ---- level card

PowerLevelCard::PowerLevelCard(int level, bool active, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), level_(level), active_(active), badge_(this, level >= 1 && level <= 99 ? 1 : 0),
      offEnd_(this, level <= 0 ? 1 : 0), onEnd_(this, level >= 100 ? 1 : 0) {
    setObjectName(QStringLiteral("power-level-card"));
    setScaledFixedHeight(this, 112);
    slider_ = new SettingsSlider(0, 100, 6, 16, this);
    slider_->setObjectName(QStringLiteral("power-slider"));
    slider_->setValue(level);
    slider_->setAccessibleName(stateText());
    connect(slider_, &QSlider::valueChanged, this, [onChanged = std::move(onChanged)](int v) { onChanged(v); });
}

void PowerLevelCard::setLevel(int level, bool motion) {
    level_ = level;
    badge_.moveTo(badgeShown() ? 1 : 0, kPowerBadgeFadeMs, motion);
    offEnd_.moveTo(level <= 0 ? 1 : 0, kPowerEndColourMs, motion);
    onEnd_.moveTo(level >= 100 ? 1 : 0, kPowerEndColourMs, motion);
    if (slider_->value() != level) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(level);
    }
    slider_->setAccessibleName(stateText());
    update();
}

QString PowerLevelCard::stateText() const { return powerStateText(AppLocalizations::of(this), level_); }

QString PowerLevelCard::badgeText() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    return (active_ ? powerText(l10n, "On", "Вкл.") : powerText(l10n, "Off", "Выкл.")).toUpper();
}

void PowerLevelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double k = interfaceScaleOf(this);
    slider_->setGeometry(QRectF(6 * k, 68 * k, std::max(0.0, width() - 12 * k), 44 * k).toRect());
}

void PowerLevelCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = theme.text.rowTitle.font();
    p.setFont(titleFont);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const QString title = powerText(l10n, "Low power mode", "Режим энергосбережения");
    const QFontMetricsF titleMetrics(titleFont);
    // App pixels times the interface scale.
    const double k = interfaceScaleOf(this);
    const double titleW = std::max(0.0, std::min(titleMetrics.horizontalAdvance(title), width() - (42.0 + 60) * k));
    p.drawText(QRectF(21 * k, 17 * k, titleW, 22 * k), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(title, Qt::ElideRight, titleW));
    if (badge_.value() > 0) {
        p.save();
        p.setOpacity(badge_.value());
        const QFont badgeFont = theme.text.rowSubtitle.font();
        const QString badge = badgeText();
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 2 * 5.33 * k;
        const QRectF box(21 * k + titleW + 6 * k, (17 + (22 - 17) / 2.0) * k, w, 17 * k);
        QColor fill = theme.colors.accent;
        fill.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 4 * k, 4 * k);
        p.setFont(badgeFont);
        p.setPen(theme.colors.accent);
        p.drawText(box, Qt::AlignCenter, badge);
        p.restore();
    }
    // Off · state · On.
    const QFont valueFont = theme.text.rowSubtitle.font();
    p.setFont(valueFont);
    const QRectF line(21 * k, 52 * k, width() - 42.0 * k, 24 * k);
    p.setPen(powerMix(theme.colors.textSecondary, theme.colors.accent, offEnd_.value()));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, powerText(l10n, "Off", "Выкл."));
    p.setPen(powerMix(theme.colors.textSecondary, theme.colors.accent, onEnd_.value()));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, powerText(l10n, "On", "Вкл."));
    const QString state = stateText();
    const double stateW = QFontMetricsF(valueFont).horizontalAdvance(state);
    const double total = stateW + (batteryShown() ? (3 + 20) * k : 0);
    const double x = line.center().x() - total / 2;
    p.setPen(theme.colors.accent);
    p.drawText(QRectF(x, line.top(), stateW + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, state);
    if (batteryShown()) {
        p.save();
        p.translate(x + stateW + 3 * k, line.center().y() - 10 * k);
        p.scale(k, k);
        paintBatteryGlyph(p, QSizeF(20, 20), level_ / 100.0, theme.colors.accent);
        p.restore();
    }
}

// ---- option rows

PowerOptionRow::PowerOptionRow(char16_t glyph, Options options, QWidget* parent)
    : QWidget(parent), glyph_(glyph), options_(std::move(options)),
      fade_(this, options_.wasRestricted.value_or(options_.restricted) ? 0.5 : 1),
      turn_(this, options_.wasExpanded.value_or(options_.expanded) ? 1 : 0) {
    setScaledFixedHeight(this, 50);
    setCursor(Qt::PointingHandCursor);
    const bool motion = options_.motion;
    fade_.moveTo(options_.restricted ? 0.5 : 1, kPowerRestrictMs, motion);
    turn_.moveTo(options_.expanded ? 1 : 0, kPowerArrowMs, motion);
    // The switch slides from what it showed before this build.
    switch_ = new VantorSwitch(motion ? options_.wasValue.value_or(options_.value) : options_.value, this);
    switch_->setValue(options_.value);
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (options_.onExpand) {
        switchArea_ = new QWidget(this);
        switchArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setAccessibleName(options_.title);
}

void PowerOptionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double k = interfaceScaleOf(this);
    const QSize s = switch_->size();
    const int x = int(width() - 14.5 * k - s.width());
    switch_->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
    const int area = x - scaledPixels(this, 14);
    if (switchArea_) switchArea_->setGeometry(area, 0, width() - area, height());
}

void PowerOptionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (options_.restricted) {
        if (options_.onRestricted) options_.onRestricted();
        return;
    }
    if (switchArea_ && !switchArea_->geometry().contains(event->position().toPoint())) {
        if (options_.onExpand) options_.onExpand();
        return;
    }
    if (options_.onToggle) options_.onToggle();
}

void PowerOptionRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade_.value());
    // App pixels times the interface scale.
    const double k = interfaceScaleOf(this);
    const double h = height();
    paintGlyph(p, QRectF(20 * k, 13 * k, 24 * k, 24 * k), static_cast<Glyph>(glyph_), theme.colors.headerIcon, 24 * k);
    const QFont font = theme.text.rowTitle.font();
    const QFontMetricsF metrics(font);
    const double end = (switchArea_ ? switchArea_->x() : switch_->x() - 12 * k) - 8 * k;
    double x = 64 * k;
    double room = end - x;
    double countW = 0;
    if (options_.count)
        countW = (6 + 2 + 16) * k + QFontMetricsF(theme.text.rowSubtitle.font()).horizontalAdvance(*options_.count);
    const QString title = metrics.elidedText(options_.title, Qt::ElideRight, std::max(0.0, room - countW));
    p.setFont(font);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const double titleW = metrics.horizontalAdvance(title);
    p.drawText(QRectF(x, 0, titleW + 1, h), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (options_.count) {
        x += titleW + 6 * k;
        p.setFont(theme.text.rowSubtitle.font());
        p.setPen(theme.colors.textSecondary);
        const double w = QFontMetricsF(theme.text.rowSubtitle.font()).horizontalAdvance(*options_.count);
        p.drawText(QRectF(x, 0, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, *options_.count);
        x += w + 2 * k;
        p.save();
        p.translate(x + 8 * k, h / 2);
        p.rotate(180 * turn_.value());
        paintGlyph(p, QRectF(-8 * k, -8 * k, 16 * k, 16 * k), Glyph::expand_more, theme.colors.textSecondary, 16 * k);
        p.restore();
    }
    if (switchArea_) p.fillRect(QRectF(switchArea_->x(), 15 * k, 1, 20 * k), theme.colors.divider);
    p.setOpacity(1);
    powerHairline(p, this, options_.dividerInset);
}

PowerPartRow::PowerPartRow(QString title, bool value, bool restricted, std::function<void()> onToggle,
                           std::function<void()> onRestricted, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), restricted_(restricted), onToggle_(std::move(onToggle)),
      onRestricted_(std::move(onRestricted)), check_(this, value ? 1 : 0), fade_(this, restricted ? 0.5 : 1) {
    setScaledFixedHeight(this, 50);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_);
}

void PowerPartRow::moveFrom(std::optional<bool> wasValue, std::optional<bool> wasRestricted, bool motion) {
    if (!motion) return;
    if (wasValue && *wasValue != value_) {
        check_.moveTo(*wasValue ? 1 : 0, 0, false);
        check_.moveTo(value_ ? 1 : 0, kPowerCheckMs, true);
    }
    if (wasRestricted && *wasRestricted != restricted_) {
        fade_.moveTo(*wasRestricted ? 0.5 : 1, 0, false);
        fade_.moveTo(restricted_ ? 0.5 : 1, kPowerRestrictMs, true);
    }
}

void PowerPartRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (restricted_) {
        if (onRestricted_) onRestricted_();
    } else if (onToggle_) {
        onToggle_();
    }
}

void PowerPartRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade_.value());
    const double k = interfaceScaleOf(this);
    const QRectF check(64 * k, 14.5 * k, 21 * k, 21 * k);
    // The fill and the mark come in together as the check eases.
    const double on = check_.value();
    p.setPen(QPen(powerMix(theme.colors.textSecondary, theme.colors.accent, on), 1.5 * k));
    QColor fill = theme.colors.accent;
    fill.setAlphaF(float(on * fill.alphaF()));
    p.setBrush(on > 0 ? QBrush(fill) : Qt::NoBrush);
    p.drawEllipse(check.adjusted(0.75 * k, 0.75 * k, -0.75 * k, -0.75 * k));
    if (on > 0) {
        p.save();
        p.setOpacity(p.opacity() * on);
        paintGlyph(p, check.adjusted(3 * k, 3 * k, -3 * k, -3 * k), Glyph::check, theme.colors.onAccent, 15 * k);
        p.restore();
    }
    const QFont font = theme.text.rowTitle.font();
    p.setFont(font);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const double left = (64 + 21 + 20) * k;
    const double room = std::max(0.0, width() - left - 8 * k);
    p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(title_, Qt::ElideRight, room));
    p.setOpacity(1);
    powerHairline(p, this, 105);
}

PowerPartsArea::PowerPartsArea(bool wasOpen, bool open, bool motion, QWidget* parent)
    : QWidget(parent), open_(this, wasOpen ? 1 : 0) {
    setObjectName(QStringLiteral("power-parts"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Aligned to its top: the rows stay put while the area opens under them.
    rows_->setAlignment(Qt::AlignTop);
    open_.onStep = [this](double v) { place(v); };
    place(open_.value());
    open_.moveTo(open ? 1 : 0, kPowerExpandMs, motion);
}

void PowerPartsArea::place(double openness) {
    setFixedHeight(static_cast<int>(std::round(kOpenHeight * interfaceScaleOf(this) * openness)));
    // Shown only inside its card: a widget without a parent would open a window.
    if (openness <= 0) hide();
    else if (isHidden() && parentWidget()) show();
    // Shut, the area is empty.
    if (openness <= 0 && open_.target() <= 0)
        for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) row->deleteLater();
}

// ---- the page

PowerSavingScreen::PowerSavingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("power-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(settingsText(this, "Power Usage", "Энергосбережение"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    column->addWidget(scaffold_);
    lastActive_ = savingActive();
    settingsWatch_ = container_.listen(settingsProvider,
                                       std::function<void(const AppSettings&)>([this](const AppSettings& s) { follow(s); }),
                                       false);
    policyWatch_ = container_.listen(mediaPolicyProvider, std::function<void(const MediaPolicy&)>([this](const MediaPolicy& m) {
                                         if (m.powerSaving == lastActive_) return;
                                         lastActive_ = m.powerSaving;
                                         // The mode went off: its explanation goes at once.
                                         if (!m.powerSaving) {
                                             SnackHost* host = SnackHost::of(this);
                                             if (host && host->current() == powerRestrictedText(AppLocalizations::of(this)))
                                                 host->next();
                                         }
                                         scheduleRebuild();
                                     }),
                                     false);
    rebuild();
}

PowerSavingScreen::~PowerSavingScreen() = default;

bool PowerSavingScreen::savingActive() const { return container_.read(mediaPolicyProvider).powerSaving; }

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

void PowerSavingScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

void PowerSavingScreen::setLevel(int value) {
    const AppSettings settings = container_.read(settingsProvider);
    if (value == settings.powerSaverLevel) return;
    container_.notifier(settingsProvider)->setPowerSaverLevel(value);
}

void PowerSavingScreen::sayWhy() {
    const QString text = powerRestrictedText(AppLocalizations::of(this));
    SnackHost* host = SnackHost::of(this);
    if (!host || host->current() == text) return;
    ++explained_;
    host->show(text);
}

void PowerSavingScreen::rebuild() {
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings s = container_.read(settingsProvider);
    shown_ = s;
    const bool active = savingActive();
    lastActive_ = active;
    // Motion runs while saving is off; each row moves from what it showed.
    const bool motion = !active;
    const std::optional<Shown> was = built_;
    Shown now{active, expanded_, {}};
    auto wasValue = [&was](const char* key) -> std::optional<bool> {
        if (!was) return std::nullopt;
        const auto it = was->values.find(QString::fromLatin1(key));
        return it == was->values.end() ? std::nullopt : std::optional<bool>(it->second);
    };
    const std::optional<bool> wasActive = was ? std::optional<bool>(was->active) : std::nullopt;
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto controller = container_.notifier(settingsProvider);
    auto* list = new GroupedList(scaffold_);
    list_ = list;
    list->add(new SectionGap(list));
    auto* levelCard = list->add(new SectionCard(std::nullopt, list));
    card_ = levelCard->add(new PowerLevelCard(s.powerSaverLevel, active, [this](int v) { setLevel(v); }));
    note_ = list->add(new SectionNote(powerLevelNote(l10n, s.powerSaverLevel), list));
    note_->setObjectName(QStringLiteral("power-note"));
    list->add(new SectionHeader(powerText(l10n, "Power saving options", "Параметры энергосбережения")));
    auto* options = list->add(new SectionCard(std::nullopt, list));
    auto why = [this] { sayWhy(); };
    auto plain = [&](const char* key, char16_t glyph, const char* english, const char* russian, bool value,
                     std::function<void(bool)> store, std::optional<double> inset) {
        PowerOptionRow::Options o;
        o.title = powerText(l10n, english, russian);
        o.value = value && !active;
        o.restricted = active;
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
    plain("power-stickers", char16_t(settings_glyphs::stickyNote), "Animated Stickers", "Анимация стикеров",
          s.animateStickers, [controller](bool on) { controller->setAnimateStickers(on); }, 64);
    plain("power-emoji", char16_t(settings_glyphs::smile), "Animated Emoji", "Анимация эмодзи", s.animateEmoji,
          [controller](bool on) { controller->setAnimateEmoji(on); }, 64);
    {
        const int k = (s.animateSpoilers ? 1 : 0) + (s.chatBlur ? 1 : 0);
        PowerOptionRow::Options o;
        o.title = powerText(l10n, "Animations in Chats", "Анимации в чатах");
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
        const bool wasOpen = was ? was->expanded : expanded_;
        if (expanded_ || wasOpen) {
            auto* area = options->add(new PowerPartsArea(wasOpen, expanded_, motion, options));
            auto part = [&](const char* key, const char* english, const char* russian, bool value,
                            std::function<void(bool)> store) {
                auto* r = new PowerPartRow(powerText(l10n, english, russian), value && !active, active,
                                           [store, value] { store(!value); }, why, area);
                r->setObjectName(QString::fromLatin1(key));
                r->moveFrom(wasValue(key), wasActive, motion);
                now.values[QString::fromLatin1(key)] = value && !active;
                area->rows()->addWidget(r);
            };
            part("power-spoiler", "Animated spoiler effect", "Анимация спойлера", s.animateSpoilers,
                 [controller](bool on) { controller->setAnimateSpoilers(on); });
            part("power-blur", "Blur", "Размытие", s.chatBlur, [controller](bool on) { controller->setChatBlur(on); });
        }
    }
    plain("power-video", char16_t(Glyph::videocam), "Autoplay Videos", "Автозапуск видео", s.autoplayVideo,
          [controller](bool on) { controller->setAutoplayVideo(on); }, 64);
    plain("power-gif", char16_t(settings_glyphs::gifBox), "Autoplay GIFs", "Автозапуск GIF", s.autoplayGif,
          [controller](bool on) { controller->setAutoplayGif(on); }, std::nullopt);
    auto* bottom = new QWidget(list);
    setScaledFixedHeight(bottom, 16);
    list->add(bottom);
    built_ = now;
    scaffold_->setBody(list);
    list->verticalScrollBar()->setValue(scrolled);
}

const SettingsPageRegistration kSettingsPowerPage{
    SettingsPage::power,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* { return new PowerSavingScreen(container, parent); }};

} // namespace tolm
