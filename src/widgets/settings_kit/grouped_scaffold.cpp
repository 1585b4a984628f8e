#include "widgets/settings_kit/grouped_scaffold.h"

#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/busy_line.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tolm {

namespace {
using kit::drawElided;
} // namespace

class GroupedScaffold::Bar : public QWidget {
public:
    explicit Bar(GroupedScaffold* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("page-bar"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), theme.colors.groupedBackground);
        const TextStyle& style = theme.text.headerTitle;
        drawElided(p, owner_->titleRect(), owner_->title(), style, style.colorOr(theme.colors.titleText),
                   Qt::AlignLeft);
    }
    void resizeEvent(QResizeEvent*) override { owner_->layoutBar(); }

private:
    GroupedScaffold* owner_;
};

namespace {

// Places the bar's actions again when one of them shows, hides or changes
// its size: the bar sizes them only when told.
class BarActionsWatch final : public QObject {
public:
    BarActionsWatch(QWidget* actions, std::function<void()> relayout)
        : QObject(actions), relayout_(std::move(relayout)) {
        actions->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) relayout_();
        return false;
    }

private:
    std::function<void()> relayout_;
};

} // namespace

GroupedScaffold::GroupedScaffold(QString title, QWidget* parent) : QWidget(parent), titleText_(std::move(title)) {
    setObjectName(QStringLiteral("grouped-page"));
    const Theme& theme = Theme::of(this);
    bar_ = new Bar(this);
    setScaledFixedHeight(bar_, theme.metrics.toolbarHeight / std::max(0.01, theme.metrics.scale));
    back_ = new GlyphButton(Glyph::arrow_back, [](const Theme& t) { return t.colors.headerIcon; }, bar_);
    back_->setObjectName(QStringLiteral("page-back"));
    setScaledFixedSize(back_, QSizeF(kSettingsKitMetrics.barButton, kSettingsKitMetrics.barButton));
    back_->setAccessibleName(AppLocalizations::of(this).text("kitBack"));
    connect(back_, &QToolButton::clicked, this, &GroupedScaffold::backRequested);
    actions_ = new QWidget(bar_);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    new BarActionsWatch(actions_, [this] { layoutBar(); });
    busyLine_ = new BusyLine(this);
    busyLine_->hide();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(bar_);
    column_->addWidget(busyLine_);
    column_->addStretch(1);
    layoutBar();
}

GroupedScaffold::~GroupedScaffold() = default;

void GroupedScaffold::setTitle(const QString& title) {
    titleText_ = title;
    bar_->update();
}

void GroupedScaffold::setTopLevel(bool topLevel) {
    topLevel_ = topLevel;
    layoutBar();
}

void GroupedScaffold::setCanGoBack(bool canGoBack) {
    canGoBack_ = canGoBack;
    layoutBar();
}

void GroupedScaffold::setBody(QWidget* body) {
    if (body_) {
        column_->removeWidget(body_);
        delete body_;
    } else {
        // The stretch held the place of the body.
        delete column_->takeAt(2);
    }
    body_ = body;
    body_->setParent(this);
    column_->insertWidget(2, body_, 1);
    body_->show();
    if (fab_) fab_->raise();
}

void GroupedScaffold::addAction(QWidget* action) {
    action->setParent(actions_);
    static_cast<QHBoxLayout*>(actions_->layout())->addWidget(action);
    action->show();
    layoutBar();
}

void GroupedScaffold::setBusy(bool busy) {
    busy_ = busy;
    busyLine_->setVisible(busy);
}

void GroupedScaffold::setFab(QWidget* fab) {
    delete fab_;
    fab_ = fab;
    if (!fab_) return;
    fab_->setParent(this);
    fab_->show();
    fab_->raise();
    placeFab();
}

QRectF GroupedScaffold::titleRect() const {
    const double h = bar_->height();
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    double start = m.titleStart * k;
    if (topLevel_) start = m.titleStartTopLevel * k;
    else if (back_->isVisibleTo(bar_)) start = m.titleStartAfterBack * k;
    const double end = actions_->sizeHint().width() > 0 && actions_->layout()->count() > 0
                           ? actions_->x() - m.titleEndGap * k
                           : bar_->width() - m.titleEndGap * k;
    return {start, 0, std::max(0.0, end - start), h};
}

void GroupedScaffold::layoutBar() {
    back_->setVisible(!topLevel_ && canGoBack_);
    const int edge = scaledPixels(this, kSettingsKitMetrics.barEdge);
    back_->move(edge, (bar_->height() - back_->height()) / 2);
    const QSize actions = actions_->sizeHint();
    actions_->setGeometry(bar_->width() - edge - actions.width(), (bar_->height() - actions.height()) / 2,
                          actions.width(), actions.height());
    bar_->update();
}

void GroupedScaffold::placeFab() {
    if (!fab_) return;
    const QSize s = fab_->sizeHint().expandedTo(fab_->minimumSize());
    const int edge = scaledPixels(this, kSettingsKitMetrics.fabEdge);
    fab_->setGeometry(width() - edge - s.width(), height() - edge - s.height(), s.width(), s.height());
}

void GroupedScaffold::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::of(this).colors.groupedBackground);
}

void GroupedScaffold::resizeEvent(QResizeEvent*) {
    layoutBar();
    placeFab();
}

void GroupedScaffold::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && back_->isVisibleTo(bar_)) {
        Q_EMIT backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolm
