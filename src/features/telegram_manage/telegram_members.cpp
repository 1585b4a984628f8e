/*
 * Shows a chat's members as painted rows, in a full screen with paging and search and in a section
 * for the chat's details. Answers from the bridge become a member vector, telegramMemberRow turns
 * its entries into tiles with the presence known so far, and setRows hands both lists over in the
 * same order. While its spinner is in view the scrolling list emits endReached, which makes the
 * screen ask for the next page; a generation counter discards answers to an abandoned list.
 * Presence news is gathered into one deferred redraw. A change made through a member's page or
 * menu loads the list afresh.
 */
#include "features/telegram_manage/telegram_members.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/profile_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/telegram_add_members.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar_cache.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/group_text.h"
#include "widgets/theme/telegram_manage_metrics.h"
#include "widgets/theme/theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Takes what follows the first colon, so "@bot:host:80" gives "host:80". An id without a colon
// gives an empty server.
QString ghostServerOf(const ServiceAccountIds& ids) {
    const QString bot = ids.officialBot;
    const qsizetype colon = bot.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : bot.mid(colon + 1);
}

// Falls back to the system time when no clock is set.
QDateTime nowOf(const std::shared_ptr<Clock>& clock) { return clock ? clock->now() : QDateTime::currentDateTime(); }

SettingsRow* sectionRow(const QString& key, Glyph glyph, const QString& title, QWidget* parent,
                        RowGlyph::Tint tint = nullptr) {
    auto* row = new SettingsRow(title, std::nullopt, parent);
    row->setObjectName(key);
    row->setLeading(new RowGlyph(glyph, tint, row));
    return row;
}

} // namespace

QString telegramGhostServer(ProviderContainer& container) {
    return ghostServerOf(container.read(serviceAccountsProvider));
}

// The callbacks hold the container by reference, and the section copies these uses into the
// screens it opens, so the container has to outlive those copies too.
TelegramMembersUses telegramMembersUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramMembersUses uses;
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.avatars = container.read(avatarCacheProvider);
    uses.clock = container.read(clockProvider);
    uses.ghostServer = telegramGhostServer(container);
    uses.openMember = [&container](QPointer<QWidget> from, QString chatId, TelegramMember member) {
        return openTelegramMember(std::move(from), container, std::move(chatId), std::move(member));
    };
    uses.memberMenu = [&container](QPointer<QWidget> row, QString chatId, TelegramChatInfo info,
                                   TelegramMember member) {
        return showTelegramMemberMenu(std::move(row), container, std::move(chatId), std::move(info),
                                      std::move(member));
    };
    uses.addTelegramMembers = [&container](QWidget* from, const QString& chatId, const TelegramChatInfo& info,
                                           std::function<void(bool)> done) {
        openTelegramAddMembers(from, container, chatId, info, std::move(done));
    };
    uses.openSection = paneOpenersOf(container).section;
    return uses;
}

// Turns a member into a tile. The status has three sources in this order: the caller's label, the
// Telegram status line for a member without a level, and the watched presence for a member with
// one.
contacts::PersonTileRow telegramMemberRow(const AppLocalizations& l10n, const TelegramMember& member,
                                          const QDateTime& now, const std::optional<UserPresence>& presence,
                                          const std::optional<QString>& label, const QString& ghostServer) {
    contacts::PersonTileRow row;
    // A member without an mxid still needs an id for the tile, so one is built from the peer: peer
    // "42" on server "host" gives "@telegram=_42:host".
    row.person.mxid = member.mxid.value_or(QStringLiteral("@telegram=_") + member.peer + QLatin1Char(':') + ghostServer);
    row.person.name = member.name;
    row.person.avatar = member.avatar;
    row.person.username = member.username;
    row.tag = telegramRankLabel(l10n, member);
    if (label) {
        row.status = {*label, false};
    } else if (!member.level) {
        const MemberStatusLine line = telegramMemberStatus(l10n, member, now);
        row.status = {line.line, line.online};
    } else {
        // A presence text without a line leaves the status empty.
        const PresenceLine line = presenceText(l10n, presence, now);
        row.status = {line.line.value_or(QString()), line.online};
    }
    // A row with a label does not count as online, whatever presence is known for the person.
    row.online = !label && row.status.accent;
    // A level is the same test that MemberPresence::watch uses, so the dot belongs to the members
    // whose presence is followed.
    row.dot = member.level.has_value();
    return row;
}

// ---- presence

MemberPresence::MemberPresence(GroupRef<ProfileOps> profile, std::function<void()> changed)
    : profile_(std::move(profile)), changed_(std::move(changed)) {}

// May be called again with the same or a longer list, as each redraw does: ids already in feeds_
// are skipped. Members without a level are left out because their status comes with the Telegram
// answer itself.
void MemberPresence::watch(const std::vector<TelegramMember>& members) {
    if (!profile_.offered(ChatGroup::profile)) return;
    for (const TelegramMember& member : members) {
        if (!member.level || !member.mxid || feeds_.count(*member.mxid)) continue;
        const QString id = *member.mxid;
        auto feed = profile_->watchPresence(id);
        // With no feed nothing is stored, so the next call tries this member again.
        if (!feed) continue;
        // The slot keeps the feed next to its subscription, and its presence in the map is what
        // stops a second one for the same id.
        auto& slot = feeds_[id];
        slot.first = feed;
        slot.second = feed->listen([this, id](const std::optional<UserPresence>& presence) {
            // The first news of an id counts as a change even if it is empty; after that a repeat
            // is dropped. News A, A, B stores A, ignores the second and stores B.
            auto [at, added] = known_.try_emplace(id, presence);
            if (!added && at->second == presence) return;
            at->second = presence;
            // One telling for a burst of news.
            if (told_ || !changed_) return;
            // The flag is not lowered here; the owners call settled() just before they redraw.
            // News that comes in between is still stored above, so that redraw picks it up.
            told_ = true;
            changed_();
        });
    }
}

// Empty both for a member without an mxid and for one with no news yet.
std::optional<UserPresence> MemberPresence::of(const TelegramMember& member) const {
    if (!member.mxid) return std::nullopt;
    const auto it = known_.find(*member.mxid);
    return it == known_.end() ? std::nullopt : it->second;
}

// ---- the rows

TelegramMemberRows::TelegramMemberRows(bool scrolling, QWidget* parent)
    : QAbstractScrollArea(parent), scrolling_(scrolling) {
    // Two modes share this class. The scrolling one fills the space it gets and draws its own
    // card; the other takes the exact height of its rows, sits in a section's card and leaves
    // scrolling to the page around it.
    setObjectName(scrolling ? QStringLiteral("tg-members-list") : QStringLiteral("tg-member-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!scrolling) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, scrolling ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // setSpinner finds the ring by this object name, so the two strings have to stay the same.
    auto* ring = new BusyRing(24, 2, std::nullopt, viewport());
    ring->setObjectName(QStringLiteral("tg-members-spinner"));
    ring->hide();
}

// members and rows run in parallel: painting reads rows by index, while taps and rectOf read
// members by the same index, so both must have equal length and order. The spinner is set again
// because its place depends on the row count.
void TelegramMemberRows::setRows(std::vector<TelegramMember> members, std::vector<contacts::PersonTileRow> rows,
                                 QString highlight) {
    members_ = std::move(members);
    rows_ = std::move(rows);
    highlight_ = std::move(highlight);
    if (!scrolling_) setFixedHeight(static_cast<int>(contentHeight()));
    updateScroll();
    setSpinner(spinner_);
    viewport()->update();
}

void TelegramMemberRows::setAvatars(std::shared_ptr<AvatarCache> cache, contacts::TilePictures::Fetch fetch) {
    pictures_.set(std::move(cache), std::move(fetch));
    viewport()->update();
}

// Stores the flag first, since contentHeight() counts the spinner's space and updateScroll()
// builds on it. The ring is a real widget among painted rows, so it is moved to their end by hand:
// for no rows, scale 1 and no scrolling its top is 8 + 16 = 24.
void TelegramMemberRows::setSpinner(bool on) {
    spinner_ = on;
    if (auto* ring = viewport()->findChild<BusyRing*>(QStringLiteral("tg-members-spinner"))) {
        const double k = scale();
        const double top = (8 + static_cast<double>(rows_.size()) * kTelegramManageMetrics.memberRows.rowHeight) * k - verticalScrollBar()->value();
        ring->move((viewport()->width() - ring->width()) / 2, static_cast<int>(top + 16 * k));
        ring->setVisible(on);
    }
    updateScroll();
    viewport()->update();
}

// The rows' measures are app pixels, at the interface scale.
double TelegramMemberRows::scale() const { return Theme::of(this).metrics.scale; }

// A scrolling list adds 8 above, 16 below and the spinner's space while that is on. Three rows of
// height h at scale 1.5 without a spinner give (8 + 3h + 16) * 1.5 = 36 + 4.5h. In the other mode
// just the rows count, as the surrounding card has its own spacing.
double TelegramMemberRows::contentHeight() const {
    const double k = scale();
    if (!scrolling_) return static_cast<double>(rows_.size()) * kTelegramManageMetrics.memberRows.rowHeight * k;
    return (8 + static_cast<double>(rows_.size()) * kTelegramManageMetrics.memberRows.rowHeight + (spinner_ ? kTelegramManageMetrics.memberRows.spinnerHeight : 0) + 16) * k;
}

QSize TelegramMemberRows::sizeHint() const { return {360, static_cast<int>(scrolling_ ? 400 : contentHeight())}; }

// Gives the row in viewport coordinates, with the scroll position taken off. Painting, hit testing
// and rectOf share it, and its 12 and 8 must match the card drawn in paintEvent. At scale 1 in a
// viewport 360 wide, row 0 of an unscrolled list starts at (12, 8) and is 336 wide. The index is
// not checked.
QRectF TelegramMemberRows::rowRect(std::size_t row) const {
    const double k = scale();
    const double inset = scrolling_ ? 12 * k : 0;
    const double top = scrolling_ ? 8 * k : 0;
    return QRectF(inset, top + static_cast<double>(row) * kTelegramManageMetrics.memberRows.rowHeight * k - verticalScrollBar()->value(),
                  std::max(0.0, viewport()->width() - 2 * inset), kTelegramManageMetrics.memberRows.rowHeight * k);
}

void TelegramMemberRows::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A style change comes with a new interface scale: the rows' height with it.
    if (event->type() == QEvent::StyleChange) {
        // The height comes before the scroll range, which is computed from the viewport's size.
        if (!scrolling_) setFixedHeight(static_cast<int>(contentHeight()));
        updateScroll();
        viewport()->update();
    }
}

// Rows are painted and have no widgets of their own, so this finds their places by element key:
// "tg-member-" plus the peer for the row, "tg-role-" plus the peer for its tag. An unknown key, or
// a member without a tag, gives nothing.
std::optional<QRectF> TelegramMemberRows::rectOf(const QString& key) const {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (key == QStringLiteral("tg-member-") + members_[i].peer) return rowRect(i);
        if (key == QStringLiteral("tg-role-") + members_[i].peer) {
            if (!rows_[i].tag) return std::nullopt;
            const Theme& theme = Theme::of(this);
            const QRectF row = rowRect(i);
            const QFontMetricsF name(theme.text.rowTitle.font());
            const double w = QFontMetricsF(theme.text.rowSubtitle.font()).horizontalAdvance(*rows_[i].tag);
            const double k = theme.metrics.scale;
            // Repeats the tile's horizontal layout by hand and has to follow it: 15 + 46 + 11 + 8
            // = 80 before the name. At scale 1, with the row at 12 and a name 100 wide, the tag
            // starts at 192.
            const double left = row.left() + (15 + 46 + 11 + 8) * k + name.horizontalAdvance(rows_[i].person.name);
            return QRectF(left, row.top() + 14 * k, w, theme.text.rowTitle.lineHeight());
        }
    }
    return std::nullopt;
}

void TelegramMemberRows::updateScroll() {
    // Rounded up so the last fraction of a pixel can be reached: content of 1000.2 in a viewport
    // of 600 gives a range of 401. When the content shrinks, setRange also pulls the current
    // position back inside.
    const int range = scrolling_ ? std::max(0, static_cast<int>(std::ceil(contentHeight())) - viewport()->height()) : 0;
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(kTelegramManageMetrics.memberRows.rowHeight * scale()));
}

void TelegramMemberRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScroll();
    // Centres the ring again in the new width.
    setSpinner(spinner_);
}

void TelegramMemberRows::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double scroll = verticalScrollBar()->value();
    const double k = theme.metrics.scale;
    const double rowHeight = kTelegramManageMetrics.memberRows.rowHeight * k;
    // One rounded card lies behind the whole list and moves with it; in the other mode the
    // section's card is the background.
    if (scrolling_ && !rows_.empty()) {
        const QRectF card(12 * k, 8 * k - scroll, std::max(0.0, viewport()->width() - 24.0 * k),
                          static_cast<double>(rows_.size()) * rowHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        p.drawRoundedRect(card, 16 * k, 16 * k);
    }
    const double top = scrolling_ ? 8 * k : 0;
    const QRect area = event->rect();
    // Limits the work to rows touching the area to repaint. With rows 60 high, top 8, scroll 120
    // and an area from 0 to 599, first is 112 / 60 = 1 and last is 711 / 60 + 1 = 12, so rows 1 to
    // 11 are painted. The clamp to zero matters because a negative double must not be cast to an
    // unsigned type.
    const auto first = static_cast<std::size_t>(std::max(0.0, (area.top() + scroll - top) / rowHeight));
    const auto last = std::min(
        rows_.size(), static_cast<std::size_t>(std::max(0.0, (area.bottom() + scroll - top) / rowHeight)) + 1);
    for (std::size_t i = first; i < last; ++i) {
        // Pictures are looked up when a row is first painted, so rows out of view cost nothing. A
        // picture that is still missing is asked for again at the next paint.
        if (rows_[i].picture.isNull()) rows_[i].picture = pictures_.of(viewport(), rows_[i].person);
        contacts::paintPersonTile(p, rowRect(i), theme, rows_[i], highlight_);
    }
    // The spinner row is "built" once it is in view: the next page is wanted then.
    if (spinner_) {
        const double spinnerTop = top + static_cast<double>(rows_.size()) * rowHeight - scroll;
        if (spinnerTop < viewport()->height())
            QTimer::singleShot(0, this, [this] {
                if (spinner_) Q_EMIT endReached();
            });
    }
}

// Finds the row under the pointer by the same rectangles that are painted; a click in the margins
// hits none.
void TelegramMemberRows::mouseReleaseEvent(QMouseEvent* event) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (!rowRect(i).contains(event->position())) continue;
        if (event->button() == Qt::LeftButton) Q_EMIT tapped(members_[i]);
        else if (event->button() == Qt::RightButton) Q_EMIT menuAsked(members_[i], event->globalPosition().toPoint());
        // Leaves at once after the signal, since a receiver may already have replaced members_,
        // which the loop would go on reading.
        return;
    }
}

// ---- the screen

TelegramMembersScreen::TelegramMembersScreen(TelegramMembersUses uses, QString chatId,
                                             TelegramMembersOptions options, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), options_(std::move(options)) {
    setObjectName(QStringLiteral("tg-members-screen"));
    // The redraw waits for the event loop, so a burst of presence news leads to one. settled()
    // comes before refresh(), so news during the redraw can ask for another.
    presence_ = std::make_unique<MemberPresence>(uses_.profile, [this] {
        QTimer::singleShot(0, this, [this] {
            presence_->settled();
            refresh();
        });
    });
    const Theme& theme = Theme::of(this);
    QString title;
    // The caller's title wins, then the administrators' filter, then the channel wording.
    if (options_.title) title = *options_.title;
    else if (options_.filter == TelegramMemberFilter::admins) title = AppLocalizations::of(this).text("tgmAdministrators");
    else if (options_.channel) title = AppLocalizations::of(this).text("tgmSubscribers");
    else title = AppLocalizations::of(this).text("tgmMembers");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(title, this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &TelegramMembersScreen::backRequested);
    outer->addWidget(scaffold_);
    auto* body = new QWidget(scaffold_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    field_ = new SearchPill(AppLocalizations::of(this).text("tgmSearchMembers"), nullptr, body);
    field_->setObjectName(QStringLiteral("tg-members-field"));
    field_->setFill(theme.colors.searchPillFill);
    field_->setOnChanged([this](const QString& text) { search(text); });
    // Unless the screen was opened to search, the field takes focus by click alone and not by
    // tabbing.
    if (!options_.search) field_->field()->setFocusPolicy(Qt::ClickFocus);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(12, 8, 12, 12);
    fieldRow->addWidget(field_);
    column->addLayout(fieldRow);
    if (options_.header)
        if (QWidget* header = options_.header(this)) column->addWidget(header);
    if (options_.note) column->addWidget(new SectionNote(*options_.note, body));
    none_ = new QLabel(AppLocalizations::of(this).text("tgmNoResults"), body);
    none_->setObjectName(QStringLiteral("tg-members-none"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setFont(theme.text.body.font());
    QPalette palette = none_->palette();
    palette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    none_->setPalette(palette);
    none_->hide();
    // The label and the list share the same stretch, and refresh() shows one of them at a time.
    column->addWidget(none_, 1);
    list_ = new TelegramMemberRows(true, body);
    if (auto cache = uses_.avatars) list_->setAvatars(cache, contacts::serviceAvatarFetch(uses_.media, cache, tasks_));
    column->addWidget(list_, 1);
    connect(list_, &TelegramMemberRows::endReached, this, [this] { next(); });
    connect(list_, &TelegramMemberRows::tapped, this, [this](const TelegramMember& member) { tap(member); });
    connect(list_, &TelegramMemberRows::menuAsked, this, [this](const TelegramMember& member, QPoint) { menu(member); });
    scaffold_->setBody(body);
    // With no total known yet this shows the spinner, not the "no results" text.
    refresh();
    // The first page once the screen stands where it is shown, so a refusal's
    // snack reaches its window.
    QTimer::singleShot(0, this, [this] { next(); });
}

// Drops a pending search timer before the members it would use go away.
TelegramMembersScreen::~TelegramMembersScreen() { debounce_.reset(); }

void TelegramMembersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is set on the first show alone, so coming back from a member's page does not pull it
    // into the field again.
    if (options_.search && !focused_) {
        focused_ = true;
        field_->field()->setFocus();
    }
}

// An unknown total counts as more to come, which is how a fresh list gets its spinner. With a
// total of 120, 50 listed members mean more and 120 do not; after a failure nothing more is
// expected.
bool TelegramMembersScreen::moreExpected() const {
    return !failed_ && (!total_ || static_cast<std::int64_t>(members_.size()) < *total_);
}

// An empty list that is still waiting for its first answer does not count as no results.
bool TelegramMembersScreen::noResults() const { return members_.empty() && !moreExpected(); }

// Redraws from members_, the one source of the list, and builds the rows in its order as setRows
// requires.
void TelegramMembersScreen::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QDateTime now = nowOf(uses_.clock);
    std::vector<contacts::PersonTileRow> rows;
    rows.reserve(members_.size());
    for (const TelegramMember& member : members_) {
        std::optional<QString> label;
        if (options_.label) label = options_.label(member);
        rows.push_back(telegramMemberRow(l10n, member, now, presence_->of(member), label, uses_.ghostServer));
    }
    presence_->watch(members_);
    const bool none = noResults();
    none_->setVisible(none);
    list_->setVisible(!none);
    list_->setRows(members_, std::move(rows), query_);
    // Comes after setRows so the ring lands below the new rows. If it is still in view, the
    // repaint emits endReached, and pages keep coming until the viewport is full or the total is
    // reached.
    list_->setSpinner(moreExpected());
}

// Safe to call repeatedly, as painting does: a running request, an earlier failure or a complete
// list makes it return. loading_ goes up before the spawn, so nothing that happens inside it can
// start a second request.
void TelegramMembersScreen::next() {
    if (loading_ || failed_) return;
    if (total_ && static_cast<std::int64_t>(members_.size()) >= *total_) return;
    loading_ = true;
    tasks_.spawn(paging(generation_));
}

// Fetches one page behind what is listed: 100 members give offset 100. The generation is the one
// current at the start; if resetList() has raised it since, the answer belongs to an abandoned
// list and must not touch even loading_, which by then serves the newer request.
QCoro::Task<void> TelegramMembersScreen::paging(int generation) {
    const std::optional<QString> query = query_.isEmpty() ? std::nullopt : std::optional<QString>(query_);
    const int offset = static_cast<int>(members_.size());
    try {
        auto asking = tasks_.run(
            uses_.telegramGroups->telegramChatMembers(chatId_, kPage, options_.filter, offset, query, std::nullopt));
        std::optional<TelegramMembers> answer = co_await std::move(asking);
        if (generation != generation_) co_return;
        // Duplicates of one peer, in the list or in the same answer, are dropped.
        std::set<QString> listed;
        for (const TelegramMember& member : members_) listed.insert(member.peer);
        std::size_t appended = 0;
        if (answer)
            for (TelegramMember& member : answer->members)
                if (!member.peer.isEmpty() && listed.insert(member.peer).second) {
                    members_.push_back(std::move(member));
                    ++appended;
                }
        // An answer that adds nobody ends the list whatever total it names. With 180 listed, a
        // claimed total of 200 and just duplicates in the answer, total_ becomes 180; otherwise
        // the spinner would ask for offset 180 again and again. An absent answer ends it the same
        // way.
        if (appended > 0) total_ = answer->total;
        else total_ = static_cast<std::int64_t>(members_.size());
    } catch (const ChatException& e) {
        if (generation != generation_) co_return;
        // Rows already listed stay. The flag takes the spinner away and blocks next() until
        // resetList() lowers it, so a failing bridge is not asked on every paint.
        failed_ = true;
        loading_ = false;
        refresh();
        showChatError(this, e.error(), e.retryAfter());
        co_return;
    }
    loading_ = false;
    refresh();
}

// Raising the generation disowns a request still under way, which is why loading_ can be lowered
// here and the next one started at once.
void TelegramMembersScreen::resetList() {
    ++generation_;
    loading_ = false;
    failed_ = false;
    total_.reset();
    members_.clear();
}

// Keeps query_, so a reload during a search repeats that search from its first page.
void TelegramMembersScreen::reload() {
    resetList();
    refresh();
    next();
}

// Each change of the text replaces the waiting timer, so the request starts after kPause without
// typing.
void TelegramMembersScreen::search(const QString& text) {
    debounce_.reset();
    debounce_ = uses_.clock->startTimer(kPause, [this, text] {
        debounce_.reset();
        const QString trimmed = text.trimmed();
        // Compared after trimming: a space typed after "ann" does not load the list again.
        if (trimmed == query_) return;
        query_ = trimmed;
        resetList();
        refresh();
        next();
    });
}

// In pick mode a tap just reports the member. Otherwise the caller's own tap goes before the
// person's page, and a true result from either reloads the list and tells the outside.
void TelegramMembersScreen::tap(const TelegramMember& member) {
    if (options_.pick) {
        Q_EMIT picked(member);
        return;
    }
    if (!options_.onTap && !uses_.openMember) return;
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine while captures would die with the temporary lambda at the first
    // suspension. The member is a copy for a similar reason: a reload clears members_.
    tasks_.spawn([](TelegramMembersScreen* self, TelegramMember m) -> QCoro::Task<void> {
        // The person's page unless the caller gives its own tap.
        auto tapping = self->options_.onTap
                           ? self->tasks_.run(self->options_.onTap(self, std::move(m)))
                           : self->tasks_.run(self->uses_.openMember(QPointer<QWidget>(self), self->chatId_,
                                                                     std::move(m)));
        const bool changed = co_await std::move(tapping);
        if (changed) {
            self->reload();
            Q_EMIT self->changed();
        }
    }(this, member));
}

void TelegramMembersScreen::menu(const TelegramMember& member) {
    // The menu needs the chat's info to work with, and a screen used for picking offers none.
    if (!options_.info || options_.pick || !uses_.memberMenu) return;
    tasks_.spawn([](TelegramMembersScreen* self, TelegramMember m) -> QCoro::Task<void> {
        auto asking = self->tasks_.run(
            self->uses_.memberMenu(QPointer<QWidget>(self->list_), self->chatId_, *self->options_.info, std::move(m)));
        if (co_await std::move(asking)) {
            self->reload();
            Q_EMIT self->changed();
        }
    }(this, member));
}

// Asks for the page that holds this member and discards the answer; the list on show does not
// change.
QCoro::Task<void> TelegramMembersScreen::relist(TelegramMember member) {
    int offset = 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].peer == member.peer) {
            // Integer division rounds down to the page's start: with a kPage of 50, index 130
            // would give 130 / 50 * 50 = 100. A member not in the list leaves the offset at 0.
            offset = static_cast<int>(i) / kPage * kPage;
            break;
        }
    const std::optional<QString> query = query_.isEmpty() ? std::nullopt : std::optional<QString>(query_);
    try {
        auto asking = tasks_.run(
            uses_.telegramGroups->telegramChatMembers(chatId_, kPage, options_.filter, offset, query, std::nullopt));
        co_await std::move(asking);
    } catch (const ChatException&) {
        co_return;  // only a nudge to the bridge
    }
}

// ---- the section

TelegramMembersSection::TelegramMembersSection(TelegramMembersUses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("tg-members-") + chatId_);
    presence_ = std::make_unique<MemberPresence>(uses_.profile, [this] {
        QTimer::singleShot(0, this, [this] {
            presence_->settled();
            rebuild();
        });
    });
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    load();
}

TelegramMembersSection::~TelegramMembersSection() = default;

// False as well while no info is known, so until then the wording is that of a group.
bool TelegramMembersSection::channel() const { return info_ && info_->kind == TelegramChatKind::channel; }

// Takes over the widget shown until a first page has arrived. A replaced one is deleted, a null
// pointer just removes it, and passing the current one again keeps it.
void TelegramMembersSection::setFallback(QWidget* fallback) {
    if (fallback_ && fallback_ != fallback) {
        // Cleared so that rebuild() does not take the old fallback for a block of its own.
        if (shown_ == fallback_.data()) shown_ = nullptr;
        fallback_->hide();
        fallback_->setParent(nullptr);
        fallback_->deleteLater();
    }
    fallback_ = fallback;
    if (fallback_) fallback_->setParent(this);
    rebuild();
}

void TelegramMembersSection::setInfo(const std::optional<TelegramChatInfo>& info) {
    // Equal info returns early, which saves tearing down and rebuilding the block.
    if (info_ == info) return;
    info_ = info;
    // The administrators are asked for once in the section's life, as soon as the chat is known
    // not to be a channel.
    if (info_ && !channel() && !adminsAsked_) {
        adminsAsked_ = true;
        tasks_.spawn(loadingAdmins());
    }
    if (channel()) admins_.clear();
    rebuild();
}

void TelegramMembersSection::detailsChanged() {
    if (info_ && info_->own) load();
}

void TelegramMembersSection::load() { tasks_.spawn(loading()); }

// Success replaces the page, and an absent answer empties it, which brings back the fallback if
// there is one. Of the errors just the one for hidden members changes the display.
QCoro::Task<void> TelegramMembersSection::loading() {
    try {
        auto asking = tasks_.run(uses_.telegramGroups->telegramChatMembers(
            chatId_, kFirstPage, TelegramMemberFilter::all, 0, std::nullopt, std::nullopt));
        std::optional<TelegramMembers> page = co_await std::move(asking);
        page_ = std::move(page);
    } catch (const ChatException& e) {
        if (e.error() != ChatError::telegramMembersHidden) co_return;  // the section keeps what it shows
        hidden_ = true;
    }
    rebuild();
}

QCoro::Task<void> TelegramMembersSection::loadingAdmins() {
    try {
        auto asking = tasks_.run(uses_.telegramGroups->telegramChatMembers(
            chatId_, TelegramMembersScreen::kPage, TelegramMemberFilter::admins, 0, std::nullopt, std::nullopt));
        std::optional<TelegramMembers> answer = co_await std::move(asking);
        admins_ = answer ? std::move(answer->members) : std::vector<TelegramMember>{};
    } catch (const ChatException&) {
        co_return;  // no administrators row
    }
    // The kind is checked again because setInfo() may have turned the chat into a channel during
    // the wait; channels show no administrators here.
    if (!channel()) rebuild();
    else admins_.clear();
}

// Picks one of three contents. A refusal for hidden members, or info that says they are hidden
// while no page has arrived, gives the hidden block; a loaded page gives the full block, even if
// the info says hidden; otherwise the fallback stands in.
void TelegramMembersSection::rebuild() {
    if (shown_ && shown_ != fallback_.data()) {
        // Out of the tree at once: nothing finds the old block until it goes.
        shown_->hide();
        shown_->setParent(nullptr);
        shown_->deleteLater();
    }
    shown_ = nullptr;
    // The fallback is merely taken out of the layout and hidden, not deleted like the built
    // blocks, as a later rebuild may need it again.
    if (fallback_) {
        column_->removeWidget(fallback_);
        fallback_->hide();
    }
    const bool listHidden = info_ && info_->membersHidden;
    if (!hidden_ && (!listHidden || page_)) {
        if (!page_) {
            if (fallback_) {
                column_->addWidget(fallback_);
                fallback_->show();
                shown_ = fallback_;
            }
        } else {
            shown_ = fullBlock();
            column_->addWidget(shown_);
        }
    } else {
        shown_ = hiddenBlock();
        column_->addWidget(shown_);
    }
    updateGeometry();
}

// Needs page_ to be set, which rebuild() checks before calling.
QWidget* TelegramMembersSection::fullBlock() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("tg-members"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool isChannel = channel();
    if (!admins_.empty()) {
        column->addWidget(new SectionGap(box));
        auto* card = new SectionCard(std::nullopt, box);
        auto* row = card->add(sectionRow(QStringLiteral("tg-admins-row"), Glyph::settings,
                                         AppLocalizations::of(this).text("tgmAdministrators"), card));
        // Counts the administrators that were fetched, which is at most one page of the request.
        row->setValue(telegramSpacedNumber(static_cast<std::int64_t>(admins_.size())));
        row->setOnTap([this] { open(TelegramMemberFilter::admins); });
        column->addWidget(card);
    }
    const QString header = isChannel ? AppLocalizations::of(this).text("tgmSubscribers") : AppLocalizations::of(this).text("tgmMembers");
    column->addWidget(new SectionHeader(header, box));
    auto* card = new SectionCard(72.0, box);
    auto* search = card->add(sectionRow(QStringLiteral("tg-members-search"), Glyph::search,
                                        AppLocalizations::of(this).text("tgmSearchMembers"), card));
    search->setOnTap([this] { open(TelegramMemberFilter::all, true); });
    // Adding is offered where the user may invite: own groups through the
    // add-member screen, Telegram chats through their own.
    if (info_ && info_->manage && info_->can.invite) {
        auto* add = card->add(sectionRow(QStringLiteral("tg-add-members"), Glyph::person_add,
                                         isChannel ? AppLocalizations::of(this).text("tgmAddSubscribers")
                                                   : AppLocalizations::of(this).text("tgmAddMembers"),
                                         card, [](const Theme& theme) { return theme.colors.accent; }));
        add->setTitleColor(Theme::of(this).colors.accent);
        // The local row named add hides the method, hence the explicit this.
        add->setOnTap([this] { this->add(); });
    }
    auto* rows = card->add(new TelegramMemberRows(false, card));
    watchRows(rows);
    if (auto cache = uses_.avatars) rows->setAvatars(cache, contacts::serviceAvatarFetch(uses_.media, cache, tasks_));
    std::vector<contacts::PersonTileRow> painted;
    const QDateTime now = nowOf(uses_.clock);
    // Watching comes before the rows are built, so a feed that reports at once is already in this
    // build.
    presence_->watch(page_->members);
    for (const TelegramMember& member : page_->members)
        painted.push_back(telegramMemberRow(l10n, member, now, presence_->of(member), std::nullopt, uses_.ghostServer));
    rows->setRows(page_->members, std::move(painted), QString());
    // The chat's own member count goes before the page's total. With 10 members on the page and a
    // count of 250 the row for the whole list appears with 250; with a count of 10 it is left out.
    const std::int64_t count = info_ && info_->memberCount ? *info_->memberCount : page_->total;
    if (static_cast<std::int64_t>(page_->members.size()) < count) {
        auto* all = card->add(sectionRow(QStringLiteral("tg-members-all"), Glyph::group, header, card));
        all->setValue(telegramSpacedNumber(count));
        all->setOnTap([this] { open(); });
    }
    column->addWidget(card);
    return box;
}

// Shows just the administrators, or an empty box when none are loaded, so rebuild() has a widget
// to place either way.
QWidget* TelegramMembersSection::hiddenBlock() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("tg-members-hidden"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (admins_.empty()) return box;
    const AppLocalizations l10n = AppLocalizations::of(this);
    column->addWidget(new SectionHeader(AppLocalizations::of(this).text("tgmAdministrators"), box));
    auto* card = new SectionCard(72.0, box);
    auto* rows = card->add(new TelegramMemberRows(false, card));
    // A disabled widget gets no mouse events, and watchRows() is not called here either, so these
    // rows cannot be opened.
    rows->setEnabled(false);
    if (auto cache = uses_.avatars) rows->setAvatars(cache, contacts::serviceAvatarFetch(uses_.media, cache, tasks_));
    std::vector<contacts::PersonTileRow> painted;
    const QDateTime now = nowOf(uses_.clock);
    for (const TelegramMember& member : admins_)
        painted.push_back(telegramMemberRow(l10n, member, now, std::nullopt, std::nullopt, uses_.ghostServer));
    rows->setRows(admins_, std::move(painted), QString());
    column->addWidget(card);
    return box;
}

// The screen gets copies of the uses and of the info as they are now; later setInfo() calls do not
// reach it.
TelegramMembersScreen* TelegramMembersSection::open(TelegramMemberFilter filter, bool search) {
    TelegramMembersOptions options;
    options.filter = filter;
    options.channel = channel();
    options.search = search;
    options.info = info_;
    auto* screen = new TelegramMembersScreen(uses_, chatId_, std::move(options));
    QPointer<TelegramMembersSection> self(this);
    connect(screen, &TelegramMembersScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    // Reloads however the screen was closed, since members may have been changed on it.
    connect(screen, &QObject::destroyed, this, [self] {
        if (self) self->load();
    });
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(screen, QStringLiteral("tg-members"), chatId_);
    } else {
        // Outside a page stack the screen becomes a window of its own, owned by the section's
        // window.
        screen->setParent(window(), Qt::Window);
        screen->show();
    }
    return screen;
}

// Wires the rows of the full block to the member's page and menu; both reload the section when
// they report a change. As on the screen, the coroutines take their data as parameters.
void TelegramMembersSection::watchRows(TelegramMemberRows* rows) {
    connect(rows, &TelegramMemberRows::tapped, this, [this](const TelegramMember& member) {
        if (!uses_.openMember) return;
        tasks_.spawn([](TelegramMembersSection* self, TelegramMember m) -> QCoro::Task<void> {
            auto opening =
                self->tasks_.run(self->uses_.openMember(QPointer<QWidget>(self), self->chatId_, std::move(m)));
            if (co_await std::move(opening)) self->load();
        }(this, member));
    });
    connect(rows, &TelegramMemberRows::menuAsked, this, [this, rows](const TelegramMember& member, QPoint) {
        if (!info_ || !uses_.memberMenu) return;
        tasks_.spawn([](TelegramMembersSection* self, QPointer<QWidget> at, TelegramMember m) -> QCoro::Task<void> {
            auto asking = self->tasks_.run(self->uses_.memberMenu(at, self->chatId_, *self->info_, std::move(m)));
            // A QPointer, because a rebuild can delete these rows while the menu is still open.
            if (co_await std::move(asking)) self->load();
        }(this, QPointer<QWidget>(rows), member));
    });
}

// Sends a chat known not to be an own group to the Telegram add screen, and otherwise opens the
// app's own add-member section.
void TelegramMembersSection::add() {
    if (info_ && !info_->own) {
        QPointer<TelegramMembersSection> self(this);
        if (uses_.addTelegramMembers)
            uses_.addTelegramMembers(this, chatId_, *info_, [self](bool added) {
                if (added && self) self->load();
            });
        return;
    }
    // Passes on who is already listed, by mxid or else by peer. It covers the loaded first page
    // and is empty while there is none.
    std::set<QString> ids;
    if (page_)
        for (const TelegramMember& member : page_->members) ids.insert(member.mxid.value_or(member.peer));
    if (uses_.openSection) uses_.openSection(this, addMemberSection(chatId_, ids));
    // The add screen's end shows in the details, which reload an own group.
}

} // namespace tolm
