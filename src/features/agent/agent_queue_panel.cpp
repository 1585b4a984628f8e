/*
 * Shows the turns waiting to be sent to the agent as a titled column of rows, and provides the
 * dialog that edits a queued text. AgentQueuePanel::show takes the whole queue and rebuilds the
 * rows when something changed; a row never updates itself, so its state, status line and height
 * are fixed at construction. Rows lay out real buttons on the right and paint the icon and texts
 * to their left. Button clicks travel as row signals to the panel, which hands a copy of the turn
 * to the matching callback in its Uses. The panel doesn't alter the queue itself: a change becomes
 * visible with the next show call.
 */
#include "features/agent/agent_queue_panel.h"

#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

constexpr const AgentMetrics& kQueueM = kAgentMetrics;

// Given to GlyphButton as a function of the theme instead of a fixed colour.
QColor agentQueueSecondary(const Theme& t) { return t.colors.textSecondary; }

GlyphButton* agentQueueIconButton(QWidget* parent, const char* key, Glyph glyph, const QString& tip) {
    auto* b = new GlyphButton(glyph, &agentQueueSecondary, parent, kQueueM.queueButtonIcon);
    b->setObjectName(QLatin1String(key));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(static_cast<int>(kQueueM.queueButton), static_cast<int>(kQueueM.queueButton));
    return b;
}

// Text made only of spaces or line breaks counts as blank too.
bool agentQueueBlank(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

// Order decides: going wins over failed, so a turn that failed before and is now being sent shows
// as going and drops its error.
AgentQueuedState agentQueuedState(const AgentQueuedTurn& turn, bool going) {
    if (going) return AgentQueuedState::going;
    if (turn.failed) return AgentQueuedState::failed;
    return AgentQueuedState::waiting;
}

// Empty for a waiting turn. The row relies on that: an empty status means the lower row height and
// no second line.
QString agentQueuedStatus(const AppLocalizations& l10n, const AgentQueuedTurn& turn, bool going) {
    switch (agentQueuedState(turn, going)) {
    case AgentQueuedState::going: return l10n.text("agentQueuedStopping");
    case AgentQueuedState::failed:
        // The reason is added only when the turn carries an error; a failed turn without one gets
        // the plain text.
        if (turn.error) return l10n.textWith("agentQueuedNotSentWhy", {{"error", chatErrorText(l10n, *turn.error)}});
        return l10n.text("agentQueuedNotSent");
    case AgentQueuedState::waiting: break;
    }
    return {};
}

// The state is worked out from turn_, not from the parameter, which has been moved from by then.
AgentQueuedRow::AgentQueuedRow(AgentQueuedTurn turn, bool going, QWidget* parent)
    : QWidget(parent), turn_(std::move(turn)), state_(agentQueuedState(turn_, going)) {
    setObjectName(QStringLiteral("agent-queued-") + turn_.id);
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    status_ = agentQueuedStatus(l10n, turn_, going);
    auto* row = new QHBoxLayout(this);
    // The icon is painted, not a widget, so the layout must leave its place free at the left; the
    // stretch then pushes the buttons to the right edge.
    const double iconRoom = kQueueM.queueIcon + kQueueM.queueIconGap;
    row->setContentsMargins(static_cast<int>(kQueueM.queuePadH + iconRoom), 0, static_cast<int>(kQueueM.queuePadH / 2),
                            0);
    row->setSpacing(0);
    row->addStretch(1);
    // The buttons follow the state: a failed row has retry, now, edit and remove, a waiting one
    // the last three, and a going one only edit and remove.
    if (state_ == AgentQueuedState::failed) {
        auto* retry = agentQueueIconButton(this, "agent-queued-retry", Glyph::refresh, l10n.text("agentQueuedRetry"));
        connect(retry, &QToolButton::clicked, this, &AgentQueuedRow::retry);
        row->addWidget(retry);
    }
    if (state_ != AgentQueuedState::going) {
        auto* now = new QToolButton(this);
        now->setObjectName(QStringLiteral("agent-queued-now"));
        now->setToolTip(l10n.text("agentQueuedNowTip"));
        now->setAutoRaise(true);
        now->setCursor(Qt::PointingHandCursor);
        now->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        now->setIcon(glyphIcon(Glyph::bolt, theme.colors.accent, kQueueM.queueNowIcon));
        now->setIconSize(QSize(static_cast<int>(kQueueM.queueNowIcon), static_cast<int>(kQueueM.queueNowIcon)));
        now->setText(l10n.text("agentQueuedNow"));
        QPalette pal = now->palette();
        pal.setColor(QPalette::ButtonText, theme.colors.accent);
        now->setPalette(pal);
        now->setFont(theme.text.body.font());
        connect(now, &QToolButton::clicked, this, &AgentQueuedRow::now);
        row->addWidget(now);
    }
    auto* edit = agentQueueIconButton(this, "agent-queued-edit", Glyph::edit, l10n.text("agentQueuedEdit"));
    connect(edit, &QToolButton::clicked, this, &AgentQueuedRow::edit);
    row->addWidget(edit);
    auto* remove = agentQueueIconButton(this, "agent-queued-remove", Glyph::close, l10n.text("agentQueuedRemove"));
    connect(remove, &QToolButton::clicked, this, &AgentQueuedRow::remove);
    row->addWidget(remove);
    // Fixed from the status computed above; sizeHint repeats the same choice, so both must change
    // together.
    setFixedHeight(static_cast<int>(status_.isEmpty() ? kQueueM.queueRow : kQueueM.queueRowWithStatus));
}

QSize AgentQueuedRow::sizeHint() const {
    return QSize(QWidget::sizeHint().width(),
                 static_cast<int>(status_.isEmpty() ? kQueueM.queueRow : kQueueM.queueRowWithStatus));
}

void AgentQueuedRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const ThemeColors& c = theme.colors;
    const double left = kQueueM.queuePadH;
    const QRectF icon(left, (height() - kQueueM.queueIcon) / 2, kQueueM.queueIcon, kQueueM.queueIcon);
    switch (state_) {
    case AgentQueuedState::going: paintGlyph(p, icon, Glyph::bolt, c.accent, kQueueM.queueIcon); break;
    case AgentQueuedState::failed: paintGlyph(p, icon, Glyph::error_outline, c.danger, kQueueM.queueIcon); break;
    case AgentQueuedState::waiting: paintGlyph(p, icon, Glyph::schedule, c.textSecondary, kQueueM.queueIcon); break;
    }
    // The text column ends where the first control starts.
    int controlsLeft = width();
    // Takes the leftmost visible button as the limit, whatever set the state produced. In a row
    // 400 wide with buttons at 320 and 360, controlsLeft becomes 320; with no visible button it
    // stays at the full width.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible()) controlsLeft = std::min(controlsLeft, child->x());
    double x = icon.right() + kQueueM.queueIconGap;
    const double right = controlsLeft - kQueueM.queueIconGap;
    const QFont body = theme.text.body.font();
    QFont small = body;
    small.setPixelSize(static_cast<int>(kQueueM.queueStatusSize));
    const QFontMetricsF bm(body), sm(small);
    // One or two lines are centred as a block: with a row height of 48 and lines of 18 and 14, the
    // block is 32 and starts at 8. Without a status only the body line counts.
    const double block = bm.height() + (status_.isEmpty() ? 0 : sm.height());
    const double top = (height() - block) / 2;
    // The clip marks files that accompany a written text; a turn with blank text gets no clip.
    // Here files must point to a list, which is empty when nothing is attached.
    if (!turn_.files->empty() && !agentQueueBlank(turn_.text)) {
        paintGlyph(p, QRectF(x, top + (bm.height() - kQueueM.queueClip) / 2, kQueueM.queueClip, kQueueM.queueClip),
                   Glyph::attach_file, c.textSecondary, kQueueM.queueClip);
        x += kQueueM.queueClip + kQueueM.queueClipGap;
    }
    p.setFont(body);
    p.setPen(c.text);
    // In a very narrow row the buttons can reach past x and make the width negative, so it is held
    // at zero for both the box and the eliding.
    p.drawText(QRectF(x, top, std::max(0.0, right - x), bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               bm.elidedText(turn_.firstLine(), Qt::ElideRight, std::max(0.0, right - x)));
    if (!status_.isEmpty()) {
        // Starts again from the icon rather than from x, which the clip may have shifted, so the
        // status keeps its left edge with or without files.
        const double sx = icon.right() + kQueueM.queueIconGap;
        p.setFont(small);
        // Two colours suffice, as a waiting turn has no status and never gets here.
        p.setPen(state_ == AgentQueuedState::going ? c.accent : c.danger);
        p.drawText(QRectF(sx, top + bm.height(), std::max(0.0, right - sx), sm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(status_, Qt::ElideRight, std::max(0.0, right - sx)));
    }
}

AgentQueuePanel::AgentQueuePanel(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("agent-queue"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, static_cast<int>(kQueueM.queuePadV), 0, static_cast<int>(kQueueM.queuePadV));
    column_->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("agent-queue-title"));
    title_->setContentsMargins(static_cast<int>(kQueueM.queuePadH), 0, static_cast<int>(kQueueM.queuePadH), 0);
    column_->addWidget(title_);
    // Stays hidden until show brings at least one turn.
    hide();
}

// Replaces the panel's whole content. The name hides QWidget::show() within this class, which is
// why visibility is set through setVisible.
void AgentQueuePanel::show(std::vector<AgentQueuedTurn> turns, std::optional<QString> sendNowId) {
    // An unchanged queue keeps its row widgets, and with them hover, focus and a press in
    // progress; only the visibility is applied again. The last condition holds when turns and rows
    // are both empty or both present, so a list without its rows is still built.
    if (turns == turns_ && sendNowId == sendNowId_ && !rows_.empty() == !turns.empty()) {
        setVisible(!turns_.empty());
        return;
    }
    turns_ = std::move(turns);
    sendNowId_ = std::move(sendNowId);
    for (AgentQueuedRow* r : rows_) delete r;
    rows_.clear();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    QFont titleFont = theme.text.body.font();
    titleFont.setPixelSize(static_cast<int>(kQueueM.queueTitleSize));
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, theme.colors.accent);
    title_->setPalette(pal);
    title_->setText(l10n.plural("agentQueueTitle", static_cast<std::int64_t>(turns_.size())));
    for (const AgentQueuedTurn& turn : turns_) {
        // sendNowId_ is optional: when unset it equals no id, and no row is marked as going.
        auto* row = new AgentQueuedRow(turn, sendNowId_ == turn.id, this);
        // The loop variable refers into turns_, which the next changed show replaces. Each handler
        // therefore keeps its own copy and reports the turn as its row displays it.
        const AgentQueuedTurn copy = turn;
        // Every callback in Uses may be left unset; the click then has no effect.
        connect(row, &AgentQueuedRow::now, this, [this, copy] { if (uses_.onNow) uses_.onNow(copy); });
        connect(row, &AgentQueuedRow::edit, this, [this, copy] { if (uses_.onEdit) uses_.onEdit(copy); });
        connect(row, &AgentQueuedRow::remove, this, [this, copy] { if (uses_.onRemove) uses_.onRemove(copy); });
        connect(row, &AgentQueuedRow::retry, this, [this, copy] { if (uses_.onRetry) uses_.onRetry(copy); });
        column_->addWidget(row);
        rows_.push_back(row);
    }
    setVisible(!turns_.empty());
}

void AgentQueuePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.panelBackground);
    p.setPen(QPen(theme.colors.divider, kQueueM.queueHairline));
    // A pen is centred on its line, so half its width down puts the whole stroke inside the panel:
    // a hairline of 1 drawn at 0.5 covers 0 to 1.
    p.drawLine(QLineF(0, kQueueM.queueHairline / 2, width(), kQueueM.queueHairline / 2));
}

AgentQueueEditDialog::AgentQueueEditDialog(const QString& text, QWidget* parent) : ThemedDialog(parent) {
    setObjectName(QStringLiteral("agent-queue-edit"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    setTitle(l10n.text("agentQueueEditTitle"));
    field_ = new QPlainTextEdit(text, this);
    field_->setObjectName(QStringLiteral("agent-queue-edit-field"));
    field_->setFont(theme.text.dialogBody.font());
    const double line = QFontMetricsF(field_->font()).lineSpacing();
    // One line more than the count leaves room for the field's own margins and frame. With a line
    // spacing of 20 and a minimum of 3 lines this gives 80; rounding up avoids cutting off a
    // fraction.
    field_->setMinimumHeight(static_cast<int>(std::ceil(line * kQueueM.queueEditMinLines + line)));
    field_->setMaximumHeight(static_cast<int>(std::ceil(line * kQueueM.queueEditMaxLines + line)));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, theme.text.dialogBody.colorOr(theme.colors.dialogText));
    field_->setPalette(palette);
    // Puts the cursor behind the existing text, so typing continues it.
    field_->moveCursor(QTextCursor::End);
    setContent(field_);
    auto* cancel = new DialogButton(l10n.text("agentQueueEditCancel"), false, this);
    cancel->setObjectName(QStringLiteral("agent-queue-edit-cancel"));
    auto* save = new DialogButton(l10n.text("agentQueueEditSave"), false, this);
    save->setObjectName(QStringLiteral("agent-queue-edit-save"));
    // Push buttons in a dialog are auto-default, which lets Enter trigger one of them; here saving
    // or cancelling takes a deliberate press.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    addAction(cancel);
    addAction(save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // Must be set before accept, which ends the dialog and lets the waiting caller read it.
        // Cancel leaves result_ untouched, while saving a blank field stores an empty string, so
        // the caller has to handle empty text itself.
        result_ = field_->toPlainText().trimmed();
        accept();
    });
    field_->setFocus();
}

// The dialog's field takes its content from text at construction, before the wait begins; result()
// is read through the lambda, with an empty optional supplied as the value for no result.
QCoro::Task<std::optional<QString>> editQueuedText(QWidget* parent, QString text) {
    return openAndWait(new AgentQueueEditDialog(text, parent), [](AgentQueueEditDialog& d) { return d.result(); },
                       std::optional<QString>{});
}

} // namespace tolm
