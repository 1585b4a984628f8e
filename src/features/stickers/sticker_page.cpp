/*
 * Lays out, draws and runs a scrolling sticker picker with sections, trending packs, a search and
 * a strip of tabs. load() gathers the lists into data_, and rebuild() turns data_, query_ and
 * trendingPacks_ into a flat list of rows, the section offsets and the tabs. Rows carry their tops
 * and heights in window pixels, so painting and hit testing work from the same numbers. The scroll
 * bar and the tabs meet in selected_: scrollTo() moves the bar to a section, followScroll() finds
 * the section from the bar. A change to what is listed needs a rebuild() to be seen.
 */
#include "features/stickers/sticker_page.h"

#include "features/media/sticker_format.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_preview.h"
#include "features/stickers/sticker_source.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/scaled_size.h"
#include "widgets/search_pill.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/stickers_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

double titleHeight(bool desktop) {
    return desktop ? kStickersMetrics.stickerPage.desktopTitle : kStickersMetrics.stickerPage.phoneTitle;
}

// Rounds up, so a partly filled last row counts: 11 stickers in 5 columns give (11 + 4) / 5 = 3
// rows. The column count must be at least 1, which stickerColumns() ensures.
std::size_t rowsOf(std::size_t count, int columns) { return (count + std::size_t(columns) - 1) / std::size_t(columns); }

bool mimeNamesVideo(const std::optional<QString>& mime) {
    return stickerFormatOf(std::nullopt, mime) == StickerFormat::video;
}

} // namespace

// The leading null character keeps this id apart from a pack that is itself named "favorites",
// since pack names serve as section ids too.
QString favoritesSectionId() { return QString(QChar(0)) + QStringLiteral("favorites"); }
QString trendingSectionId() { return QString(QChar(0)) + QStringLiteral("trending"); }

// Takes the width in app pixels. On desktop 324 gives (324 - 4) / 64 = 5 columns, on a phone 360
// gives 360 / 72 = 5. A width too small for one cell still gives 1, so callers can divide by the
// result.
int stickerColumns(double width, bool desktop) {
    const int n = desktop ? int(std::floor((width - 4) / 64)) : int(std::floor(width / 72));
    return std::max(1, n);
}

// Tells where each section starts in the scrolled content. It must add up the same heights in the
// same order as the rows rebuild() pushes when not searching: search row, then a title and cell
// rows per section, then trending. The cell comes in app pixels and is multiplied by k here.
std::vector<std::pair<QString, double>> stickerSectionOffsets(const std::vector<StickerSection>& sections,
                                                              bool hasTrending, int columns, double cell, bool desktop,
                                                              double k) {
    if (!(k > 0)) k = 1;
    std::vector<std::pair<QString, double>> out;
    // Summed as the rows' tops are, each height in window pixels.
    double running = kStickersMetrics.stickerPage.searchHeight * k;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The first section starts at 0 and not below the search row, so going to it brings the
        // search field back into view. Trending gets the same treatment when no section comes
        // before it.
        out.emplace_back(sections[i].id, i == 0 ? 0.0 : running);
        running += titleHeight(desktop) * k;
        running += cell * k * double(rowsOf(sections[i].stickers.size(), columns));
    }
    if (hasTrending) out.emplace_back(trendingSectionId(), sections.empty() ? 0.0 : running);
    return out;
}

// Chooses the picture for a pack's tab: the thumbnail unless its MIME type names a video,
// otherwise the pack's first sticker. A pack with neither gives nullopt, and its tab is drawn
// without a picture.
std::optional<Sticker> packSign(const StickerPack& pack) {
    if (pack.thumbnail && !mimeNamesVideo(pack.thumbnail->mimeType)) {
        Sticker s;
        // A thumbnail has no sticker id of its own, so one is made from the pack's name: "cats"
        // becomes "sign-cats".
        s.id = QStringLiteral("sign-") + pack.name;
        s.mxc = pack.thumbnail->mxc;
        s.mimeType = pack.thumbnail->mimeType;
        s.width = pack.thumbnail->width;
        s.height = pack.thumbnail->height;
        s.pack = pack.name;
        s.kind = stickerFormatOf(std::nullopt, s.mimeType) == StickerFormat::lottie ? StickerKind::animated
                                                                                    : StickerKind::static_;
        return s;
    }
    if (pack.stickers.empty()) return std::nullopt;
    return pack.stickers.front();
}

// --- The page -------------------------------------------------------------------------------------------

StickerPage::StickerPage(std::shared_ptr<StickerSource> source, std::shared_ptr<StickerArt> art,
                         std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), art_(std::move(art)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("sticker-page"));
    tabs_ = new StickerTabs(*this);
    grid_ = new StickerGrid(*this);
    // The field is a child of the grid's viewport and lies over the search row, which is why the
    // grid has to be made first. StickerGrid::placeSearch() moves it along with the rows.
    search_ = new SearchPill(AppLocalizations::of(this).text("stickerPageSearch"), nullptr, grid_->viewport());
    search_->field()->setObjectName(QStringLiteral("sticker-search"));
    search_->setOnChanged([this](const QString& text) { typed(text); });
    // This signal comes for each focus change in the application, so false is also emitted when
    // focus moves between widgets that have nothing to do with the search.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        Q_EMIT searchFocusChanged(now == search_->field());
    });
    motion_ = new QPropertyAnimation(grid_->verticalScrollBar(), "value", this);
    motion_->setDuration(250);
    motion_->setEasingCurve(QEasingCurve::OutQuint);
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });
    if (art_) connect(art_.get(), &StickerArt::changed, grid_->viewport(), qOverload<>(&QWidget::update));
    if (art_) connect(art_.get(), &StickerArt::changed, tabs_, qOverload<>(&QWidget::update));
    // With no data yet this lays out the loading row, so the page has something to show until
    // load() finishes.
    rebuild();
    tasks_.spawn(load());
}

// The art is shared and can outlive the page, so it is told to stop running here as well as on
// hiding.
StickerPage::~StickerPage() {
    tasks_.cancel();
    if (art_) art_->setRunning(false);
}

void StickerPage::reload() { tasks_.spawn(load()); }

// Several loads can overlap, after quick changes of favourites for example. Each takes a new
// generation number, and only the latest may touch the page: if load 2 starts while load 1 waits,
// load 1 finds 1 != 2 and drops its result.
QCoro::Task<void> StickerPage::load() {
    const int generation = ++generation_;
    auto source = source_;
    // All four requests are made before the first co_await, so none has to wait for another one's
    // answer before it is asked for.
    auto favorites = source->favorites();
    auto recent = source->recent();
    auto packs = source->packs();
    auto trending = source->trending();
    StickerPageData next;
    try {
        next.favorites = co_await tasks_.run(std::move(favorites));
        next.recent = co_await tasks_.run(std::move(recent));
        next.packs = co_await tasks_.run(std::move(packs));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // An error is shown only while there is nothing else to show; a failed reload leaves the
        // earlier data and layout as they are.
        if (generation == generation_ && !data_) {
            error_ = e;
            rebuild();
        }
        co_return;
    } catch (const std::exception&) {
        if (generation == generation_ && !data_) {
            failed_ = true;
            rebuild();
        }
        co_return;
    }
    try {
        next.trending = co_await tasks_.run(std::move(trending));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        next.trending.clear();  // trending that cannot be had counts as none
    }
    if (generation != generation_) co_return;
    // The four lists are swapped in together, so a layout never mixes an old list with a new one.
    // Clearing the error state matters because note() looks at it before the data.
    data_ = std::move(next);
    error_.reset();
    failed_ = false;
    rebuild();
}

// The text that takes the place of the whole list, or an empty string. Empty has two meanings that
// rebuild() tells apart through data_: still loading without data, and content to show with it.
QString StickerPage::note() const {
    const auto l10n = AppLocalizations::of(this);
    if (error_) return chatErrorText(l10n, error_->error());
    if (failed_) return l10n.text("stickerPageFailed");
    if (data_ && data_->empty()) return l10n.text("stickerPageEmpty");
    return {};
}

int StickerPage::columns() const {
    return stickerColumns(grid_->viewport()->width() / interfaceScaleOf(this), Theme::of(this).desktop);
}

// Gives -1 for an id without a section. Real offsets start at 0, so callers test the sign.
double StickerPage::offsetOf(const QString& id) const {
    for (const auto& [key, at] : offsets_)
        if (key == id) return at;
    return -1;
}

// Waits for a pause in typing: each change puts a new timer in typing_ in place of the earlier
// one, and the search runs when the timer fires.
void StickerPage::typed(const QString& text) {
    typing_ = clock_->startTimer(kTyping, [this, text] {
        typing_.reset();
        const QString trimmed = text.trimmed();
        // Compared after trimming, so a space typed after "cat" neither searches again nor throws
        // the list back to the top.
        if (trimmed == query_) return;
        query_ = trimmed;
        rebuild();
        grid_->verticalScrollBar()->setValue(0);
    });
}

// The one place where rows, offsets and tabs are made, always from scratch and together. It ends
// by placing the grid and the strip, because the strip may have appeared or gone. It is cheap in
// requests: only a trending pack not seen before makes it ask the source for anything.
void StickerPage::rebuild() {
    const auto l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const bool desktop = theme.desktop;
    // Laid out in app pixels, placed in window pixels: k window pixels each.
    const double k = theme.metrics.appScale();
    const double width = std::max(1, grid_->viewport()->width());
    const int columns = stickerColumns(width / k, desktop);
    // The cells share the whole width, leaving no gap at the right: a phone viewport of 400 at k =
    // 1 gives 5 columns of 80, not of 72.
    const double cell = width / columns;

    sections_.clear();
    if (data_) {
        if (!data_->favorites.empty())
            sections_.push_back({favoritesSectionId(), l10n.text("stickerPageFavorites"), data_->favorites, std::nullopt});
        if (!data_->recent.empty())
            sections_.push_back({recentSectionId(), l10n.text("stickerPageRecent"), data_->recent, std::nullopt});
        // The pack itself goes into the section too; its presence lets the tab code below pick a
        // sign for it.
        for (const auto& p : data_->packs) sections_.push_back({p.name, p.title, p.stickers, p});
    }
    const bool hasTrending = data_ && !data_->trending.empty();
    offsets_ = stickerSectionOffsets(sections_, hasTrending, columns, cell / k, desktop, k);
    // The selection survives a rebuild as long as its section does; otherwise it falls back to the
    // first. With no offsets at all it is left alone.
    if (!offsets_.empty() && std::none_of(offsets_.begin(), offsets_.end(), [&](const auto& o) { return o.first == selected_; }))
        selected_ = offsets_.front().first;

    std::vector<StickerGrid::Row> rows;
    double y = 0;
    // Gives each row its top from the heights before it, so rows must be pushed in the order they
    // appear. Heights of 50, 30 and 72 give tops of 0, 50 and 80.
    auto push = [&](StickerGrid::Row row) {
        row.top = y;
        y += row.height;
        rows.push_back(std::move(row));
    };
    auto pushCells = [&](const QString& section, const QString& prefix, const std::vector<Sticker>& stickers) {
        // Cuts the stickers into rows of at most the column count: 7 stickers in 3 columns make
        // rows of 3, 3 and 1. An empty list pushes nothing.
        for (std::size_t at = 0; at < stickers.size(); at += std::size_t(columns)) {
            StickerGrid::Row r;
            r.kind = StickerGrid::Row::cells;
            r.height = cell;
            r.section = section;
            r.keyPrefix = prefix;
            r.stickers.assign(stickers.begin() + std::ptrdiff_t(at),
                              stickers.begin() + std::ptrdiff_t(std::min(stickers.size(), at + std::size_t(columns))));
            push(std::move(r));
        }
    };
    auto pushTitle = [&](const QString& text) {
        StickerGrid::Row r;
        r.kind = StickerGrid::Row::title;
        r.height = titleHeight(desktop) * k;
        r.text = text;
        push(std::move(r));
    };
    auto pushTrending = [&](const StickerPack& pack, const QString& prefix) {
        StickerGrid::Row h;
        h.kind = StickerGrid::Row::trendingHeader;
        h.height = kStickersMetrics.stickerPage.trendingHeader * k;
        h.text = pack.title;
        h.sub = l10n.stickerCount(pack.count);
        h.pack = pack;
        h.keyPrefix = prefix;
        push(std::move(h));
        // An entry has three states: absent means not asked yet, nullopt means asked but without
        // an answer, and a value holds the pack. Only the last adds a row of stickers below the
        // header.
        auto it = trendingPacks_.find(pack.name);
        if (it == trendingPacks_.end()) {
            // Entered before the request starts, so later rebuilds find it and don't ask again. A
            // failed request leaves the nullopt in place, and the pack then shows its header
            // alone.
            trendingPacks_[pack.name] = std::nullopt;
            // Each trending row asks for its pack's stickers once.
            auto asking = [](StickerPage* page, std::shared_ptr<StickerSource> source, QString name) -> QCoro::Task<void> {
                try {
                    auto fetching = source->pack(name);
                    auto got = co_await page->tasks_.run(std::move(fetching));
                    page->trendingPacks_[name] = std::move(got);
                    page->rebuild();
                } catch (const TaskCancelled&) {
                    throw;
                } catch (const std::exception&) {
                }
            };
            // The page, source and name are passed as parameters because the coroutine's frame
            // keeps those. Captures would live in the lambda object, which is gone when this
            // branch ends while the request still waits.
            tasks_.spawn(asking(this, source_, pack.name));
        } else if (it->second && !it->second->stickers.empty()) {
            // One row at most, as a taste of the pack, however many stickers it has.
            std::vector<Sticker> first(it->second->stickers.begin(),
                                       it->second->stickers.begin() +
                                           std::ptrdiff_t(std::min<std::size_t>(it->second->stickers.size(), std::size_t(columns))));
            pushCells(QStringLiteral("trending"), QStringLiteral("sticker-"), first);
        }
    };

    const QString noteText = note();
    const bool searching = !query_.isEmpty();
    StickerGrid::Row searchRow;
    searchRow.kind = StickerGrid::Row::search;
    searchRow.height = kStickersMetrics.stickerPage.searchHeight * k;
    // A note or the loading sign stands alone: no search row is pushed, which also hides the
    // search field. Past this branch data_ is set, so the others may use it without a check.
    if (!noteText.isEmpty() || !data_) {
        StickerGrid::Row n;
        n.kind = noteText.isEmpty() ? StickerGrid::Row::loading : StickerGrid::Row::note;
        n.height = kStickersMetrics.stickerPage.noteHeight * k;
        n.text = noteText;
        push(std::move(n));
    } else if (!searching) {
        // From here to the trending title, the order and heights of the rows must agree with
        // stickerSectionOffsets(), or the tabs would lead to the wrong places.
        push(searchRow);
        for (const auto& s : sections_) {
            pushTitle(s.title);
            // One sticker can stand in the recents and in its pack at once. The prefix tells the
            // two cells apart, as in "recent-sticker-7" and "sticker-7", for partRect() and for
            // matching a press with its release.
            const QString prefix = s.id == recentSectionId()      ? QStringLiteral("recent-sticker-")
                                   : s.id == favoritesSectionId() ? QStringLiteral("favorite-sticker-")
                                                                  : QStringLiteral("sticker-");
            pushCells(s.id, prefix, s.stickers);
        }
        if (hasTrending) {
            pushTitle(l10n.text("stickerPageTrending"));
            for (const auto& p : data_->trending) pushTrending(p, QStringLiteral("trending"));
        }
    } else {
        push(searchRow);
        const QStringList emoji = emojiSearch_ ? emojiSearch_(query_) : QStringList();
        found_ = searchStickers(query_, emoji, data_->favorites, data_->packs, data_->trending);
        if (found_.isEmpty()) {
            StickerGrid::Row n;
            n.kind = StickerGrid::Row::note;
            n.height = kStickersMetrics.stickerPage.noteHeight * k;
            n.text = l10n.text("stickerPageNotFound");
            push(std::move(n));
        }
        // Installed packs that match are shown whole; the others get the trending header with its
        // button, and at most one row of stickers. Single stickers found follow after the packs.
        for (const auto& f : found_.packs) {
            if (f.installed) {
                pushTitle(f.pack.title);
                pushCells(f.pack.name, QStringLiteral("sticker-"), f.pack.stickers);
            } else {
                pushTrending(f.pack, QStringLiteral("found"));
            }
        }
        pushCells(QStringLiteral("found"), QStringLiteral("found-sticker-"), found_.stickers);
    }
    grid_->setRows(std::move(rows), columns, cell, k);

    std::vector<StickerTabs::Tab> tabs;
    // Tabs lead to sections, and neither search results nor a note have any, so the strip is
    // emptied and thereby hidden.
    if (data_ && !searching && noteText.isEmpty()) {
        for (const auto& s : sections_) {
            StickerTabs::Tab t;
            t.id = s.id;
            t.tip = s.title;
            if (s.id == favoritesSectionId()) t.glyph = char16_t(Glyph::star_border);
            else if (s.id == recentSectionId()) t.glyph = char16_t(Glyph::schedule);
            else if (s.pack) t.sign = packSign(*s.pack);
            tabs.push_back(std::move(t));
        }
        if (hasTrending) tabs.push_back({trendingSectionId(), l10n.text("stickerPageTrending"), std::nullopt, char16_t(Glyph::whatshot)});
    }
    tabs_->setTabs(std::move(tabs));
    // Has to come before the resizeEvent() call, which gives the strip its height only if it is
    // visible.
    tabs_->setVisible(!tabs_->tabList().empty());
    // Called directly because the page's own size may not have changed, and it ignores its
    // argument. If this alters only the grid's height, the grid doesn't rebuild again, as
    // setRows() has just recorded the viewport's width.
    resizeEvent(nullptr);
    update();
}

void StickerPage::resizeEvent(QResizeEvent*) {
    const bool desktop = Theme::of(this).desktop;
    // isVisibleTo() tells whether the strip would show once the page does, so the layout also
    // comes out right while the page is hidden.
    const int stripHeight = tabs_->isVisibleTo(this) ? scaledPixels(this, desktop ? kStickersMetrics.tabs.desktopStrip : kStickersMetrics.tabs.phoneStrip) : 0;
    if (desktop) {
        // On desktop the strip lies at the bottom with one pixel left free above it: a height of
        // 400 and a strip of 36 give the grid 363. On a phone the strip lies on top.
        grid_->setGeometry(0, 0, width(), height() - stripHeight - (stripHeight ? 1 : 0));
        tabs_->setGeometry(0, height() - stripHeight, width(), stripHeight);
    } else {
        tabs_->setGeometry(0, 0, width(), stripHeight);
        grid_->setGeometry(0, stripHeight, width(), height() - stripHeight);
    }
}

void StickerPage::showEvent(QShowEvent*) {
    // Moved under another scale while hidden: laid out at the one it shows at.
    if (grid_->scale() != Theme::of(this).metrics.appScale()) rebuild();
    if (art_) art_->setRunning(true);
}

void StickerPage::hideEvent(QHideEvent*) {
    // Hidden, nothing moves.
    if (art_) art_->setRunning(false);
}

void StickerPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange && grid_->scale() != Theme::of(this).metrics.appScale()) {
        // A new interface scale comes as a restyle: the rows, the search row
        // and the strip take its sizes at once, and the section in view stays.
        finishMotion();
        // The grid still holds the old scale here, as only the rebuild below gives it the new one.
        // Both this and the distance into the section must be read first.
        const double was = grid_->scale();
        const QString section = selected_;
        // How far the view is scrolled into the section. With the section at 400 and the bar at
        // 460 that is 60; going from scale 1 to 1.5 puts the section at about 600, and the bar
        // goes to 600 + 60 * 1.5 = 690.
        const double into = grid_->scrollOffset() - std::max(0.0, offsetOf(section));
        rebuild();
        const double at = offsetOf(section);
        if (query_.isEmpty() && at >= 0) {
            grid_->verticalScrollBar()->setValue(int(std::lround(at + into * grid_->scale() / was)));
            // The rebuild may have moved selected_, when a changed scroll range shifted the bar.
            // It is put back, then followScroll() checks it against the final position, which is
            // needed even if setValue() changed nothing.
            selected_ = section;
            followScroll();
            tabs_->update();
        }
    } else if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange) {
        rebuild();
    }
    QWidget::changeEvent(event);
}

// Selects the tab at once and lets the list catch up. An id without a section does nothing.
void StickerPage::scrollTo(const QString& id) {
    const double at = offsetOf(id);
    if (at < 0) return;
    selected_ = id;
    tabs_->update();
    auto* bar = grid_->verticalScrollBar();
    // Stopped first, so that a second click during a motion starts from where the bar is now.
    motion_->stop();
    motion_->setStartValue(bar->value());
    // A short last section can't reach the top of the view, so the end is held to the bar's
    // maximum; otherwise the motion would run on with the list already still.
    motion_->setEndValue(std::min(int(std::lround(at)), bar->maximum()));
    motion_->start();
}

// Jumping to the end time writes the final value and ends the animation, whereas a plain stop
// would leave the bar halfway.
void StickerPage::finishMotion() {
    if (motion_->state() == QAbstractAnimation::Running) motion_->setCurrentTime(motion_->duration());
}

// Keeps the tab in step with scrolling by hand. During a motion it does nothing, so the chosen tab
// stays lit and those passed on the way don't. While searching, the offsets don't describe the
// rows on screen.
void StickerPage::followScroll() {
    if (!query_.isEmpty() || motion_->state() == QAbstractAnimation::Running) return;
    // The extra pixel makes up for rounding: a section at 400.4 is scrolled to 400, and without it
    // the section before would count as the current one.
    const double at = grid_->verticalScrollBar()->value() + 1;
    QString last = selected_;
    for (const auto& [id, offset] : offsets_)
        if (offset <= at) last = id;
    if (last != selected_) {
        selected_ = last;
        tabs_->update();
    }
}

// The callbacks hold the page through a QPointer because the preview may call them after the page
// is gone; they then do nothing.
void StickerPage::preview(const Sticker& sticker) {
    auto onSend = [page = QPointer<StickerPage>(this)](const Sticker& s) {
        if (page) Q_EMIT page->stickerChosen(s);
    };
    StickerPreview::Options options;
    options.onSend = onSend;
    if (onViewPack_ && !sticker.pack.isEmpty()) options.onViewPack = onViewPack_;
    options.onFavorite = [page = QPointer<StickerPage>(this)](const Sticker& s, bool add) {
        if (!page) return;
        auto reload = [page] {
            if (page) page->reload();
        };
        // The change runs in the page's own task scope, so it is cancelled with the page. The
        // favourites section is renewed by a full reload.
        page->tasks_.spawn(setFavoriteSticker(page->source_, s, add, page.data(), reload));
    };
    StickerPreview::open(this, source_, art_, sticker, std::move(options));
}

// While the name is in adding_, the grid draws a ring in place of the button and hitAt() ignores
// it, so a second click can't add the pack twice.
QCoro::Task<void> StickerPage::addTrending(StickerPack pack) {
    adding_.insert(pack.name);
    grid_->viewport()->update();
    try {
        auto adding = source_->add(pack.name);
        co_await tasks_.run(std::move(adding));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        adding_.erase(pack.name);
        grid_->viewport()->update();
        showChatError(this, e.error());
        co_return;
    }
    adding_.erase(pack.name);
    // Leaves the search at once without waiting for the typing delay. query_ is emptied directly
    // so that the rebuild in load() lays out sections; a timer started by clearing the field would
    // find its text equal to query_ and do nothing.
    typing_.reset();
    search_->field()->clear();
    query_.clear();
    selected_ = pack.name;
    grid_->verticalScrollBar()->setValue(0);
    auto loading = load();
    co_await tasks_.run(std::move(loading));
}

// --- The list ---------------------------------------------------------------------------------------------

StickerGrid::StickerGrid(StickerPage& page) : QAbstractScrollArea(&page), page_(page) {
    setObjectName(QStringLiteral("sticker-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panels scroll without a bar that would take a column's width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Takes over a finished layout. The range comes before the search field, since a shorter list can
// move the scroll position that placeSearch() reads.
void StickerGrid::setRows(std::vector<Row> rows, int columns, double cell, double k) {
    rows_ = std::move(rows);
    // Remembered so that resizeEvent() can tell whether the rows still fit the viewport.
    builtWidth_ = viewport()->width();
    columns_ = columns;
    cell_ = cell;
    k_ = k > 0 ? k : 1;
    updateRange();
    placeSearch();
    viewport()->update();
}

// Relies on the rows being in order with running tops, so the bottom of the last one is the height
// of all.
double StickerGrid::contentHeight() const { return rows_.empty() ? 0 : rows_.back().top + rows_.back().height; }

int StickerGrid::scrollOffset() const { return verticalScrollBar()->value(); }

void StickerGrid::updateRange() {
    // Rounded up so that the last fraction of a pixel can be reached: a content height of 1000.4
    // in a viewport of 400 gives 1001 - 400 = 601. Content that fits gives 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(cell_ / 2));
}

void StickerGrid::placeSearch() {
    auto* search = page_.search_;
    // The page creates the grid before the search field, so there may be none to place yet.
    if (!search) return;
    const bool shown = !rows_.empty() && rows_.front().kind == Row::search;
    search->setVisible(shown);
    if (!shown) return;
    const auto& m = kStickersMetrics.searchField;
    const int side = int(std::lround(m.side * k_));
    // The scroll offset is subtracted from the top, which makes the field move with its row and
    // leave the view with it.
    search->setGeometry(side, int(std::lround(m.top * k_)) - scrollOffset(), viewport()->width() - 2 * side,
                        int(std::lround(m.height * k_)));
}

void StickerGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Another width: other columns, so the rows are laid out anew.
    if (viewport()->width() != builtWidth_) {
        // The rebuild ends in setRows(), which sets the range and places the search field, so
        // nothing is left to do here.
        page_.rebuild();
        return;
    }
    updateRange();
    placeSearch();
}

// Rows are painted relative to the scroll offset, so scrolling means a full repaint plus moving
// the one real widget among them.
void StickerGrid::scrollContentsBy(int, int) {
    placeSearch();
    viewport()->update();
}

// Works in the coordinates of the top it is given: painting and partRect() pass a viewport
// position, hitAt() passes a position in the content.
QRectF StickerGrid::addRect(double top) const {
    const auto& m = kStickersMetrics.stickerPage;
    return QRectF(viewport()->width() - (m.addInset + m.addWidth) * k_, top + m.addInset * k_, m.addWidth * k_,
                  m.addHeight * k_);
}

// Finds a cell, an add button or a trending header by its key and gives its place in the viewport,
// which can lie outside the visible part. The first match wins; an unknown key gives an empty
// rectangle.
QRectF StickerGrid::partRect(const QString& key) const {
    const double y0 = -scrollOffset();
    for (const auto& r : rows_) {
        if (r.kind == Row::cells) {
            for (std::size_t i = 0; i < r.stickers.size(); ++i)
                if (r.keyPrefix + r.stickers[i].id == key)
                    return QRectF(double(i) * cell_, r.top + y0, cell_, cell_);
        } else if (r.kind == Row::trendingHeader && r.pack) {
            if (key == QStringLiteral("add-pack-") + r.pack->name || key == QStringLiteral("trending-adding"))
                return addRect(r.top + y0);
            if (key == r.keyPrefix + QLatin1Char('-') + r.pack->name) return QRectF(0, r.top + y0, viewport()->width(), r.height);
        }
    }
    return {};
}

// Turns a viewport point into what can be clicked there. Titles, notes, empty places after the
// last sticker and packs being added give nothing.
std::optional<StickerGrid::Hit> StickerGrid::hitAt(QPointF point) const {
    const double y = point.y() + scrollOffset();
    for (const auto& r : rows_) {
        // The lower edge belongs to the next row, so a point on the border between two rows
        // matches just one.
        if (y < r.top || y >= r.top + r.height) continue;
        if (r.kind == Row::cells) {
            // With cells of 72, x = 150 gives 150 / 72 = 2.08, so index 2, the third sticker. In a
            // row of two that is past the end and no hit.
            const auto i = std::size_t(std::floor(point.x() / cell_));
            if (i < r.stickers.size()) return Hit{r.keyPrefix + r.stickers[i].id, r.stickers[i], std::nullopt};
        } else if (r.kind == Row::trendingHeader && r.pack && !page_.adding_.count(r.pack->name)) {
            const QRectF add = addRect(r.top);
            if (add.contains(QPointF(point.x(), y))) return Hit{QStringLiteral("add-pack-") + r.pack->name, std::nullopt, r.pack};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// A press only notes what lies under it; the release decides whether it was a click. held_ is
// cleared here so that an earlier long press doesn't swallow this one.
void StickerGrid::mousePressEvent(QMouseEvent* event) {
    pressed_ = hitAt(event->position());
    held_ = false;
    if (!pressed_) return;
    if (event->button() == Qt::RightButton) {
        if (pressed_->sticker) page_.preview(*pressed_->sticker);
        // Forgotten at once, so the release that follows sends nothing.
        pressed_.reset();
        return;
    }
    if (pressed_->sticker && page_.clock_) {
        // A long press previews.
        hold_ = page_.clock_->startTimer(std::chrono::milliseconds(500), [this] {
            hold_.reset();
            if (pressed_ && pressed_->sticker) {
                // Tells the release that the press has already had its effect; without it, letting
                // go after a preview would also send the sticker.
                held_ = true;
                page_.preview(*pressed_->sticker);
            }
        });
    }
}

void StickerGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Dropping the timer first keeps a short click from turning into a long press later.
    hold_.reset();
    auto pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed || held_ || event->button() != Qt::LeftButton) return;
    const auto now = hitAt(event->position());
    // Press and release must meet the same key, so dragging off a sticker cancels the click. Keys
    // are compared because the rows may have been rebuilt in between.
    if (!now || now->key != pressed->key) return;
    if (pressed->sticker) Q_EMIT page_.stickerChosen(*pressed->sticker);
    else if (pressed->addPack) page_.tasks_.spawn(page_.addTrending(*pressed->addPack));
}

bool StickerGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return true;
    return QAbstractScrollArea::viewportEvent(event);
}

void StickerGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    p.fillRect(viewport()->rect(), theme.colors.panelBackground);
    const double k = k_;
    const double y0 = -scrollOffset();
    const QRectF clip = event->rect();
    for (const auto& r : rows_) {
        const QRectF box(0, r.top + y0, viewport()->width(), r.height);
        // Rows entirely outside the area to repaint are skipped, so long lists cost little to
        // scroll.
        if (box.bottom() < clip.top() || box.top() > clip.bottom()) continue;
        switch (r.kind) {
        // Nothing to draw, as the search field is a widget of its own lying here.
        case Row::search: break;
        case Row::title: {
            p.setFont(theme.text.sectionHeader.font());
            p.setPen(theme.colors.panelSectionText);
            p.drawText(box.adjusted(12 * k, 0, -12 * k, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       p.fontMetrics().elidedText(r.text, Qt::ElideRight, int(box.width() - 24 * k)));
            break;
        }
        case Row::loading: {
            QPen pen(theme.colors.accent, 3 * k);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.setRenderHint(QPainter::Antialiasing);
            // Qt counts angles in sixteenths of a degree, and negative spans run clockwise: the
            // arc starts at the top and covers three quarters of the circle.
            p.drawArc(QRectF(box.center().x() - 16 * k, box.center().y() - 16 * k, 32 * k, 32 * k), 90 * 16, -270 * 16);
            break;
        }
        case Row::note: {
            p.setFont(theme.text.body.font());
            p.setPen(theme.colors.textSecondary);
            p.drawText(box.adjusted(24 * k, 24 * k, -24 * k, -24 * k), Qt::AlignCenter | Qt::TextWordWrap, r.text);
            break;
        }
        case Row::trendingHeader: {
            // The 94 app pixels taken off at the right, 12 + 70 + 12, are on the side where
            // addRect() puts the button. Title and count share the height in halves.
            const QRectF text = box.adjusted(15 * k, 6 * k, -(12 + 70 + 12) * k, -6 * k);
            p.setFont(theme.text.rowTitle.font());
            p.setPen(theme.colors.text);
            p.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                       p.fontMetrics().elidedText(r.text, Qt::ElideRight, int(text.width())));
            p.setFont(theme.text.rowSubtitle.font());
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignTop,
                       p.fontMetrics().elidedText(r.sub, Qt::ElideRight, int(text.width())));
            const QRectF add = addRect(box.top());
            p.setRenderHint(QPainter::Antialiasing);
            if (r.pack && page_.adding_.count(r.pack->name)) {
                QPen pen(theme.colors.accent, 2 * k);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                const QRectF ring(add.center().x() - 11 * k, add.center().y() - 11 * k, 22 * k, 22 * k);
                p.drawArc(ring, 90 * 16, -270 * 16);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(theme.colors.accent);
                p.drawRoundedRect(add, 14 * k, 14 * k);
                p.setFont(theme.text.buttonLabel.font());
                p.setPen(theme.colors.onAccent);
                p.drawText(add, Qt::AlignCenter, AppLocalizations::of(this).text("stickerPageAdd"));
            }
            break;
        }
        case Row::cells: {
            for (std::size_t i = 0; i < r.stickers.size(); ++i) {
                // Each sticker is inset by 4 app pixels on all sides, so a cell of 72 at k = 1
                // leaves a picture of 64. Clicks still count over the full cell.
                const QRectF cellBox(double(i) * cell_ + 4 * k, box.top() + 4 * k, cell_ - 8 * k, cell_ - 8 * k);
                if (page_.art_) page_.art_->paint(p, r.stickers[i], cellBox, theme);
            }
            break;
        }
        }
    }
}

// --- The tab strip --------------------------------------------------------------------------------------------

StickerTabs::StickerTabs(StickerPage& page) : QWidget(&page), page_(page) {
    setObjectName(QStringLiteral("sticker-tabs"));
    setMouseTracking(true);
}

void StickerTabs::setTabs(std::vector<Tab> tabs) {
    tabs_ = std::move(tabs);
    update();
}

double StickerTabs::tabWidth() const {
    const auto& m = kStickersMetrics.tabs;
    return (Theme::of(this).desktop ? m.desktopTab : m.phoneTab) * interfaceScaleOf(this);
}

// The tab's place follows from its index alone: with an inset of 6 and tabs of 40, the third
// starts at 6 + 2 * 40 = 86. An unknown id gives an empty rectangle, which tabSquare() passes on.
QRectF StickerTabs::tabRect(const QString& id) const {
    const auto& m = kStickersMetrics.tabs;
    const double inset = (Theme::of(this).desktop ? m.desktopInset : m.phoneInset) * interfaceScaleOf(this);
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].id == id) return QRectF(inset + double(i) * tabWidth(), 0, tabWidth(), height());
    return {};
}

QRectF StickerTabs::tabSquare(const QString& id) const {
    const QRectF box = tabRect(id);
    if (box.isEmpty()) return {};
    const double side = kStickersMetrics.tabs.square * interfaceScaleOf(this);
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

void StickerTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.panelBackground);
    if (theme.desktop) p.fillRect(QRectF(0, 0, width(), 1), theme.colors.divider);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = theme.metrics.appScale();
    const double icon = (theme.desktop ? 20 : 22) * k;
    for (const auto& t : tabs_) {
        const QRectF box = tabRect(t.id);
        // The strip keeps no selection of its own but asks the page, so whoever changes selected_
        // must also have the strip repainted.
        const bool on = t.id == page_.selected();
        const QRectF square = tabSquare(t.id);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.panelTabPill);
            p.drawRoundedRect(square, 8 * k, 8 * k);
        }
        // The fixed sections have a glyph and packs have a sign; a tab with neither shows only the
        // pill when selected.
        if (t.glyph) {
            paintGlyph(p, square, Glyph(t.glyph), on ? theme.colors.panelIconActive : theme.colors.panelIcon, icon);
        } else if (t.sign && page_.art_) {
            const double side = (theme.desktop ? 24 : 28) * k;
            page_.art_->paint(p, *t.sign, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), theme);
        }
    }
}

void StickerTabs::mousePressEvent(QMouseEvent* event) {
    for (const auto& t : tabs_)
        if (tabRect(t.id).contains(event->position())) {
            // The tab's whole box reacts, not just the square drawn in it.
            page_.scrollTo(t.id);
            return;
        }
}

bool StickerTabs::event(QEvent* event) {
    // Only the phone layout shows the section's title here; on desktop the event goes on to
    // QWidget.
    if (event->type() == QEvent::ToolTip && !Theme::of(this).desktop) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& t : tabs_)
            if (tabRect(t.id).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), t.tip, this);
                return true;
            }
    }
    return QWidget::event(event);
}

} // namespace tolm
