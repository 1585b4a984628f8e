#include "features/connection/connection_screen.h"

#include "base/registry/registry.h"
#include "features/connection/connection_providers.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace tolm {
namespace {

// A painted icon button of the screen's bar.
class ConnectionBarButton final : public QAbstractButton {
public:
    enum class Icon { back, refresh };
    ConnectionBarButton(const QString& key, Icon icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
        setObjectName(key);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(isEnabled() ? theme.colors.headerIcon : theme.colors.hint, 2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        if (icon_ == Icon::back) {
            p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
            p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() - 1, c.y() - 6));
            p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() - 1, c.y() + 6));
        } else {
            p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), 60 * 16, 280 * 16);
            p.drawLine(QPointF(c.x() + 4, c.y() - 6.5), QPointF(c.x() + 4.5, c.y() - 11));
            p.drawLine(QPointF(c.x() + 4, c.y() - 6.5), QPointF(c.x() + 8.5, c.y() - 5));
        }
    }

private:
    Icon icon_;
};

// One option of the radio group: title, subtitle, the radio mark and, on the
// entry in use, the check-circle mark.
class EntryOption final : public QAbstractButton {
public:
    EntryOption(const QString& value, QString title, QString subtitle, bool chosen, bool current, QWidget* parent)
        : QAbstractButton(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), chosen_(chosen) {
        setObjectName(QStringLiteral("entry-") + value);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        setCheckable(true);
        setChecked(chosen);
        if (current) {
            auto* mark = new QWidget(this);
            mark->setObjectName(QStringLiteral("entry-current"));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            mark->setFixedSize(24, 24);
            mark_ = mark;
        }
    }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (mark_) mark_->move(width() - 40, (height() - 24) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown()) p.fillRect(rect(), theme.colors.splash);
        const QPointF radio(28, height() / 2.0);
        p.setPen(QPen(chosen_ ? theme.colors.accent : theme.colors.hint, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(radio, 9, 9);
        if (chosen_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(radio, 5, 5);
        }
        const double x = 56;
        const double right = mark_ ? width() - 48 : width() - 16;
        p.setFont(theme.text.rowTitle.font());
        p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
        p.drawText(QRectF(x, 8, right - x, height() / 2.0 - 6), Qt::AlignLeft | Qt::AlignBottom, title_);
        p.setFont(theme.text.rowSubtitle.font());
        p.setPen(theme.text.rowSubtitle.colorOr(theme.colors.textSecondary));
        p.drawText(QRectF(x, height() / 2.0 + 2, right - x, height() / 2.0 - 10), Qt::AlignLeft | Qt::AlignTop,
                   subtitle_);
        if (mark_) {
            const QPointF c = QRectF(mark_->geometry()).center();
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(c, 10, 10);
            p.setPen(QPen(theme.colors.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(c + QPointF(-4.5, 0));
            tick.lineTo(c + QPointF(-1.5, 3));
            tick.lineTo(c + QPointF(4.5, -3.5));
            p.drawPath(tick);
        }
    }

private:
    QString title_;
    QString subtitle_;
    bool chosen_;
    QWidget* mark_ = nullptr;
};

QLabel* connectionLabel(QWidget* parent, const QString& text, const TextStyle& style, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QString entryName(const AppLocalizations& l10n, const std::vector<ServerEntry>& entries, const ServerEntry& entry) {
    if (entry.address.isEmpty()) return l10n.text("connectionDirect");
    if (entry.label) return *entry.label;
    // Relays are numbered by distinct address in order of first appearance.
    std::vector<QString> addresses;
    for (const ServerEntry& e : entries) {
        if (e.address.isEmpty() || e.label) continue;
        if (std::find(addresses.begin(), addresses.end(), e.address) == addresses.end()) addresses.push_back(e.address);
    }
    auto at = std::find(addresses.begin(), addresses.end(), entry.address);
    const qsizetype number = (at == addresses.end() ? static_cast<qsizetype>(addresses.size()) : at - addresses.begin()) + 1;
    QString name = l10n.text("connectionFallback") + QString::number(number);
    if (entry.serverName)
        name += QStringLiteral(" · ") +
                (entry.serverName->isEmpty() ? l10n.text("connectionNoName") : *entry.serverName);
    return name;
}

QString entryLatencyText(const AppLocalizations& l10n, const EntryRouterState& state, const QString& entryId) {
    if (!state.checked) return l10n.text("connectionNotChecked");
    auto it = state.latencyMs.find(entryId);
    if (it == state.latencyMs.end()) return l10n.text("connectionNoAnswer");
    return QString::number(it->second) + l10n.text("connectionMs");
}

ConnectionScreen::Uses connectionScreenUses(ProviderContainer& container) {
    return ConnectionScreen::Uses{container.read(entryRouterProvider)};
}

ConnectionScreen::ConnectionScreen(Uses uses, QWidget* parent) : QWidget(parent), router_(std::move(uses.router)) {
    setObjectName(QStringLiteral("connection-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto* back = new ConnectionBarButton(QStringLiteral("connection-back"), ConnectionBarButton::Icon::back, bar);
    connect(back, &QAbstractButton::clicked, this, &ConnectionScreen::closed);
    barRow->addWidget(back);
    title_ = new QLabel(bar);
    barRow->addWidget(title_, 1);
    check_ = new ConnectionBarButton(QStringLiteral("entry-check"), ConnectionBarButton::Icon::refresh, bar);
    connect(check_, &QAbstractButton::clicked, this, [this] { tasks_.spawn(tasks_.run(router_->check())); });
    barRow->addWidget(check_);
    column->addWidget(bar);
    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("entry-progress"));
    progress_->setFixedHeight(2);
    progress_->setAutoFillBackground(true);
    column->addWidget(progress_);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(16, 8, 16, 16);
    column->addWidget(body_);
    column->addStretch(1);
    changed_ = router_->changed().listen([this](bool) { rebuild(); });
    rebuild();
}

ConnectionScreen::~ConnectionScreen() { changed_.cancel(); }

void ConnectionScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const EntryRouterState state = router_->state();
    const std::vector<ServerEntry> entries = router_->entries();
    if (!state.checked && !state.checking && !checkScheduled_) {
        // Once per visit, after the first frame.
        checkScheduled_ = true;
        QTimer::singleShot(0, this, [this] { tasks_.spawn(tasks_.run(router_->check())); });
    }
    title_->setText(l10n.text("connectionConnection"));
    title_->setFont(theme.text.headerTitle.font());
    check_->setEnabled(!state.checking);
    check_->setToolTip(l10n.text("connectionCheck"));
    QPalette line = progress_->palette();
    line.setColor(QPalette::Window, state.checking ? theme.colors.accent : Qt::transparent);
    progress_->setPalette(line);
    progress_->setVisible(state.checking);

    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto header = [&](const char* key) {
        auto* label = connectionLabel(body_, l10n.text(key), theme.text.sectionHeader,
                                      theme.text.sectionHeader.colorOr(theme.colors.sectionHeaderText));
        bodyLayout_->addSpacing(16);
        bodyLayout_->addWidget(label);
        bodyLayout_->addSpacing(6);
    };
    header("connectionNow");
    QString currentName = l10n.text("connectionDirect");
    for (const ServerEntry& e : entries)
        if (e.id == state.current) currentName = entryName(l10n, entries, e);
    auto* now = connectionLabel(body_, currentName + QStringLiteral(" · ") + entryLatencyText(l10n, state, state.current),
                                theme.text.rowTitle, theme.text.rowTitle.colorOr(theme.colors.text));
    now->setObjectName(QStringLiteral("entry-now"));
    bodyLayout_->addWidget(now);

    header("connectionHowToConnect");
    auto option = [&](const QString& value, const QString& title, const QString& subtitle, bool current) {
        auto* row = new EntryOption(value, title, subtitle, state.choice == value, current, body_);
        connect(row, &QAbstractButton::clicked, this, [this, value] { tasks_.spawn(tasks_.run(router_->choose(value))); });
        bodyLayout_->addWidget(row);
    };
    option(QString::fromLatin1(kAutoEntryChoice), l10n.text("connectionAuto"),
           l10n.text("connectionTheAppChooses"), false);
    for (const ServerEntry& e : entries)
        option(e.id, entryName(l10n, entries, e), entryLatencyText(l10n, state, e.id), e.id == state.current);
    auto* note = connectionLabel(
        body_,
        l10n.text("connectionWhenTheServerDoes"),
        theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary));
    bodyLayout_->addSpacing(8);
    bodyLayout_->addWidget(note);
    // The own-key section needs the proxy core, which this build does not have.
}

void ConnectionScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) rebuild();
    QWidget::changeEvent(event);
}

void ConnectionScreen::showEvent(QShowEvent* event) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scope = qobject_cast<ThemeScope*>(w)) {
            connect(scope, &ThemeScope::themeChanged, this, &ConnectionScreen::rebuild, Qt::UniqueConnection);
            break;
        }
    rebuild();
    QWidget::showEvent(event);
}

void ConnectionScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::of(this).colors.groupedBackground);
}

} // namespace tolm
