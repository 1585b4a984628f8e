/*
 * Shows a bot's reply keyboard as rows of equally wide keys that scroll when they do not fit.
 * setKeyboard() rebuilds the keys when the keyboard differs, noting each key's line in lineOf_,
 * and placeKeys() turns those lines into geometry, again on each resize. A click hands the
 * keyboard and the button to onPress. The metrics are unscaled and are multiplied by the theme's
 * app scale where they are used.
 */
#include "features/conversation/bot_keyboard_view.h"

#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_text.h"

#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

double keysScale(const QWidget* widget) { return Theme::of(widget).metrics.appScale(); }

// Used both for breaking a label into lines and for painting it, so the lines fit the width they
// were measured for.
TextStyle replyKeyStyle(const Theme& theme) {
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    TextStyle style = theme.text.menuItem.withSize(m.labelSize * theme.metrics.appScale());
    style.height = m.lineHeight;
    return style;
}

} // namespace

// Breaks a label into at most the given number of lines. With lines = 2 the first is taken as
// wrapped; at the second, out holds 1 = lines - 1 entries, so it takes all the remaining text and
// elides it if it is too wide.
QStringList replyKeyLines(const QString& label, const QFont& font, double width, int lines) {
    QStringList out;
    // A label is one paragraph; a huge one costs no more than what shows.
    const QString text = label.left(kBotMetrics.inlineKeys.mostLabel * 4).simplified();
    // A label of nothing but spaces is empty too after simplified().
    if (text.isEmpty() || lines < 1) return out;
    // A key narrower than its two label margins gives a negative width here.
    const double room = std::max(1.0, width);
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // A word wider than the key is broken inside instead of running over its edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room);
        if (int(out.size()) == lines - 1) {
            // The last line shown holds the rest, cut with an ellipsis.
            const QString rest = text.mid(line.textStart());
            out.push_back(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, room));
            break;
        }
        // A wrapped line can end in the space it broke at, which would push the centred text off
        // the middle.
        out.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

// Unscaled height: three rows take three key heights, two gaps and the pad above and below. No
// rows give 0, without the pads.
double replyKeyboardNaturalHeight(int rows) {
    if (rows < 1) return 0;
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    return rows * m.height + (rows - 1) * m.gap + 2 * m.pad;
}

ReplyKeyButton::ReplyKeyButton(TelegramButton key, QWidget* parent) : QPushButton(parent), key_(std::move(key)) {
    // Reads the member, since the parameter has been moved from by now.
    setText(key_.text);
    setCursor(Qt::PointingHandCursor);
    // A click on a key leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("bot-key-%1-%2").arg(key_.row).arg(key_.column));
}

QStringList ReplyKeyButton::shownLines() const {
    const double k = keysScale(this);
    const double side = kBotMetrics.replyKeys.labelSide * k;
    return replyKeyLines(key_.text, replyKeyStyle(Theme::of(this)).font(), width() - 2 * side,
                         kBotMetrics.replyKeys.labelLines);
}

void ReplyKeyButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    const double k = theme.metrics.appScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? theme.colors.botReplyKeyPressed : theme.colors.botReplyKey);
    p.drawRoundedRect(QRectF(rect()), m.radius * k, m.radius * k);
    const TextStyle style = replyKeyStyle(theme);
    p.setFont(style.font());
    p.setPen(theme.colors.text);
    const QStringList shown = shownLines();
    const double lineH = style.lineHeight();
    // Centres the lines as one block: two lines of 16 in a key 40 high start at y = 4.
    double y = (height() - lineH * double(shown.size())) / 2;
    const QRectF box = QRectF(rect()).adjusted(m.labelSide * k, 0, -m.labelSide * k, 0);
    for (const QString& line : shown) {
        p.drawText(QRectF(box.left(), y, box.width(), lineH), Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineH;
    }
}

BotKeyboardView::BotKeyboardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bot-keyboard"));
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("bot-keyboard-scroll"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // placeKeys() sizes the inner widget itself, so the scroll area must not stretch it.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    // The viewport can change size without the view doing so, when the scroll bar comes or goes.
    scroller_->viewport()->installEventFilter(this);
    lines_ = new QWidget;
    lines_->setAutoFillBackground(false);
    // The scroll area takes ownership of lines_, and the keys are its children.
    scroller_->setWidget(lines_);
}

void BotKeyboardView::setKeyboard(const std::optional<ReplyKeyboard>& keyboard) {
    // An equal keyboard keeps the present keys and the scroll position.
    if (keyboard == keyboard_) return;
    keyboard_ = keyboard;
    rebuild();
}

void BotKeyboardView::rebuild() {
    for (ReplyKeyButton* key : keys_) {
        // A key may be the one whose press brought this change.
        key->hide();
        // Deletion waits for the event loop, because a button must not be destroyed while its own
        // clicked signal is still running.
        key->deleteLater();
    }
    keys_.clear();
    lineOf_.clear();
    lineCount_ = 0;
    if (keyboard_) {
        const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
        for (const auto& row : keyboard_->markup.rows) {
            if (int(lineCount_) >= m.mostRows) break;
            int kept = 0;
            for (const TelegramButton& button : row) {
                if (kept >= m.mostKeys) break;
                auto* key = new ReplyKeyButton(button, lines_);
                // The button is captured by value, so it stays valid when keyboard_ is replaced.
                connect(key, &QPushButton::clicked, this, [this, button] {
                    if (keyboard_ && onPress) {
                        // Copied: the press may change the keyboard.
                        const ReplyKeyboard pressed = *keyboard_;
                        onPress(pressed, button);
                    }
                });
                keys_.push_back(key);
                lineOf_.push_back(lineCount_);
                ++kept;
            }
            // An empty row takes no line, so it leaves no gap and does not count towards mostRows.
            // Rows of 2, 0 and 1 keys give lineOf_ 0, 0, 1 and a lineCount_ of 2.
            if (kept > 0) ++lineCount_;
        }
    }
    placeKeys();
    // Children added to a parent that is already visible stay hidden until shown; they are placed
    // first so that they appear where they belong.
    for (ReplyKeyButton* key : keys_) key->show();
    update();
}

int BotKeyboardView::linesHeight() const {
    return int(std::ceil(replyKeyboardNaturalHeight(int(lineCount_)) * keysScale(this)));
}

void BotKeyboardView::placeKeys() {
    scroller_->setGeometry(rect());
    const ReplyKeyMetrics& m = kBotMetrics.replyKeys;
    const double k = keysScale(this);
    // The column is as wide as the view; a scroll bar, when the lines do
    // not fit, takes its room from them.
    const bool scrolls = linesHeight() > height();
    const int bar = scrolls ? scroller_->verticalScrollBar()->sizeHint().width() : 0;
    const double width = std::max(0, scroller_->width() - bar);
    // This can bring or remove the scroll bar, which resizes the viewport and calls placeKeys()
    // again through eventFilter(). That ends because the sizes come from the view and not from the
    // viewport, so the second pass sets the same ones.
    lines_->resize(int(width), linesHeight());
    const double inner = std::max(0.0, width - 2 * m.pad * k);
    std::size_t i = 0;
    // Each pass takes one run of keys with the same line. The run holds at least the key at i, so
    // n is not zero and the loop moves on.
    while (i < keys_.size()) {
        std::size_t end = i;
        while (end < keys_.size() && lineOf_[end] == lineOf_[i]) ++end;
        const double n = double(end - i);
        // The gaps come off first and the keys share the rest: 300 wide with three keys and scaled
        // gaps of 6 gives (300 - 12) / 3 = 96, with keys starting 102 apart.
        const double keyW = std::max(0.0, (inner - (n - 1) * m.gap * k) / n);
        const double y = m.pad * k + double(lineOf_[i]) * (m.height + m.gap) * k;
        for (std::size_t j = i; j < end; ++j) {
            const double x = m.pad * k + double(j - i) * (keyW + m.gap * k);
            keys_[j]->setGeometry(QRectF(x, y, keyW, m.height * k).toRect());
        }
        i = end;
    }
}

void BotKeyboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeKeys();
}

bool BotKeyboardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroller_->viewport() && event->type() == QEvent::Resize) placeKeys();
    // The event is passed on, so the scroll area still handles its viewport's resize.
    return QWidget::eventFilter(watched, event);
}

void BotKeyboardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::of(this).colors.panelBackground);
}

} // namespace tolm
