/*
 * Paints a dark sheet of one story's viewers and fills it page by page. Opening the sheet or
 * scrolling near the list's end calls more(), which decides whether to ask; next() waits for the
 * answer and joins it to page_, and refresh() passes the rows to the list and shows either list or
 * spinner. loading_ is the lock that keeps requests to one at a time, so it is set before a
 * request and cleared on success and on failure. Rows and header are painted straight from the
 * stored page, with no widget per viewer.
 */
#include "features/stories/story_views_sheet.h"

#include "base/clock.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/busy_ring.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr StoryViewsMetrics kViews = kStoryViewsMetrics;

QColor white(int alpha = 255) { return QColor(255, 255, 255, alpha); }

QFont sized(const TextStyle& style, double size, int weight) { return style.withSize(size).withWeight(weight).font(); }

// A filled heart in the square of box.
void paintHeart(QPainter& p, const QRectF& box, const QColor& color) {
    // The outline is given in fractions of s, the shorter side, with the square centred in box. A
    // box 30 wide and 20 high gives s = 20 and an origin 5 px in from the left, so the lower tip
    // lies at (15, 18). The last two curves mirror the first two; change them in pairs to keep the
    // heart even.
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPainterPath path;
    path.moveTo(o + QPointF(0.5 * s, 0.9 * s));
    path.cubicTo(o + QPointF(0.05 * s, 0.6 * s), o + QPointF(0.0 * s, 0.25 * s), o + QPointF(0.27 * s, 0.15 * s));
    path.cubicTo(o + QPointF(0.4 * s, 0.1 * s), o + QPointF(0.48 * s, 0.2 * s), o + QPointF(0.5 * s, 0.28 * s));
    path.cubicTo(o + QPointF(0.52 * s, 0.2 * s), o + QPointF(0.6 * s, 0.1 * s), o + QPointF(0.73 * s, 0.15 * s));
    path.cubicTo(o + QPointF(1.0 * s, 0.25 * s), o + QPointF(0.95 * s, 0.6 * s), o + QPointF(0.5 * s, 0.9 * s));
    p.fillPath(path, color);
}

// A person without an mxid gets an id made from the peer, such as "telegram-42" for peer 42.
QString avatarIdOf(const StoryPerson& person) {
    return person.mxid ? *person.mxid : QStringLiteral("telegram-%1").arg(person.peer);
}

} // namespace

// The cases run from newest to oldest, and each test relies on those above it. A time ahead of now
// gives negative seconds and so ends as just now. 59 s is still just now, 60 s is 1 minute and
// 3599 s is 59, as the division drops the rest.
QString storyViewedTime(const AppLocalizations& l10n, const QDateTime& time, const QDateTime& now) {
    const QDateTime at = time.toLocalTime();
    const QDateTime here = now.toLocalTime();
    const qint64 seconds = at.secsTo(here);
    if (seconds < 60) return l10n.text("storyViewedJustNow");
    if (seconds < 3600) return l10n.storyMinutesAgo(seconds / 60);
    const QString hm = at.toString(QStringLiteral("HH:mm"));
    // From one hour on, calendar days in local time count, not spans of 24 hours. A view at 23:30
    // reads as 40 minutes ago at 00:10, but as yesterday at 23:30 once it is 00:30.
    if (at.date() == here.date()) return l10n.textWith("storyViewedToday", {{"time", hm}});
    if (at.date() == here.date().addDays(-1)) return l10n.textWith("storyViewedYesterday", {{"time", hm}});
    const QLocale locale(l10n.localeName());
    QString date;
    if (std::llabs(seconds) >= 365LL * 86400)
        date = at.toString(QStringLiteral("dd.MM.yy"));
    else
        date = locale.toString(at.date(), l10n.text("storyDateFormat"));
    return l10n.textWith("storyViewedOn", {{"date", date}, {"time", hm}});
}

// ---- the list

StoryViewsList::StoryViewsList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("story-views-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the style fills a background, so the dark colour painted by the
    // sheet shows behind the rows.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    verticalScrollBar()->setSingleStep(kViews.row / 2);
}

// Takes the whole list each time, not just the new rows. The scroll value is not reset, so a page
// joined at the end leaves the reader in place.
void StoryViewsList::setViews(std::vector<StoryViewEntry> views, QDateTime now) {
    views_ = std::move(views);
    now_ = std::move(now);
    relayout();
}

void StoryViewsList::relayout() {
    // The range is the content's height less the visible part: 50 rows in a viewport 8 rows high
    // leave 42 rows to scroll, and too few rows to fill it leave 0. This must follow each change
    // of rows or height, since painting and scrolled both read the bar.
    const int content = int(views_.size()) * kViews.row;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

std::map<QString, QRectF> StoryViewsList::rowRects() const {
    std::map<QString, QRectF> rects;
    const double w = viewport()->width();
    // Keys come from the peer, so a peer listed twice would keep only its later row. The
    // reaction's rectangle takes the full row height and starts 8 px left of the painted reaction.
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const QRectF row(0, double(i) * kViews.row, w, kViews.row);
        const QString peer = QString::number(views_[i].person.peer);
        rects[QStringLiteral("story-view-") + peer] = row;
        if (views_[i].reaction)
            rects[QStringLiteral("story-view-reaction-") + peer] =
                QRectF(w - kViews.side - kViews.reactionText - 8, row.top(), kViews.reactionText + 8, kViews.row);
    }
    return rects;
}

void StoryViewsList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The deltas can be ignored because paintEvent places rows from the bar's value, so a repaint is
// enough. With a maximum of 2000 and a value of 1750, scrolled is told 250.
void StoryViewsList::scrollContentsBy(int, int) {
    viewport()->update();
    const QScrollBar* bar = verticalScrollBar();
    if (scrolled) scrolled(std::max(0, bar->maximum() - bar->value()));
}

void StoryViewsList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const double scroll = verticalScrollBar()->value();
    const double w = viewport()->width();
    // Only rows touching the viewport are painted, and last is one past the end. If rows were 50
    // high, a scroll of 120 in a viewport of 200 would give first 2 and last 7: rows 2 to 6,
    // including those cut at the edges.
    const int first = std::max(0, int(scroll / kViews.row));
    const int last = std::min(int(views_.size()), int((scroll + viewport()->height()) / kViews.row) + 1);
    const QFont name = sized(theme.text.rowTitle, kViews.nameText, 400);
    const QFont time = sized(theme.text.rowSubtitle, kViews.timeText, 400);
    const QFont emoji = sized(theme.text.rowTitle, kViews.reactionText, 400);
    for (int i = first; i < last; ++i) {
        const StoryViewEntry& entry = views_[i];
        const double top = i * kViews.row - scroll;
        const QRectF avatar(kViews.side, top + (kViews.row - kViews.avatar) / 2.0, kViews.avatar, kViews.avatar);
        paintAvatar(p, avatar, theme, avatarIdOf(entry.person), entry.person.name, QImage());
        // end is the right limit for the text. A reaction moves it left, so a long name is elided
        // before it runs into the reaction.
        double end = w - kViews.side;
        if (entry.reaction) {
            const QRectF box(end - kViews.reactionText, top + (kViews.row - kViews.reactionText) / 2.0,
                             kViews.reactionText, kViews.reactionText);
            // A reaction that carries no emoji is shown as the heart.
            if (entry.reaction->emoji) {
                p.setFont(emoji);
                p.setPen(white());
                p.drawText(box.adjusted(-4, -4, 4, 4), Qt::AlignCenter, *entry.reaction->emoji);
            } else {
                paintHeart(p, box, QColor::fromRgba(kViews.heart));
            }
            end = box.left() - kViews.avatarGap;
        }
        const double left = avatar.right() + kViews.avatarGap;
        const double nameH = QFontMetricsF(name).height();
        const double timeH = QFontMetricsF(time).height();
        const double textTop = top + (kViews.row - nameH - kViews.nameGap - timeH) / 2;
        p.setFont(name);
        p.setPen(entry.blocked ? white(kViews.whiteDim) : white());
        p.drawText(QRectF(left, textTop, end - left, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(name).elidedText(entry.person.name, Qt::ElideRight, end - left));
        // The time is measured against now_, set by the last setViews, so rows painted at
        // different moments of scrolling agree with each other.
        p.setFont(time);
        p.setPen(white(kViews.whiteDim));
        p.drawText(QRectF(left, textTop + nameH + kViews.nameGap, end - left, timeH), Qt::AlignLeft | Qt::AlignVCenter,
                   storyViewedTime(l10n, entry.date, now_));
    }
}

// ---- the sheet

StoryViewsSheet::StoryViewsSheet(Uses uses, std::optional<QString> account, TelegramStory story, QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)), account_(std::move(account)), story_(std::move(story)) {
    setObjectName(QStringLiteral("story-views-sheet"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    // Keeps the top free for the header and its 1 px divider, which paintEvent draws on the sheet
    // itself.
    column->setContentsMargins(0, kViews.headerHeight + 1, 0, 0);
    column->setSpacing(0);
    list_ = new StoryViewsList(this);
    list_->scrolled = [this](int left) {
        if (left < kViews.nearEnd) more();
    };
    column->addWidget(list_);
    spinner_ = new BusyRing(kViews.spinner, 3, white(), this);
    spinner_->setObjectName(QStringLiteral("story-views-spinner"));
    if (QWidget* window = parent ? parent->window() : nullptr)
        resize(window->width(), int(window->height() * kViews.heightShare));
    // refresh() has to come first: without a stories route more() returns before its own refresh,
    // and the spinner would stay visible with nothing loading.
    refresh();
    more();
}

StoryViewsSheet::~StoryViewsSheet() = default;

std::int64_t StoryViewsSheet::viewsShown() const {
    if (page_) return page_->viewsCount;
    return story_.views ? story_.views->views : 0;
}

std::int64_t StoryViewsSheet::reactionsShown() const {
    if (page_) return page_->reactionsCount;
    return story_.views ? story_.views->reactions : 0;
}

QString StoryViewsSheet::emptyText() const {
    // Loading wins over an earlier error, so spinner and error text do not show together. With
    // rows listed, a later page's error stays silent.
    if ((page_ && !page_->views.empty()) || loading_) return {};
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (error_) return chatErrorText(l10n, *error_);
    return l10n.text("storyViewsNone");
}

void StoryViewsSheet::more() {
    if (loading_) return;
    if (page_ && !page_->nextOffset) return;
    if (!uses_.stories) return;
    // Set before refresh(), which can move the scroll bar and so come back here through scrolled;
    // that inner call then stops at the first test.
    loading_ = true;
    refresh();
    tasks_.spawn(next());
}

QCoro::Task<void> StoryViewsSheet::next() {
    // The first request carries an empty offset; for later ones more() has already checked that
    // nextOffset is there.
    const QString offset = page_ ? page_->nextOffset.value_or(QString()) : QString();
    try {
        auto asking = uses_.stories->telegramStoryViews(story_.id, account_, offset);
        StoryViewsPage answer = co_await tasks_.run(std::move(asking));
        page_ = page_ ? page_->followedBy(answer) : std::move(answer);
        error_.reset();
    } catch (const TaskCancelled&) {
        // Passed on without touching a member, because tasks_ is cancelled while the sheet is
        // being destroyed and the handlers below would refresh it.
        throw;
    } catch (const ChatException& e) {
        // A later page's failure leaves the list; the next scroll asks again.
        error_ = e.error();
    } catch (...) {
        // Unlocks before passing the failure on; with loading_ left true, more() would not ask
        // again.
        loading_ = false;
        refresh();
        throw;
    }
    loading_ = false;
    refresh();
}

void StoryViewsSheet::refresh() {
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    list_->setViews(page_ ? page_->views : std::vector<StoryViewEntry>{}, now);
    const bool listed = page_ && !page_->views.empty();
    list_->setVisible(listed);
    // The spinner only stands in for an empty list; further pages load without it.
    spinner_->setVisible(!listed && loading_);
    // Centred below the header, not in the whole sheet: a height of 600, a header of 60 and a
    // spinner of 40 would give 60 + 250 = 310.
    spinner_->move((width() - kViews.spinner) / 2, kViews.headerHeight + (height() - kViews.headerHeight - kViews.spinner) / 2);
    update();
}

void StoryViewsSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    refresh();
}

void StoryViewsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    p.fillRect(rect(), QColor::fromRgba(kViews.background));
    // Header: the title, then the eye and the views, then the heart and the reactions.
    const QFont title = sized(theme.text.headerTitle, kViews.titleText, 500);
    const QFont count = sized(theme.text.rowTitle, kViews.countText, 500);
    const QFontMetricsF countMetrics(count);
    const double mid = kViews.headerHeight / 2.0;
    double end = width() - kViews.side;
    // Lays out from right to left and returns the square for the icon. With end at 384, a text 30
    // wide, a gap of 4 and an icon of 20, the text starts at 354, the icon at 330, and end becomes
    // 330 for the next part.
    const auto countPart = [&](const QString& text) {
        const double w = countMetrics.horizontalAdvance(text);
        p.setFont(count);
        p.setPen(white(kViews.whiteDim));
        p.drawText(QRectF(end - w, 0, w, kViews.headerHeight), Qt::AlignVCenter | Qt::AlignRight, text);
        end -= w + kViews.iconGap + kViews.icon;
        return QRectF(end, mid - kViews.icon / 2.0, kViews.icon, kViews.icon);
    };
    // Reactions are left out at zero, and the views then move to the right edge. The views are
    // painted even when they are 0.
    if (reactionsShown() > 0) {
        const QRectF heart = countPart(QString::number(reactionsShown()));
        paintHeart(p, heart, QColor::fromRgba(kViews.heart));
        end -= kViews.countsGap;
    }
    const QRectF eye = countPart(QString::number(viewsShown()));
    paintGlyph(p, eye, Glyph::visibility, white(kViews.whiteDim), kViews.icon);
    p.setFont(title);
    p.setPen(white());
    p.drawText(QRectF(kViews.side, 0, std::max(0.0, eye.left() - 2 * kViews.side), kViews.headerHeight),
               Qt::AlignVCenter | Qt::AlignLeft, l10n.text("storyViewsTitle"));
    p.fillRect(QRectF(0, kViews.headerHeight, width(), 1), white(kViews.dividerAlpha));
    const QString empty = emptyText();
    if (!empty.isEmpty()) {
        p.setFont(sized(theme.text.rowSubtitle, kViews.emptyText, 400));
        p.setPen(white(kViews.whiteDim));
        p.drawText(QRectF(kViews.side, kViews.headerHeight, width() - 2 * kViews.side, height() - kViews.headerHeight),
                   Qt::AlignCenter | Qt::TextWordWrap, empty);
    }
}

StoryViewsSheet::Uses storyViewsUsesOf(ProviderContainer& container) {
    StoryViewsSheet::Uses uses;
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    // Without a chat service stories stays empty: more() asks nothing, and the sheet shows the
    // story's own counts above the text for no views.
    if (service) uses.stories = groupRef<TelegramStoryOps>(service, &ChatService::telegramStories);
    uses.clock = container.read(clockProvider);
    return uses;
}

QCoro::Task<void> showStoryViewsSheet(QWidget* from, StoryViewsSheet::Uses uses, std::optional<QString> account,
                                      TelegramStory story) {
    auto* sheet = new StoryViewsSheet(std::move(uses), std::move(account), std::move(story), from ? from->window() : nullptr);
    if (QWidget* window = from ? from->window() : nullptr) {
        const QPoint bottom = window->mapToGlobal(QPoint(0, window->height()));
        // The constructor has already set the height from the same window, so the sheet's lower
        // edge can be laid on the window's before it opens.
        sheet->move(bottom.x(), bottom.y() - sheet->height());
    }
    auto waiting = openAndWait(sheet, [](StoryViewsSheet&) { return true; }, false);
    co_await std::move(waiting);
}

} // namespace tolm
