/*
 * Shows a page that lists saved contacts, searches for people by the typed text and opens a direct
 * chat with the one tapped. Text goes through setQuery, which starts a search and redraws at once
 * from the contacts; the answers are merged in by showRows when they arrive. A tap travels from
 * PeopleRows through the personTapped signal to open, and ends in openChatRequested or an error
 * message. The coroutines run in tasks_ and share query_, found_, generation_ and busy_ with the
 * page. Painting and tapping both count the "New group" row as row 0, so people shift by one while
 * it shows.
 */
#include "features/chat_list/new_message_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/find_people.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/contact_ops.h"
#include "data/ops/translation_ops.h"
#include "data/verified_people.h"
#include "widgets/chat_pane.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/panels.h"
#include "widgets/scaled_size.h"
#include "widgets/search_pill.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// Two heads and a shoulder line: the group glyph of the "New group" circle.
void paintGroupGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // The shapes sit on a 24-unit grid. The scale comes from the width alone, so the box has to be
    // square.
    const double s = box.width() / 24;
    p.save();
    p.translate(box.topLeft());
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    p.drawEllipse(QPointF(16.5, 8.5), 2.8, 2.8);
    QPainterPath body;
    body.moveTo(2, 19);
    body.cubicTo(2, 14.5, 5.5, 13, 9, 13);
    body.cubicTo(12.5, 13, 16, 14.5, 16, 19);
    body.closeSubpath();
    p.drawPath(body);
    QPainterPath side;
    side.moveTo(17.2, 19);
    side.cubicTo(17.2, 16.5, 16.5, 15, 15.2, 13.8);
    side.cubicTo(18.5, 13.3, 22, 14.7, 22, 19);
    side.closeSubpath();
    p.drawPath(side);
    p.restore();
}

} // namespace

PeopleRows::PeopleRows(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("new-message-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void PeopleRows::setNewGroupAction(std::function<void()> action) {
    newGroupAction_ = std::move(action);
    // Gaining or losing the action adds or removes a row, so the scroll range changes with it.
    updateScroll();
    viewport()->update();
}

void PeopleRows::setRows(bool newGroup, std::vector<Person> people) {
    newGroup_ = newGroup;
    people_ = std::move(people);
    // The scroll position is not reset; the new range pulls it back if the list became shorter.
    updateScroll();
    viewport()->update();
}

// The rows' measures are app pixels, at the interface scale.
double PeopleRows::rowHeight() const { return kChatListMetrics.newMessage.rowHeight * interfaceScaleOf(this); }

// The row is not checked against the count, and the box can lie outside the viewport when the row
// is scrolled away.
QRectF PeopleRows::rowRect(std::size_t row) const {
    return QRectF(0, static_cast<double>(row) * rowHeight() - verticalScrollBar()->value(), viewport()->width(),
                  rowHeight());
}

void PeopleRows::updateScroll() {
    const double content = static_cast<double>(count()) * rowHeight();
    // The height is rounded up so that the last row can be scrolled fully into view. Ten rows of
    // 64 in a viewport of 500 give a range of 0 to 140; a list that fits gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(rowHeight()));
}

void PeopleRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScroll();
}

void PeopleRows::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) {
        updateScroll();
        viewport()->update();
    }
}

void PeopleRows::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    const double k = interfaceScaleOf(this);
    const double rowH = rowHeight();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double width = viewport()->width();
    const double scroll = verticalScrollBar()->value();
    const QRect area = event->rect();
    // Only the rows in view.
    const auto first = static_cast<std::size_t>(std::max(0.0, (area.top() + scroll) / rowH));
    // One past the last row touched, capped by the count. With rows of 64, a scroll of 100 and an
    // area from 0 to 499, first is 1 and last is 9 + 1 = 10.
    const auto last = std::min(count(), static_cast<std::size_t>((area.bottom() + scroll) / rowH) + 1);
    const bool newGroup = showsNewGroup();
    for (std::size_t i = first; i < last; ++i) {
        const double top = static_cast<double>(i) * rowH - scroll;
        // Measures given in app pixels are multiplied by k here, as rowHeight does for the row
        // itself; an unscaled one would drift out of place at other interface scales.
        const QRectF avatar(14 * k, top + (rowH - kChatListMetrics.newMessage.avatar * k) / 2, kChatListMetrics.newMessage.avatar * k, kChatListMetrics.newMessage.avatar * k);
        const double textLeft = avatar.right() + 14 * k;
        const double textWidth = std::max(0.0, width - textLeft - 16 * k);
        if (newGroup && i == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(avatar);
            paintGroupGlyph(p, QRectF(avatar.center() - QPointF(12, 12) * k, QSizeF(24, 24) * k), QColor(Qt::white));
            const TextStyle& style = theme.text.rowTitleAccent;
            p.setFont(style.font());
            p.setPen(style.colorOr(theme.colors.accentText));
            const QString text = QFontMetricsF(style.font())
                                     .elidedText(AppLocalizations::of(this).text("newMessageNewGroup"),
                                                 Qt::ElideRight, textWidth);
            p.drawText(QRectF(textLeft, top, textWidth, rowH), Qt::AlignLeft | Qt::AlignVCenter, text);
            continue;
        }
        // The "New group" row has no entry in people_, so with it shown row 1 is people_[0].
        const Person& person = people_[i - (newGroup ? 1 : 0)];
        paintAvatar(p, avatar, theme, person.mxid, person.name, QImage());
        const TextStyle& title = theme.text.rowTitle;
        const TextStyle& sub = theme.text.rowSubtitle;
        // The second line is the user name with an "@", or the id for a person without one, as
        // with the contacts listed from saved names.
        const QString handle = person.username ? QLatin1Char('@') + *person.username : person.mxid;
        p.setFont(title.font());
        p.setPen(title.colorOr(theme.colors.text));
        p.drawText(QRectF(textLeft, top + 10 * k, textWidth, title.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title.font()).elidedText(person.name, Qt::ElideRight, textWidth));
        p.setFont(sub.font());
        p.setPen(sub.colorOr(theme.colors.textSecondary));
        // The name hangs from the top of the row and this line stands on its bottom, both with a
        // margin of 10 app pixels, so a taller row widens the space between them.
        p.drawText(QRectF(textLeft, top + rowH - 10 * k - sub.lineHeight(), textWidth, sub.lineHeight()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(sub.font()).elidedText(handle, Qt::ElideRight, textWidth));
    }
}

void PeopleRows::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const double y = event->position().y() + verticalScrollBar()->value();
    // A release can arrive from outside the viewport after a press inside it. A negative value
    // must not reach the cast below, where its conversion to an unsigned type is undefined.
    if (y < 0) return;
    const auto row = static_cast<std::size_t>(y / rowHeight());
    // The empty ground below the last row does nothing.
    if (row >= count()) return;
    const bool newGroup = showsNewGroup();
    if (newGroup && row == 0) {
        // The action is callable here, since showsNewGroup is true only when one is set.
        newGroupAction_();
        return;
    }
    // The signal passes a reference into people_, which a later setRows replaces. The page's open
    // copies the person into its coroutine, and other receivers that keep it need a copy too.
    Q_EMIT personTapped(people_[row - (newGroup ? 1 : 0)]);
}

NewMessageScreen::NewMessageScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("new-message"));
    // Read from the member, because the parameter has already been moved from.
    officialBot_ = uses_.officialBot;
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colors.groupedBackground);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    const PageBar page = makePageBar(l10n.text("newMessageTitle"), theme, this);
    auto* bar = page.bar;
    page.back->setObjectName(QStringLiteral("new-message-back"));
    connect(page.back, &QToolButton::clicked, this, &NewMessageScreen::backRequested);
    page.title->setObjectName(QStringLiteral("new-message-title"));
    column->addWidget(bar);

    search_ = new SearchPill(l10n.text("newMessageSearch"), nullptr, this);
    search_->setObjectName(QStringLiteral("new-message-search"));
    // On the grouped ground the pill takes the card colour, or it would not show.
    search_->setFill(theme.colors.searchPillFill);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    // The field waits for a tap: no focus when the page opens.
    search_->field()->setFocusPolicy(Qt::ClickFocus);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 4, 12, 8);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    rows_ = new PeopleRows(this);
    column->addWidget(rows_, 1);
    connect(rows_, &PeopleRows::personTapped, this, &NewMessageScreen::open);

    contactNames_ = uses_.contacts->watchContactNames();
    // Each update rebuilds the whole contact list and redraws, so a changed name also shows in a
    // search that is under way.
    contactsWatch_ = contactNames_->listen([this](const std::map<QString, ContactName>& names) {
        contacts_.clear();
        for (const auto& [userId, name] : names) {
            if (userId == officialBot_) continue;
            contacts_.push_back(Person{userId, name.full(), std::nullopt, std::nullopt});
        }
        // The map is ordered by user id, so the names have to be sorted for display.
        std::sort(contacts_.begin(), contacts_.end(),
                  [](const Person& a, const Person& b) { return a.name.localeAwareCompare(b.name) < 0; });
        showRows();
    });
    // Fills the page without waiting for the contact names.
    showRows();
}

// tasks_ is declared last and so is destroyed first, while the members its coroutines use still
// exist. Keep it last when adding fields.
NewMessageScreen::~NewMessageScreen() = default;

void NewMessageScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Theme::of(this).colors.groupedBackground);
        setPalette(palette);
        // The constructor sets the palette before it makes the search pill, and that event can
        // arrive here with search_ still null.
        if (search_) search_->setFill(Theme::of(this).colors.searchPillFill);
    }
    QWidget::changeEvent(event);
}

void NewMessageScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewMessageScreen::setQuery(const QString& text) {
    query_ = text.trimmed();
    // Raised for an empty text as well, so clearing the field also outdates a search still
    // running.
    ++generation_;  // answers to older texts are dropped
    // Dropped at once, so that answers to the old text are not listed under the new one while its
    // search runs.
    found_.clear();
    if (!query_.isEmpty()) tasks_.spawn(searching(query_, generation_));
    showRows();
}

void NewMessageScreen::showRows() {
    if (query_.isEmpty()) {
        // An empty search lists all the contacts. The flag merely allows the "New group" row,
        // which also needs an action.
        rows_->setRows(true, contacts_);
        return;
    }
    std::vector<Person> people;
    // Saved names that match come first, then the directory's answers.
    for (const Person& c : contacts_)
        if (c.name.contains(query_, Qt::CaseInsensitive)) people.push_back(c);
    // A person already listed from the contacts is not added again, nor is one who comes twice in
    // the answers. The bot is filtered here as well because found_ holds the directory's answers
    // as they came.
    for (const Person& f : found_)
        if (f.mxid != officialBot_ && std::find(people.begin(), people.end(), f) == people.end()) people.push_back(f);
    rows_->setRows(false, std::move(people));
}

// The query and generation are copies: the members can change while this is suspended, and the
// number tells whether they did.
QCoro::Task<void> NewMessageScreen::searching(QString query, int generation) {
    try {
        auto ask = tasks_.run(findPeople({uses_.chatList, uses_.directory, uses_.profile, uses_.ownId}, query));
        std::vector<Person> people = co_await std::move(ask);
        // Typing "an" and then "ann" starts generations 1 and 2. If the answer to "an" comes last,
        // 1 is not 2 and it is dropped.
        if (generation != generation_) co_return;
        found_ = std::move(people);
        showRows();
    } catch (const ChatException& e) {
        // An outdated search fails silently, as its text is no longer in the field.
        if (generation == generation_) showChatError(this, e.error());
    }
}

void NewMessageScreen::open(const Person& person) {
    if (busy_) return;
    // Set before the task is spawned, so a second tap cannot start another chat while the first is
    // opening.
    busy_ = true;
    tasks_.spawn(opening(person));
}

// The person is taken by value because the rows it came from may be replaced during the wait.
QCoro::Task<void> NewMessageScreen::opening(Person person) {
    try {
        auto start = tasks_.run(uses_.chatList->startDirectChat(person.mxid));
        const QString roomId = co_await std::move(start);
        // Cleared before the signal, since a receiver may replace this page; no member is touched
        // after it.
        busy_ = false;
        Q_EMIT openChatRequested(roomId, person.name);
    } catch (const TaskCancelled&) {
        // Leaves before the handlers below, which write busy_ and use the page.
        throw;  // the page is gone
    } catch (const ChatException& e) {
        // With the flag down the user can tap again after the error.
        busy_ = false;
        showChatError(this, e.error());
    } catch (...) {
        // Other failures go on to the caller, but the flag is lowered first, or the page would
        // ignore every later tap.
        busy_ = false;
        throw;
    }
}

} // namespace tolm::chatlist
