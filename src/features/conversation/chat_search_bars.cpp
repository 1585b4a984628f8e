/*
 * Draws the four widgets of an in-chat search: header, bottom bar, floating arrows and result
 * list. They keep no results of their own: each holds a reference to one shared
 * ChatSearchController, which has to outlive it, and reads that controller again in its refresh()
 * whenever changed() arrives. Input runs the other way, from edits, clicks and painting near the
 * end of the list into controller calls, whose effect comes back through changed(). Closing, the
 * date jump and sender picking go to callbacks set by the owner. In the header and the bar
 * restyle() sets fonts, colours and tooltips and ends in refresh().
 */
#include "features/conversation/chat_search_bars.h"

#include "features/conversation/chat_search.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/busy_ring.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Handed to the buttons as a function of the theme instead of a fixed colour.
QColor chatSearchIconTint(const Theme& theme) { return theme.colors.headerIcon; }

GlyphButton* chatSearchButton(QWidget* parent, const char* key, Glyph glyph, QSize size) {
    auto* button = new GlyphButton(glyph, &chatSearchIconTint, parent);
    button->setObjectName(QLatin1String(key));
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An arrow; the phone's float in a round button of their own.
class SearchArrowButton final : public GlyphButton {
public:
    // With round false this is a bare glyph for the desktop bar; with round true paintEvent() puts
    // a filled disc behind the glyph.
    SearchArrowButton(QWidget* parent, const char* key, Glyph glyph, QSize size, bool round)
        : GlyphButton(glyph, &chatSearchIconTint, parent), round_(round) {
        setObjectName(QLatin1String(key));
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the base class painting completely, so the disc, the glyph and its overlay all have
    // to be drawn here.
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (round_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.floatingButton);
            // Half a pixel in on every side keeps the antialiased rim inside the widget instead of
            // cutting it off at the edge.
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // A disabled button's face is dimmed by the shared glyph painting.
        paintGlyphFace(p, *this, glyph(), 24, theme.colors.headerIcon, theme.colors.headerIconOverlay);
    }

private:
    bool round_;
};

} // namespace

// Splits a line into plain and lit spans that, joined in order, give the line back unchanged. For
// "Foo bar foo" with "Foo" found at 0 to 3, the result is lit "Foo", plain " bar ", lit "foo".
// Without a match, or with an empty one, the whole line is a single plain span.
std::vector<LitSpan> litLine(const QString& line, const QString& query) {
    const std::optional<SearchHighlight> found = searchHighlightIn(line, query);
    if (!found || found->end <= found->start) return {{line, false}};
    // The word to repeat is cut from the line where the match was found, not taken from the query,
    // so the other lit places equal what the search really matched.
    const QString w = line.mid(found->start, found->end - found->start).toLower();
    const QString lower = line.toLower();
    std::vector<LitSpan> spans;
    // Offsets found in the lower-case copy are used to cut the original line, which needs both to
    // have the same length; some letters grow when lower-cased. An empty word must not get in
    // either, as indexOf() would keep finding it at the same place and the loop would not end.
    if (!w.isEmpty() && lower.size() == line.size()) {
        // Every occurrence, left to right, without overlap.
        qsizetype at = 0;
        while (true) {
            const qsizetype next = lower.indexOf(w, at);
            if (next < 0) break;
            if (next > at) spans.push_back({line.mid(at, next - at), false});
            spans.push_back({line.mid(next, w.size()), true});
            at = next + w.size();
        }
        // The plain rest after the last match; skipped when the line ends with a match, so no
        // empty span is added.
        if (at < line.size()) spans.push_back({line.mid(at), false});
        return spans;
    }
    // The lower-case form moved the offsets: the one found part only.
    if (found->start > 0) spans.push_back({line.left(found->start), false});
    spans.push_back({line.mid(found->start, found->end - found->start), true});
    if (found->end < line.size()) spans.push_back({line.mid(found->end), false});
    return spans;
}

// ---- header

ChatSearchHeader::ChatSearchHeader(ChatSearchController& controller, bool desktop, QWidget* parent)
    : QWidget(parent), controller_(controller), desktop_(desktop) {
    setObjectName(QStringLiteral("chat-search-header"));
    setAutoFillBackground(true);
    // The desktop bar is 54 high; the phone's row of 46 px panels stands 6 px in.
    setFixedHeight(desktop ? 54 : 58);
    // The phone margins give 6 + 46 + 6 = 58, the height set above. On the desktop the one pixel
    // at the bottom is left for the divider drawn in paintEvent().
    auto* row = new QHBoxLayout(this);
    if (desktop) row->setContentsMargins(0, 0, 4, 1);
    else row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(0);
    back_ = chatSearchButton(this, "chat-search-back", Glyph::arrow_back, desktop ? QSize(52, 54) : QSize(46, 46));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onClose) onClose();
    });
    row->addWidget(back_);
    // The phone's pill begins 6 px after the back button, its content 16 px in.
    if (!desktop) row->addSpacing(22);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("chat-search-caption"));
    // The caption is markup because the sender's name has a colour of its own, so refresh() must
    // escape every text it puts in.
    caption_->setTextFormat(Qt::RichText);
    row->addWidget(caption_);
    row->addSpacing(4);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("chat-search-field"));
    field_->setFrame(false);
    // Lets eventFilter() see Escape and Backspace before the line edit handles them.
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    const int side = desktop ? 40 : 46;
    // The ring and the Clear button share this one place and refresh() shows at most one of them.
    // There is no layout inside, so the ring is centred by hand: (40 - 18) / 2 = 11 on the
    // desktop, (46 - 18) / 2 = 14 on the phone.
    slot_ = new QWidget(this);
    slot_->setFixedSize(side, side);
    ring_ = new BusyRing(18, 2, std::nullopt, slot_);
    ring_->setObjectName(QStringLiteral("chat-search-progress"));
    ring_->move((side - 18) / 2, (side - 18) / 2);
    clear_ = chatSearchButton(slot_, "chat-search-clear", Glyph::close, QSize(side, side));
    connect(clear_, &QAbstractButton::clicked, this, &ChatSearchHeader::clear);
    row->addWidget(slot_);
    // textEdited comes from the user's edits and not from setText(), so the text that refresh()
    // writes into the field is not sent back to the controller as a new edit.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setFieldText(text); });
    connect(field_, &QLineEdit::returnPressed, this, &ChatSearchHeader::submit);
    connect(&controller_, &ChatSearchController::changed, this, &ChatSearchHeader::refresh);
    // Has to come last: restyle() and the refresh() at its end use all the child widgets created
    // above.
    restyle();
}

// This flag is separate from the controller's loading(); refresh() shows the ring while either of
// them is true.
void ChatSearchHeader::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    refresh();
}

void ChatSearchHeader::focusField() { field_->setFocus(Qt::OtherFocusReason); }

// Brings the field, caption, placeholder and end slot in line with the controller. It runs on
// every changed(), also while the user is typing.
void ChatSearchHeader::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // Written only when it differs, because setText() moves the cursor to the end and drops the
    // selection and undo history, which would disturb an edit in the middle of the text.
    if (field_->text() != controller_.fieldText()) field_->setText(controller_.fieldText());
    const bool picking = controller_.pickingSender();
    const auto& sender = controller_.sender();
    QString caption;
    // Picking comes first: while a sender is being picked the caption is the bare label, even if
    // an earlier sender is still set.
    if (picking) {
        caption = l10n.text("chatSearchFrom").toHtmlEscaped();
    } else if (sender) {
        // Only the literal goes through arg(), not the translated label, and both values are
        // filled in by one call, so a "%1" inside a name stays plain text.
        caption = l10n.text("chatSearchFrom").toHtmlEscaped() + QStringLiteral(" <span style=\"color:%1\">%2</span>")
                                                                  .arg(theme.colors.textSecondary.name(),
                                                                       sender->shortName().toHtmlEscaped());
    }
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
    field_->setPlaceholderText(picking ? l10n.text("chatSearchMembersHint")
                                       : sender ? QString() : l10n.text("chatSearchHint"));
    const bool busy = busy_ || controller_.loading();
    // A caption counts as something to clear, so the button stays available with an empty field as
    // long as a sender is set or being picked.
    const bool bare = field_->text().isEmpty() && caption.isEmpty();
    ring_->setVisible(busy);
    clear_->setVisible(!busy && !bare);
    // An empty gap a third of the slot wide while there is nothing to clear.
    const int side = desktop_ ? 40 : 46;
    // For the bare state this gives 40 / 3 = 13 px on the desktop and 46 / 3 = 15 px on the phone;
    // both children are hidden then, so nothing is cut off.
    slot_->setFixedWidth(!busy && bare ? side / 3 : side);
}

void ChatSearchHeader::submit() {
    controller_.submit(field_->text());
    // The phone's keyboard closes; the desktop field keeps the focus.
    if (!desktop_) field_->clearFocus();
}

// Works in two steps: the first press empties the text and keeps the sender, and a press with the
// text already empty removes the caption.
void ChatSearchHeader::clear() {
    if (!field_->text().isEmpty()) {
        field_->clear();
        // QLineEdit::clear() does not emit textEdited, so the controller has to be told about the
        // empty text here.
        controller_.setFieldText(QString());
    } else {
        controller_.clearCaption();
    }
    // Typing can go on at once, without another click into the field.
    field_->setFocus(Qt::OtherFocusReason);
}

bool ChatSearchHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key go on to the field as usual. Holding Backspace therefore deletes
        // the text and stops there, without running on into the sender caption; that takes a fresh
        // press.
        if (key->isAutoRepeat()) return QWidget::eventFilter(watched, event);
        if (key->key() == Qt::Key_Escape) {
            if (onClose) onClose();
            // Escape is consumed even when no onClose is set.
            return true;
        }
        // The text is tested before the field has handled the key, so the press that deletes the
        // last character leaves the caption alone and the next one removes it.
        if (key->key() == Qt::Key_Backspace && field_->text().isEmpty() &&
            (controller_.pickingSender() || controller_.sender())) {
            controller_.clearCaption();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatSearchHeader::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    if (desktop_) {
        // Fills the bottom pixel row that the desktop margins keep free.
        p.fillRect(QRectF(0, height() - 1, width(), 1), theme.colors.divider);
        return;
    }
    // The phone look: the back button in a round panel, the rest in a pill.
    const QRectF back = QRectF(back_->geometry());
    // Both panels follow the back button's real geometry. With the button at 6 to 52, the pill
    // starts at 58 and ends 6 px before the right edge; the caption starts at 52 + 22 = 74, which
    // is 16 px inside the pill. QRectF matters here, since QRect::right() would give 51.
    paintGlassPanel(p, back, back.height() / 2, theme.colors.background, theme, false);
    const QRectF pill(back.right() + 6, back.top(), width() - 6 - (back.right() + 6), back.height());
    paintGlassPanel(p, pill, pill.height() / 2, theme.colors.background, theme, false);
}

void ChatSearchHeader::restyle() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The window colour is what autoFillBackground paints under the panels and the divider.
    QPalette bar = palette();
    bar.setColor(QPalette::Window, theme.colors.chatBackground);
    setPalette(bar);
    QFont font = theme.text.inputField.font();
    // Sets any letter spacing of the text style back to none for the field and the caption.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    field_->setFont(font);
    caption_->setFont(font);
    QPalette fp = field_->palette();
    // A transparent base lets the pill painted by the header show through behind the text.
    fp.setColor(QPalette::Base, Qt::transparent);
    fp.setColor(QPalette::Text, theme.colors.text);
    fp.setColor(QPalette::PlaceholderText, theme.colors.hint);
    field_->setPalette(fp);
    QPalette cp = caption_->palette();
    cp.setColor(QPalette::WindowText, theme.colors.text);
    caption_->setPalette(cp);
    back_->setToolTip(l10n.text("chatBack"));
    clear_->setToolTip(l10n.text("chatSearchClear"));
    refresh();
}

// ---- bar

ChatSearchBar::ChatSearchBar(ChatSearchController& controller, bool desktop, QWidget* parent)
    : QWidget(parent), controller_(controller), desktop_(desktop) {
    setObjectName(QStringLiteral("chat-search-bar"));
    setAutoFillBackground(true);
    // The phone's island: 44 high, 7 from the sides and 9 above the bottom.
    setFixedHeight(desktop ? barHeight() : barHeight() + 9);
    // The free pixel at the top on the desktop is for the divider, leaving 45 px for the buttons.
    // On the phone the bottom 9 px keep the 44 px buttons inside the island, which ends above
    // them.
    auto* row = new QHBoxLayout(this);
    if (desktop) row->setContentsMargins(6, 1, 6, 0);
    else row->setContentsMargins(10, 0, 14, 9);
    row->setSpacing(0);
    const QSize button = desktop ? QSize(40, 45) : QSize(44, 44);
    calendar_ = chatSearchButton(this, "chat-search-calendar", Glyph::calendar_today, button);
    // The callback is looked up at the click, so the owner can set it after construction.
    connect(calendar_, &QAbstractButton::clicked, this, [this] {
        if (onJumpToDate) onJumpToDate();
    });
    row->addWidget(calendar_);
    from_ = chatSearchButton(this, "chat-search-from", Glyph::person_search, button);
    connect(from_, &QAbstractButton::clicked, this, [this] {
        if (onPickSender) onPickSender();
    });
    row->addWidget(from_);
    row->addSpacing(desktop ? 8 : 18);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("chat-search-count"));
    // With an ignored width the counter takes what the buttons leave over, and a long text cannot
    // force the bar wider.
    counter_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Clicks on the counter fall through to the bar, where mouseReleaseEvent() toggles the list on
    // the desktop.
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(counter_, 1);
    // The arrows exist on the desktop only and the toggle on the phone only. The unused pointers
    // stay null, which is why refresh() and restyle() test them; up_ stands for both arrows.
    if (desktop) {
        up_ = new SearchArrowButton(this, "chat-search-up", Glyph::arrow_upward, button, false);
        connect(up_, &QAbstractButton::clicked, this, [this] { controller_.stepOlder(); });
        row->addWidget(up_);
        down_ = new SearchArrowButton(this, "chat-search-down", Glyph::arrow_downward, button, false);
        connect(down_, &QAbstractButton::clicked, this, [this] { controller_.newer(); });
        row->addWidget(down_);
    } else {
        toggle_ = new QPushButton(this);
        toggle_->setObjectName(QStringLiteral("chat-search-list-toggle"));
        toggle_->setFlat(true);
        toggle_->setCursor(Qt::PointingHandCursor);
        connect(toggle_, &QPushButton::clicked, this, [this] { controller_.toggleList(); });
        row->addWidget(toggle_);
    }
    connect(&controller_, &ChatSearchController::changed, this, &ChatSearchBar::refresh);
    restyle();
}

// The button also needs onPickSender. Assigning that callback does not refresh the bar by itself,
// so set it before this call.
void ChatSearchBar::setSenderFilter(bool offered) {
    senderFilter_ = offered;
    refresh();
}

void ChatSearchBar::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Both buttons give way while a sender is being picked or is already chosen.
    const bool buttons = !controller_.pickingSender() && !controller_.sender();
    calendar_->setVisible(buttons);
    from_->setVisible(buttons && senderFilter_ && onPickSender);
    counter_->setText(searchCounterText(l10n, controller_));
    const bool any = controller_.total() > 0;
    if (up_) {
        // Any loaded result shows both arrows; whether there is somewhere to go in a direction is
        // told by enabling them separately.
        const bool shown = !controller_.found().empty();
        up_->setVisible(shown);
        down_->setVisible(shown);
        up_->setEnabled(controller_.canOlder());
        down_->setEnabled(controller_.canNewer());
        // The hand appears under the same condition that makes a click on the bar do something.
        setCursor(any ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (toggle_) {
        // The label names what a click leads to, not what is on screen now.
        toggle_->setText(l10n.text(controller_.listShown() ? "chatSearchShowChat" : "chatSearchShowList"));
        toggle_->setEnabled(any);
    }
}

void ChatSearchBar::mouseReleaseEvent(QMouseEvent* event) {
    // The desktop bar: a click anywhere else toggles the list.
    if (desktop_ && event->button() == Qt::LeftButton && controller_.total() > 0) controller_.toggleList();
    QWidget::mouseReleaseEvent(event);
}

void ChatSearchBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    if (!desktop_) {
        const QRectF island(7, 0, width() - 14, barHeight());
        // The radius 22 is half the island's height of 44, which makes its ends fully round.
        paintGlassPanel(p, island, 22, theme.colors.background, theme, false);
        return;
    }
    // The line is at the top here, as the bar lies below the messages; the header has its line at
    // the bottom.
    p.fillRect(QRectF(0, 0, width(), 1), theme.colors.divider);
}

void ChatSearchBar::restyle() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPalette bar = palette();
    bar.setColor(QPalette::Window, theme.colors.chatBackground);
    setPalette(bar);
    QPalette cp = counter_->palette();
    cp.setColor(QPalette::WindowText, theme.colors.text);
    counter_->setPalette(cp);
    counter_->setFont(theme.text.rowTitle.font());
    calendar_->setToolTip(l10n.text("chatSearchJumpToDate"));
    from_->setToolTip(l10n.text("chatSearchFilterUser"));
    if (up_) {
        up_->setToolTip(l10n.text("chatSearchOlder"));
        down_->setToolTip(l10n.text("chatSearchNewer"));
    }
    if (toggle_) {
        QPalette tp = toggle_->palette();
        tp.setColor(QPalette::ButtonText, theme.colors.accentText);
        // Disabled text keeps the accent colour at half its opacity, for example alpha 255 becomes
        // 127.
        tp.setColor(QPalette::Disabled, QPalette::ButtonText,
                    QColor(theme.colors.accentText.red(), theme.colors.accentText.green(),
                           theme.colors.accentText.blue(), theme.colors.accentText.alpha() / 2));
        toggle_->setPalette(tp);
    }
    refresh();
}

// ---- arrows

SearchArrows::SearchArrows(ChatSearchController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("chat-search-arrows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    up_ = new SearchArrowButton(this, "chat-search-up", Glyph::arrow_upward, QSize(56, 56), true);
    down_ = new SearchArrowButton(this, "chat-search-down", Glyph::arrow_downward, QSize(56, 56), true);
    connect(up_, &QAbstractButton::clicked, this, [this] { controller_.stepOlder(); });
    connect(down_, &QAbstractButton::clicked, this, [this] { controller_.newer(); });
    column->addWidget(up_);
    column->addWidget(down_);
    // Two buttons of 56 and the gap of 10 make 122.
    setFixedSize(56, 122);
    connect(&controller_, &ChatSearchController::changed, this, &SearchArrows::refresh);
    refresh();
}

// Unlike the desktop bar, this leaves the arrows visible without results and merely disables them.
void SearchArrows::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    up_->setEnabled(controller_.canOlder());
    down_->setEnabled(controller_.canNewer());
    up_->setToolTip(l10n.text("chatSearchOlder"));
    down_->setToolTip(l10n.text("chatSearchNewer"));
}

// ---- result list

ChatSearchList::ChatSearchList(ChatSearchController& controller, QWidget* parent)
    : QAbstractScrollArea(parent), controller_(controller) {
    setObjectName(QStringLiteral("chat-search-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::PointingHandCursor);
    // Rows are painted at offsets taken from the scroll value, so every scroll needs a repaint of
    // the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(&controller_, &ChatSearchController::changed, this, &ChatSearchList::refresh);
    now_ = QDateTime::currentDateTime();
    refresh();
}

// Row times are worded relative to this moment. It starts as the time of construction and does not
// advance by itself, so the owner has to pass a new one.
void ChatSearchList::setNow(const QDateTime& now) {
    now_ = now;
    viewport()->update();
}

// The paddings scroll along with the rows: they lengthen the content rather than shrink the
// viewport.
void ChatSearchList::setPaddings(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
    updateRange();
}

void ChatSearchList::refresh() {
    // A change in the controller allows the next page to be asked for again; without this reset
    // paintEvent() would ask only once.
    moreAsked_ = false;
    updateRange();
    viewport()->update();
}

// The range is the part of the content that does not fit: 12 rows of 70 px without paddings in a
// 500 px viewport give 840 - 500 = 340. Content that fits gives 0, so there is nothing to scroll.
// It depends on the paddings, the row count and the viewport height, and has to run after a change
// of any of them.
void ChatSearchList::updateRange() {
    const int content = top_ + int(controller_.found().size()) * kConversationMetrics.searchRowHeight + bottom_;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kConversationMetrics.searchRowHeight / 2);
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void ChatSearchList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// The rectangle can lie partly or wholly outside the viewport, as the scroll position is
// subtracted but not checked. An id that is not among the loaded results gives no rectangle.
std::optional<QRect> ChatSearchList::rowRect(const QString& eventId) const {
    const auto& found = controller_.found();
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i]->id == eventId)
            return QRect(0, top_ + int(i) * kConversationMetrics.searchRowHeight - verticalScrollBar()->value(), viewport()->width(),
                         kConversationMetrics.searchRowHeight);
    return std::nullopt;
}

void ChatSearchList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    p.fillRect(viewport()->rect(), theme.colors.chatBackground);
    const auto& found = controller_.found();
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    // Only rows touching the viewport are painted. With 70 px rows, no padding, scroll 150 and
    // height 500, first is 150 / 70 = 2 and last is 649 / 70 = 9. The - 1 in last leaves out a row
    // that would begin exactly at the bottom edge. Without results last is -1 and the loop does
    // not run.
    const int first = std::max(0, (scroll - top_) / kConversationMetrics.searchRowHeight);
    const int last = std::min(int(found.size()) - 1, (scroll - top_ + viewport()->height() - 1) / kConversationMetrics.searchRowHeight);
    const QFont nameFont = theme.text.chatName.font();
    const QFont timeFont = theme.text.chatTime.font();
    const QFont lineFont = theme.text.chatPreview.font();
    const QString locale = l10n.localeName();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = first; i <= last; ++i) {
        const ChatMessage& m = *found[std::size_t(i)];
        const int top = top_ + i * kConversationMetrics.searchRowHeight - scroll;
        // The picture ends at 64, 12 px before the text column at 76.
        const QRectF avatar(12, top + 9, 52, 52);
        paintAvatar(p, avatar, theme, m.senderId, m.senderName.isEmpty() ? m.senderId : m.senderName,
                    avatarOf(m, avatarDecodeSide(avatar.width(), devicePixelRatioF())));
        const double textLeft = 76;
        const double right = width - 12;
        // The time at the row's end, then the name up to it.
        p.setFont(timeFont);
        p.setPen(theme.colors.chatTimeText);
        const QString time = chatListTime(m.time, now_, locale);
        // The time is measured first because the name gets what remains. In a 400 px viewport with
        // a 40 px time that is 388 - 40 - 8 - 76 = 264 px; a very narrow viewport gives 0 instead
        // of a negative width.
        const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        p.drawText(QRectF(right - timeWidth, top + 12, timeWidth, 22), Qt::AlignRight | Qt::AlignVCenter, time);
        p.setFont(nameFont);
        p.setPen(theme.colors.chatNameText);
        // The senderName hook changes the name drawn here, while the avatar above keeps using the
        // message's own name or id.
        const QString name = senderName ? senderName(m) : (m.senderName.isEmpty() ? m.senderId : m.senderName);
        const double nameWidth = std::max(0.0, right - timeWidth - 8 - textLeft);
        p.drawText(QRectF(textLeft, top + 12, nameWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, nameWidth));
        // The snippet, with the query lit in the accent colour.
        const QString line = m.text.isEmpty() ? messagePreview(l10n, m.kind, m.text)
                                              : searchSnippet(m.text, controller_.query());
        const QFontMetricsF lm(lineFont);
        const double lineWidth = right - textLeft;
        // Shortened before it is split, so the highlight is looked for in the text really drawn
        // and the span widths add up to the visible line.
        const QString shown = lm.elidedText(line, Qt::ElideRight, lineWidth);
        p.setFont(lineFont);
        double x = textLeft;
        for (const LitSpan& span : litLine(shown, controller_.query())) {
            p.setPen(span.lit ? theme.colors.accent : theme.colors.chatPreviewText);
            const double w = lm.horizontalAdvance(span.text);
            // The extra pixel leaves room for rounding of fractional widths; x still moves on by
            // the exact width, so the spans join without gaps.
            p.drawText(QRectF(x, top + 36, w + 1, 22), Qt::AlignLeft | Qt::AlignVCenter, span.text);
            x += w;
        }
        p.fillRect(QRectF(textLeft, top + kConversationMetrics.searchRowHeight - 1, width - textLeft, 1), theme.colors.divider);
    }
    // Rows within 5 of the end of what is loaded ask for the next page, after this frame.
    if (last >= int(found.size()) - 5 && !found.empty() && controller_.next() && !moreAsked_) {
        // Set before the request goes out, since more frames may be painted before an answer
        // arrives. With 20 results loaded, the request is made once the row with index 15 is in
        // view.
        moreAsked_ = true;
        // Changes in the controller come back through refresh(), which alters the scroll range and
        // must not run in the middle of painting. Having this as the context drops the call if the
        // list is destroyed first.
        QTimer::singleShot(0, this, [this] { controller_.askMore(); });
    }
}

void ChatSearchList::setAvatars(std::shared_ptr<AvatarCache> cache, AvatarLoad load) {
    avatars_ = std::move(cache);
    loadAvatar_ = std::move(load);
    viewport()->update();
}

// Called during painting. Without a cache or a picture address it returns a null image; otherwise
// the helper gets the set of addresses kept in avatarsAsked_, which lasts from frame to frame.
QImage ChatSearchList::avatarOf(const ChatMessage& m, int side) {
    if (!avatars_ || !m.senderAvatar) return {};
    return avatarPictureOrAsk(*avatars_, *m.senderAvatar, side, viewport(), avatarsAsked_, loadAvatar_).value_or(QImage());
}

void ChatSearchList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int y = int(event->position().y()) + verticalScrollBar()->value() - top_;
    // Clicks in the top padding end here. The test must come before the division, which rounds
    // towards zero: with a padding of 60 a click at 30 gives -30, and -30 / 70 would be 0, the
    // first row.
    if (y < 0) return;
    const int index = y / kConversationMetrics.searchRowHeight;
    // A click below the last row, such as in the bottom padding, gives an index past the end and
    // is ignored.
    if (index < int(controller_.found().size())) controller_.show(index);
}

} // namespace tolm
