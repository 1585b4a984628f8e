#include "features/conversation/pinned_bar.h"

#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <algorithm>

namespace tolm {

PinnedBar::PinnedBar(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("pinned-bar"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("text-align: left; padding: 6px 16px;"));
    connect(this, &QPushButton::clicked, this, &PinnedBar::tap);
    refresh();
}

void PinnedBar::setPins(const PinnedMessages& pins) {
    pins_ = pins;
    if (index_ >= pins_.messages.size()) index_ = 0;
    refresh();
}

void PinnedBar::setSuppressed(bool suppressed) {
    suppressed_ = suppressed;
    refresh();
}

std::optional<QString> PinnedBar::shownPin() const {
    if (pins_.messages.empty()) return std::nullopt;
    const auto& m = pins_.messages[std::min(index_, pins_.messages.size() - 1)];
    if (!m) return std::nullopt;
    return m->id;
}

void PinnedBar::tap() {
    const auto pin = shownPin();
    if (!pin) return;
    // Each tap goes to the shown pin and moves the bar to the next older one.
    index_ = pins_.messages.empty() ? 0 : (index_ + 1) % pins_.messages.size();
    refresh();
    Q_EMIT pinTapped(*pin);
}

void PinnedBar::refresh() {
    const auto pin = shownPin();
    setVisible(pin.has_value() && !suppressed_);
    if (!pin) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const auto& m = pins_.messages[std::min(index_, pins_.messages.size() - 1)];
    const QString label = l10n.plural("pinnedMessagesCount", std::int64_t(pins_.messages.size()));
    setText(label + QStringLiteral("\n") + m->text.left(200).simplified());
}

void PinnedBar::restyle() { paintChromeBar(this, Theme::of(this), false); }

} // namespace tolm
