/*
 * Turns the interface scale setting into ratios, a scaled theme and a minimum window size, and
 * builds the card that edits it. The setting is a percentage, with 0 standing for the system's
 * ratio, and the free functions take it together with the real device ratio. In the card, user
 * input goes through store() to the settings controller, and show() copies the setting back into
 * the controls. Two members keep these directions apart: showing_ mutes the controls' signals
 * during a refresh, and dragged_ holds an unfinished drag.
 */
#include "features/window/interface_scale.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "base/registry/registry.h"
#include "data/settings_controller.h"
#include "features/window/desktop_window.h"
#include "widgets/settings_slider.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/theme/desktop_metrics.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tolm {

// Rounds to the nearest step of 5: a ratio of 1.33 gives 133 / 5 = 26.6, so 27 steps or 135. A
// ratio of 3.5 is cut to 300.
int systemScalePercent(double ratio) {
    const int percent = int(std::lround(ratio * 100 / 5)) * 5;
    return std::clamp(percent, kMinInterfaceScale, kMaxInterfaceScale);
}

double interfaceScaleRatio(int setting, double realRatio) {
    // The system's ratio passes through without the clamp, so a real ratio of 4 stays 4 although a
    // stored percentage ends at 300.
    if (setting == 0) return realRatio;
    return std::clamp(setting, kMinInterfaceScale, kMaxInterfaceScale) / 100.0;
}

double windowPixelsPerAppPixel(int setting, double realRatio) {
    // Replaced before both uses, so the division is valid and setting 0 still gives exactly 1. A
    // setting of 150 on a screen of ratio 2 gives 1.5 / 2 = 0.75.
    if (realRatio <= 0) realRatio = 1;
    return interfaceScaleRatio(setting, realRatio) / realRatio;
}

Theme scaledAppTheme(const Theme& theme, int setting, double realRatio) {
    return scaledTheme(theme, windowPixelsPerAppPixel(setting, realRatio));
}

QSizeF scaledMinimumWindowSize(int setting, double realRatio) {
    return kDesktopMetrics.windowMinimum * windowPixelsPerAppPixel(setting, realRatio);
}

double realDeviceRatio(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

InterfaceScaleCard::InterfaceScaleCard(Uses uses, QWidget* parent)
    : SectionCard(21, parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("settings-scale-card"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto_ = add(new SwitchRow(l10n.text("desktopSettingsDefaultScale"),
                              std::nullopt, true));
    auto_->setObjectName(QStringLiteral("settings-scale-auto"));
    auto_->setIcon([](QPainter& p, const QRectF& box, const QColor& c) { paintGlyph(p, box, Glyph::search, c); }, 1);
    auto_->setOnChanged([this](bool on) {
        if (showing_) return;
        // Off keeps the look: the system's percentage is stored.
        store(on ? 0 : systemScalePercent(realRatio()));
    });

    auto* row = add(new QWidget);
    setScaledFixedHeight(row, 50);
    auto* line = new QHBoxLayout(row);
    setScaledMargins(row, line, QMarginsF(5, 0, 12, 0));
    line->setSpacing(0);
    // The settings pages' slider: its track and thumb follow the scale it sets.
    auto* slider = new SettingsSlider(kMinInterfaceScale, kMaxInterfaceScale, 8, 18, row);
    // Scrolling the page past the card must not change the scale on the way.
    slider->setWheelScrollsPage(true);
    slider_ = slider;
    slider_->setObjectName(QStringLiteral("settings-scale"));
    // Range and steps are set before valueChanged is connected, so fitting the initial value into
    // the range cannot store a setting.
    slider_->setRange(kMinInterfaceScale, kMaxInterfaceScale);
    slider_->setSingleStep(5);
    slider_->setPageStep(25);
    slider_->setAccessibleName(l10n.text("desktopSettingsScale"));
    line->addWidget(slider_, 1);
    value_ = new QLabel(row);
    value_->setObjectName(QStringLiteral("settings-scale-value"));
    setScaledFixedWidth(value_, 56);
    value_->setAlignment(Qt::AlignCenter);
    const Theme& theme = Theme::of(this);
    value_->setFont(theme.text.rowValue.font());
    line->addWidget(value_);

    // From here to the release dragged_ is set, which keeps settings changes from moving the
    // handle under the user's pointer.
    connect(slider_, &QSlider::sliderPressed, this, [this] { dragged_ = slider_->value(); });
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        if (showing_) return;
        // The mouse can land between steps: 112 becomes 110 and 113 becomes 115.
        const int stepped = int(std::lround(v / 5.0)) * 5;
        if (slider_->isSliderDown()) {
            dragged_ = stepped;
            value_->setText(QString::number(stepped) + u'%');
            return;
        }
        store(stepped);  // keys and clicks on the track
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        const int v = dragged_.value_or(slider_->value());
        // Reset before storing, because show() would otherwise still display the drag instead of
        // the setting.
        dragged_.reset();
        store(v);
    });
    watch_ = uses_.settings.listen([this](const AppSettings&) {
        if (!dragged_) show();
    });
    show();
}

InterfaceScaleCard::~InterfaceScaleCard() = default;

void InterfaceScaleCard::setRealRatio(std::function<double()> ratio) {
    realRatio_ = std::move(ratio);
    // While the setting is 0 the shown percentage comes from this ratio, so the controls are
    // refreshed at once.
    show();
}

double InterfaceScaleCard::realRatio() const { return realRatio_ ? realRatio_() : realDeviceRatio(this); }

int InterfaceScaleCard::shownPercent() const {
    if (dragged_) return *dragged_;
    const int setting = uses_.settings().interfaceScale;
    return setting == 0 ? systemScalePercent(realRatio()) : setting;
}

// Hides QWidget::show(): this only refreshes the controls and does not make the card visible.
// setValue() on the slider emits valueChanged, and without showing_ that would store the value
// just read.
void InterfaceScaleCard::show() {
    showing_ = true;
    const int setting = uses_.settings().interfaceScale;
    auto_->setValue(setting == 0);
    const int shown = shownPercent();
    slider_->setValue(shown);
    value_->setText(QString::number(shown) + u'%');
    showing_ = false;
}

void InterfaceScaleCard::store(int percent) {
    // 0 skips the clamp, which would turn it into 50 and lose the system default.
    if (percent != 0) percent = std::clamp(percent, kMinInterfaceScale, kMaxInterfaceScale);
    uses_.settingsChanges->setInterfaceScale(percent);
    // Refreshes even if the setting did not change: with 110 stored, a click landing on 112 stores
    // 110 again and the handle has to move back.
    show();
}

InterfaceScaleCard::Uses interfaceScaleUsesOf(ProviderContainer& container) {
    InterfaceScaleCard::Uses uses;
    uses.settings = watched(container, settingsProvider);
    uses.settingsChanges = container.notifier(settingsProvider);
    return uses;
}

} // namespace tolm
