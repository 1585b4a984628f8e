/*
 * Builds the sheet that explains the archive as one column: avatar, title, body, a link-like
 * button, two hints and the closing button. The body starts empty and takes its text from the
 * folder set, through a listener that picks one of two texts by keepArchivedUnmuted. Both buttons
 * accept the dialog, so its result does not tell them apart; change_ does, and showArchiveHelp()
 * hands that flag to its caller once the sheet is done.
 */
#include "features/chat_list/archive_help_sheet.h"

#include "data/folder_changes.h"
#include "features/chat_list/archive_row.h"
#include "features/chat_list/tile_glyphs.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tolm::chatlist {
namespace {

using RowPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// An eye struck through: the archive hides.
void paintHiddenGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const double side = std::min(box.width(), box.height());
    // The glyph is drawn on a grid of 24 units, scaled to the shorter side and centred: a box of
    // 48 by 60 gives u = 2, and o lies 6 below the top of the box.
    const double u = side / 24;
    const QPointF o = box.center() - QPointF(side / 2, side / 2);
    p.save();
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye(o + QPointF(2 * u, 12 * u));
    // The control points at 1 and 23 are not touched by the curve. Halfway, the upper lid stands
    // at (12 + 2 * 1 + 12) / 4 = 6.5 units and the lower one at 17.5, so the eye is 11 units high
    // at its middle.
    eye.quadTo(o + QPointF(12 * u, 1 * u), o + QPointF(22 * u, 12 * u));
    eye.quadTo(o + QPointF(12 * u, 23 * u), o + QPointF(2 * u, 12 * u));
    p.drawPath(eye);
    p.drawEllipse(o + QPointF(12 * u, 12 * u), 3 * u, 3 * u);
    p.drawLine(o + QPointF(4 * u, 3 * u), o + QPointF(20 * u, 21 * u));
    p.restore();
}

// A painted box: the archive's avatar, or a hint's glyph in the accent colour.
class PaintedBox final : public QWidget {
public:
    PaintedBox(int side, std::function<void(QPainter&, const QRectF&, const Theme&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint)) {
        // The fixed size keeps the layout from stretching the box, so the painter gets a square.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The theme is looked up at each paint and passed on, so the paint functions need not keep
        // a reference to one.
        paint_(p, QRectF(rect()), Theme::of(this));
    }

private:
    std::function<void(QPainter&, const QRectF&, const Theme&)> paint_;
};

QLabel* textLabel(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A wrapped label's height depends on its width, which lets longer translations grow downwards
    // instead of widening the sheet.
    label->setWordWrap(true);
    label->setAlignment(align);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colorOr(color));
    label->setPalette(palette);
    return label;
}

// A hint: its glyph, 17 apart from a title over a text.
QWidget* hintRow(const RowPainter& glyph, const QString& title, const QString& text, const Theme& theme, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(32, 0, 32, 16);
    line->setSpacing(17);
    // The glyph painter is captured by value, since the box paints long after this function and
    // its arguments are gone. With the margin, the box and the spacing, the texts start at 32 + 24
    // + 17 = 73 from the left.
    line->addWidget(new PaintedBox(24,
                                   [glyph](QPainter& p, const QRectF& box, const Theme& t) {
                                       glyph(p, box, t.colors.accent);
                                   },
                                   row),
                    0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, theme.text.rowTitle.withWeight(500), theme.colors.text, Qt::AlignLeft, row));
    texts->addWidget(textLabel(text, theme.text.rowSubtitle, theme.colors.textSecondary, Qt::AlignLeft, row));
    // The stretch gives the texts all the width the glyph leaves, which is the width they wrap at.
    line->addLayout(texts, 1);
    return row;
}

} // namespace

ArchiveHelpSheet::ArchiveHelpSheet(std::shared_ptr<FolderChanges> folders, QWidget* parent)
    : QDialog(parent), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("archive-help-sheet"));
    // With no window frame and no background filled by the system, what the sheet looks like
    // behind its widgets comes from paintEvent().
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    // The parent, when there is one, supplies language and theme, because the sheet itself is
    // still under construction here.
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 14);
    column->setSpacing(0);
    column->addWidget(new PaintedBox(80, [](QPainter& p, const QRectF& box, const Theme& t) { paintArchiveAvatar(p, box, t); },
                                     this),
                      0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto* title = textLabel(l10n.text("archiveHelpTitle"), theme.text.headerTitle, theme.colors.titleText,
                            Qt::AlignHCenter, this);
    title->setContentsMargins(32, 0, 32, 0);
    column->addWidget(title);
    column->addSpacing(9);
    // Created without text but before the listener below, which writes into it.
    body_ = textLabel(QString(), theme.text.rowSubtitle, theme.colors.textSecondary, Qt::AlignHCenter, this);
    body_->setObjectName(QStringLiteral("archive-help-body"));
    body_->setContentsMargins(32, 0, 32, 0);
    column->addWidget(body_);
    auto* change = new QPushButton(l10n.text("archiveHelpChange") + QStringLiteral(" \u203A"), this);
    change->setObjectName(QStringLiteral("archive-help-change"));
    change->setFlat(true);
    change->setCursor(Qt::PointingHandCursor);
    QPalette accent = change->palette();
    accent.setColor(QPalette::ButtonText, theme.colors.accent);
    change->setPalette(accent);
    connect(change, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the dialog: whoever waits for the end then reads the
        // flag already in its final state.
        change_ = true;
        accept();
    });
    column->addWidget(change, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(hintRow(paintArchiveGlyph, l10n.text("archiveHelpArchivedTitle"),
                              l10n.text("archiveHelpArchivedText"), theme, this));
    column->addWidget(hintRow(paintHiddenGlyph, l10n.text("archiveHelpHidingTitle"), l10n.text("archiveHelpHidingText"),
                              theme, this));
    column->addSpacing(4);
    auto* ok = new QPushButton(l10n.text("archiveHelpOk"), this);
    ok->setObjectName(QStringLiteral("archive-help-ok"));
    ok->setFixedHeight(48);
    ok->setCursor(Qt::PointingHandCursor);
    // The selector with the object name keeps the style to this one button, so it must match the
    // name set above. HexArgb writes the colours as #AARRGGBB, a form style sheets read with its
    // alpha.
    ok->setStyleSheet(QStringLiteral("QPushButton#archive-help-ok { background: %1; color: %2; border: none;"
                                     " border-radius: 10px; }")
                          .arg(theme.colors.accent.name(QColor::HexArgb), theme.colors.onAccent.name(QColor::HexArgb)));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The column has no side margins, so the button gets its own row for them: at the minimum
    // width of 360 it is 360 - 28 = 332 wide.
    auto* okRow = new QHBoxLayout;
    okRow->setContentsMargins(14, 0, 14, 0);
    okRow->addWidget(ok);
    column->addLayout(okRow);
    // A sheet given more room than it needs keeps its rows together.
    column->addStretch(1);
    setMinimumWidth(360);
    // The body follows the flag while the sheet is open.
    watch_ = folders_->shown().listen([this](const ChatFolders& set) {
        const AppLocalizations texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
        body_->setText(texts.text(set.keepArchivedUnmuted ? "archiveHelpKept" : "archiveHelpMoved"));
    });
}

void ArchiveHelpSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<bool> showArchiveHelp(QWidget* parent, std::shared_ptr<FolderChanges> folders) {
    auto showing =
        openAndWait(new ArchiveHelpSheet(std::move(folders), parent), [](ArchiveHelpSheet& sheet) { return sheet.changeAsked(); });
    // False covers both "Got it" and a sheet dismissed otherwise, since change_ starts false and
    // one button alone sets it.
    const bool change = co_await std::move(showing);
    co_return change;
}

} // namespace tolm::chatlist
