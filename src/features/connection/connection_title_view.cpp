#include "features/connection/connection_title_view.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "widgets/connection_title.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tolm {

ConnectionTitleView::Uses connectionTitleUses(ProviderContainer& container) {
    return ConnectionTitleView::Uses{watched(container, connectionStatusProvider)};
}

ConnectionTitleView::ConnectionTitleView(Uses uses, Wordmark wordmark, TextStyle style, QWidget* parent)
    : QWidget(parent), wordmark_(std::move(wordmark)), style_(std::move(style)) {
    setObjectName(QStringLiteral("connection-title"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switcher_ = new TitleOverlaySwitcher(this);
    layout->addWidget(switcher_);
    // As it stands, then its changes.
    auto onStatus = [this](const AsyncValue<ConnectionStatus>& s) { show(s.value(), s.value().has_value()); };
    subscription_ = uses.status.follow(onStatus);
}

ConnectionTitleView::~ConnectionTitleView() { subscription_.cancel(); }

void ConnectionTitleView::show(std::optional<ConnectionStatus> status, bool known) {
    status_ = status;
    known_ = known;
    const auto text = connectionTitle(AppLocalizations::of(this), status);
    QWidget* title = nullptr;
    if (text) {
        title = new AnimatedEllipsisText(*text, style_);
        title->setObjectName(connectionTitleKey(*status));
    } else {
        title = wordmark_ ? wordmark_() : new QWidget;
        title->setObjectName(QStringLiteral("wordmark"));
    }
    switcher_->setTitle(title, known);
    updateGeometry();
}

QSize ConnectionTitleView::sizeHint() const { return switcher_->sizeHint(); }

void ConnectionTitleView::changeEvent(QEvent* event) {
    // A language change swaps the text without a transition (same key).
    if (event->type() == QEvent::LocaleChange) show(status_, known_);
    QWidget::changeEvent(event);
}

void ConnectionTitleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tolm
