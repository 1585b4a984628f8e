/*
 * Lists the user's contacts and searches for other people, showing both as painted tiles. Direct
 * chats, the directory and the own profile each arrive in their own time; each arrival rebuilds
 * the merged contacts and then the rows. Typed text waits for a pause before it is searched, and
 * an answer is kept only while its query is still the current one. Every change of state ends in
 * refreshRows, which chooses between contacts, results, spinner and error and hands finished rows
 * to the tiles. Pictures are loaded from painting, so only rows that come into view ask for one,
 * while presence is watched for the first rows of a list.
 */
#include "features/contacts/people_search.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "data/find_people.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/texts/chat_text.h"
#include "widgets/badges.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/search_pill.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm::contacts {

namespace {

// Takes what follows the first colon, so a port stays: "@ann:host:8448" gives "host:8448". An id
// without a colon gives an empty string, which isGhost reads as no server known.
QString serverOfId(const QString& id) {
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : id.mid(colon + 1);
}

// Draws text on one line cut with an ellipsis, the query's match in accent.
void drawHighlighted(QPainter& p, const QRectF& box, const QString& text, const QString& query, const QFont& font,
                     const QColor& color, const QColor& accent) {
    // The text is cut before the match is looked for, so a match hidden by the ellipsis gets no
    // accent and the offsets fit what is drawn.
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    p.setFont(font);
    const auto span = highlightSpan(shown, query);
    if (!span) {
        p.setPen(color);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
        return;
    }
    double x = box.left();
    const QString pieces[3] = {shown.left(span->first), shown.mid(span->first, span->second),
                               shown.mid(span->first + span->second)};
    // The pieces before, in and after the match are drawn side by side, x moving on by each one's
    // width. With "Anna Bell" and "be" they are "Anna ", "Be" and "ll".
    for (int i = 0; i < 3; ++i) {
        if (pieces[i].isEmpty()) continue;
        p.setPen(i == 1 ? accent : color);
        const double w = metrics.horizontalAdvance(pieces[i]);
        p.drawText(QRectF(x, box.top(), std::max(0.0, box.right() - x), box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, pieces[i]);
        x += w;
    }
}

} // namespace

// Gives the start and length of the first match regardless of case: "Anna Bell" with "BE" gives
// (5, 2). An empty query or no match gives none.
std::optional<std::pair<qsizetype, qsizetype>> highlightSpan(const QString& text, const QString& query) {
    if (query.isEmpty()) return std::nullopt;
    const QString lowText = text.toLower();
    const QString lowQuery = query.toLower();
    // Lower-casing can change the length of some text, such as a dotted capital I. Offsets found
    // in the lowered text would then miss in the original, so nothing is highlighted.
    if (lowText.size() != text.size()) return std::nullopt;
    const qsizetype at = lowText.indexOf(lowQuery);
    if (at < 0) return std::nullopt;
    return std::make_pair(at, lowQuery.size());
}

// The first rule that applies wins: a given subtitle, the two service accounts, a ghost, a
// matching numeric id, the handle while searching, presence, and last the handle or an empty text.
// The order matters, since a later rule would often fit as well.
PersonStatus personStatus(const AppLocalizations& l10n, const ServiceAccountIds& accounts, const Person& person,
                          const StatusFacts& facts) {
    if (facts.subtitle) return {*facts.subtitle, facts.subtitleAccent};
    if (person.mxid == accounts.officialBot)
        return {l10n.text("contactsServiceNotifications"), false};
    if (person.mxid == accounts.agent) return {l10n.text("contactsAiAgent"), false};
    if (facts.ghost) return {l10n.text("contactsLastSeenRecently"), false};
    const QString query = facts.query.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    std::optional<QString> handle;
    if (facts.identity) handle = facts.identity->handle();
    if (!handle && person.username) handle = QLatin1Char('@') + *person.username;
    // A query of digits shows the id it was found by: "42" with id 1421 gives "ID 1421". If the id
    // does not contain the digits, the rules below decide.
    if (facts.identity && digits.match(query).hasMatch()) {
        const QString number = QString::number(facts.identity->id);
        if (number.contains(query)) return {QStringLiteral("ID ") + number, false};
    }
    // While searching, the handle goes before presence; presence is still shown for a person
    // without a handle.
    if (!query.isEmpty() && handle) return {*handle, false};
    if (facts.presence) {
        const PresenceLine line = presenceText(l10n, facts.presence, facts.now);
        if (line.line) return {*line.line, line.online};
    }
    return {handle.value_or(QString()), false};
}

// Merges the partners of direct chats with the directory, leaving out the user, ghosts and empty
// ids. Chats are taken first, so for a person in both the chat's title and avatar are kept and the
// directory's entry, with its username, is dropped.
std::vector<Person> ownContacts(const ChatRows& chats, const std::vector<Person>& directory, const QString& ownId,
                                const std::function<bool(const QString&)>& isGhost) {
    std::vector<Person> people;
    std::set<QString> seen;
    const auto take = [&](const Person& person) {
        if (person.mxid.isEmpty() || person.mxid == ownId || (isGhost && isGhost(person.mxid))) return;
        if (!seen.insert(person.mxid).second) return;
        people.push_back(person);
    };
    for (const ChatSummaryPtr& chat : chats) {
        if (!chat || !chat->isDirect || chat->network != ChatNetwork::vantor || !chat->partnerId) continue;
        take(Person{*chat->partnerId, chat->title, chat->avatarUrl, std::nullopt});
    }
    for (const Person& person : directory) take(person);
    // Names that differ only in case count as equal, and the stable sort keeps those in the order
    // taken, chats before directory. The comparison goes by character codes and not by the user's
    // language.
    std::stable_sort(people.begin(), people.end(), [](const Person& a, const Person& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return people;
}

// Paints one tile from left to right: avatar with its marks, then name, rosette and tag on one
// line and the status below. Widths for tag and rosette are taken off the name first, so a long
// name is cut and does not push them out. At scale 1 in a box 300 wide the text runs from 72 to
// 288; a rosette leaves 196 for the name.
void paintPersonTile(QPainter& p, const QRectF& box, const Theme& theme, const PersonTileRow& row,
                     const QString& query) {
    // The tile's measures are app pixels, k window pixels each.
    const double k = theme.metrics.scale;
    const QRectF avatar(box.left() + 15 * k, box.top() + (box.height() - 46 * k) / 2, 46 * k, 46 * k);
    paintAvatar(p, avatar, theme, row.person.mxid, row.person.name, row.picture);
    if (row.dot && row.online) {
        const QRectF dot(avatar.right() - 13 * k, avatar.bottom() - 13 * k, 13 * k, 13 * k);
        p.setPen(QPen(theme.colors.card, 2 * k));
        p.setBrush(theme.colors.onlineDot);
        p.drawEllipse(dot);
    }
    if (row.picked) {
        // Drawn after the online dot and larger than it, so on a picked row the check covers the
        // dot.
        const QRectF mark(avatar.right() - 23 * k, avatar.bottom() - 23 * k, 24 * k, 24 * k);
        p.setPen(QPen(theme.colors.card, 2 * k));
        p.setBrush(theme.colors.accent);
        p.drawEllipse(mark.adjusted(k, k, -k, -k));
        paintGlyph(p, mark, Glyph::check, theme.colors.onAccent, 16 * k);
    }
    const double left = avatar.right() + 11 * k;
    const double right = box.right() - 12 * k;
    const TextStyle& title = theme.text.rowTitle;
    const TextStyle& sub = theme.text.rowSubtitle;
    // Without a status line the name alone stands in the middle.
    const bool statusLine = !row.status.text.isEmpty();
    const double block = title.lineHeight() + (statusLine ? 2 * k + sub.lineHeight() : 0);
    const double top = box.top() + (box.height() - block) / 2;
    double nameWidth = std::max(0.0, right - left);
    double tagWidth = 0;
    if (row.tag) {
        tagWidth = QFontMetricsF(sub.font()).horizontalAdvance(*row.tag) + 8 * k;
        nameWidth = std::max(0.0, nameWidth - tagWidth);
    }
    if (row.verified) nameWidth = std::max(0.0, nameWidth - 20 * k);
    const QFontMetricsF nameMetrics(title.font());
    const QRectF nameBox(left, top, nameWidth, title.lineHeight());
    drawHighlighted(p, nameBox, row.person.name, query, title.font(), title.colorOr(theme.colors.text),
                    theme.colors.accent);
    // The end of the name as drawn, cut or not, so the rosette and the tag follow a short name
    // closely and do not stand at the far edge.
    double after = left + std::min(nameWidth, nameMetrics.horizontalAdvance(
                                                  nameMetrics.elidedText(row.person.name, Qt::ElideRight, nameWidth)));
    if (row.verified) {
        paintVerifiedRosette(p, QRectF(after + 4 * k, top + (title.lineHeight() - 16 * k) / 2, 16 * k, 16 * k),
                             theme.colors.accent, theme.colors.onAccent);
        after += 20 * k;
    }
    if (row.tag) {
        p.setFont(sub.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(after + 8 * k, top, tagWidth, title.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, *row.tag);
    }
    const QRectF statusBox(left, top + title.lineHeight() + 2 * k, std::max(0.0, right - left), sub.lineHeight());
    drawHighlighted(p, statusBox, row.status.text, query, sub.font(),
                    row.status.accent ? theme.colors.online : sub.colorOr(theme.colors.textSecondary),
                    theme.colors.accent);
}

// ---- the painted list

PersonTiles::PersonTiles(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("people-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    // Found again by its object name in setSpinner, which also relies on the size of 24 to centre
    // it.
    auto* ring = new BusyRing(24, 2, std::nullopt, viewport());
    ring->setObjectName(QStringLiteral("people-spinner"));
    ring->hide();
}

void PersonTiles::setRows(std::vector<PersonTileRow> rows, QString query) {
    rows_ = std::move(rows);
    query_ = std::move(query);
    updateScroll();
    viewport()->update();
}

// Forgetting the addresses already asked for lets the new cache and fetch try each of them again.
void TilePictures::set(std::shared_ptr<AvatarCache> cache, Fetch fetch) {
    cache_ = std::move(cache);
    fetch_ = std::move(fetch);
    asked_.clear();
}

// Returns the picture if it is decoded already, otherwise an empty image while the work is
// started. When decoding is done the target is repainted, and that paint calls here again and
// finds the picture in the cache.
QImage TilePictures::of(QWidget* target, const Person& person) {
    if (!cache_ || !person.avatar || person.avatar->isEmpty()) return {};
    const QString address = *person.avatar;
    const int side = avatarDecodeSide(46, target->devicePixelRatioF());
    if (auto image = cache_->decoded(address, side)) return *image;
    // Asked once per address; a failed load leaves the initials.
    if (!asked_.insert(address).second) return {};
    // Decoding and loading can outlast the list, so the callback checks that the widget still
    // exists.
    QPointer<QWidget> self(target);
    auto repaint = [self](const std::optional<QImage>&) {
        if (self) self->update();
    };
    if (cache_->bytes(address)) {
        cache_->decode(address, side, repaint);
    } else if (fetch_) {
        // A pending load does not keep the cache alive. The bytes are looked up again because the
        // callback also runs when the load brought none.
        std::weak_ptr<AvatarCache> weak = cache_;
        fetch_(address, [weak, address, side, repaint] {
            if (auto cache = weak.lock(); cache && cache->bytes(address)) cache->decode(address, side, repaint);
        });
    }
    return {};
}

TilePictures::Fetch serviceAvatarFetch(std::shared_ptr<ChatService> service, std::shared_ptr<AvatarCache> cache,
                                       TaskScope& scope) {
    return serviceAvatarFetch(groupRef<MediaOps>(std::move(service), &ChatService::media), std::move(cache), scope);
}

// Gives an empty function without a cache or a media group; TilePictures then uses only bytes
// already cached. The returned function holds scope by reference, so scope must outlive its use.
TilePictures::Fetch serviceAvatarFetch(GroupRef<MediaOps> media, std::shared_ptr<AvatarCache> cache, TaskScope& scope) {
    if (!cache || !media.offered(ChatGroup::media)) return {};
    const CancelToken token = scope.token();
    return [media, cache, token, &scope](const QString& address, std::function<void()> done) {
        // Checked before scope is touched: once the token is cancelled, no further load starts.
        if (token.cancelled()) return;
        // The coroutine takes its values as parameters and captures nothing. Parameters are copied
        // into its frame, whereas captures would die with this temporary lambda at the first
        // suspension.
        scope.spawn([](GroupRef<MediaOps> m, std::shared_ptr<AvatarCache> c, QString a, std::function<void()> then,
                       CancelToken t) -> QCoro::Task<void> {
            try {
                auto load = t.run(m->loadAvatar(a));
                std::optional<QByteArray> bytes = co_await std::move(load);
                if (bytes && !bytes->isEmpty()) c->put(a, *bytes);
            } catch (const ChatException&) {
                co_return;  // the initials stay
            }
            then();
        }(media, cache, address, std::move(done), token));
    };
}

void PersonTiles::setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch) {
    pictures_.set(std::move(cache), std::move(fetch));
    viewport()->update();
}

void PersonTiles::setNote(std::optional<QString> note) {
    note_ = std::move(note);
    updateScroll();
    viewport()->update();
}

void PersonTiles::setSpinner(bool on) {
    spinner_ = on;
    // The ring is a child of the viewport and in no layout, so its place is worked out here:
    // centred, 24 pixels from the top.
    if (auto* ring = viewport()->findChild<BusyRing*>(QStringLiteral("people-spinner"))) {
        ring->move((viewport()->width() - 24) / 2, 24);
        ring->setVisible(on);
    }
    viewport()->update();
}

// Changes the cursor and whether a release counts as a tap; the rows look the same.
void PersonTiles::setTappable(bool tappable) {
    tappable_ = tappable;
    viewport()->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

double PersonTiles::scale() const { return Theme::of(this).metrics.scale; }

// The 16 is the margin of 8 above and 8 below the card. A note adds 60, also when there are no
// rows; with neither the height is 0.
double PersonTiles::contentHeight() const {
    // The card of rows sits 8 below the top; the note follows it.
    const double k = scale();
    double h = rows_.empty() ? 0 : (16 + static_cast<double>(rows_.size()) * kContactsMetrics.personRowHeight) * k;
    if (note_) h += 60 * k;
    return h;
}

// In viewport coordinates with the scroll offset taken off. Painting and hit testing both use it,
// so a tap lands on the row that is seen there.
QRectF PersonTiles::rowRect(std::size_t row) const {
    const double k = scale();
    return QRectF(12 * k, (8 + static_cast<double>(row) * kContactsMetrics.personRowHeight) * k - verticalScrollBar()->value(),
                  std::max(0.0, viewport()->width() - 24 * k), kContactsMetrics.personRowHeight * k);
}

// Must run after any change of rows, note, viewport size or scale. Rounding up keeps the last part
// of a pixel reachable: 500.2 of content in a viewport of 300 gives a range of 0 to 201.
void PersonTiles::updateScroll() {
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight())) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(kContactsMetrics.personRowHeight * scale()));
}

void PersonTiles::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A style change comes with a new interface scale: the rows' height with it.
    if (event->type() == QEvent::StyleChange) {
        updateScroll();
        viewport()->update();
    }
}

void PersonTiles::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScroll();
    // Called with the unchanged state only to centre the ring in the new width.
    setSpinner(spinner_);
}

void PersonTiles::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double scroll = verticalScrollBar()->value();
    const double width = viewport()->width();
    const double k = theme.metrics.scale;
    const double rowHeight = kContactsMetrics.personRowHeight * k;
    if (!rows_.empty()) {
        const QRectF card(12 * k, 8 * k - scroll, std::max(0.0, width - 24 * k),
                          static_cast<double>(rows_.size()) * rowHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        p.drawRoundedRect(card, 16 * k, 16 * k);
        const QRect area = event->rect();
        // Only rows touching the area to be repainted are drawn. Were rows 60 high at scale 1, a
        // scroll of 200 with an area from 0 to 299 would give first 3 and last 9, the latter
        // excluded; last never passes the number of rows.
        const auto first = static_cast<std::size_t>(std::max(0.0, (area.top() + scroll - 8 * k) / rowHeight));
        const auto last = std::min(
            rows_.size(), static_cast<std::size_t>(std::max(0.0, (area.bottom() + scroll - 8 * k) / rowHeight)) + 1);
        for (std::size_t i = first; i < last; ++i) {
            // A picture found once stays in the row until setRows replaces the rows. Until then
            // each paint asks again, which starts no second load.
            if (rows_[i].picture.isNull()) rows_[i].picture = pictures_.of(viewport(), rows_[i].person);
            paintPersonTile(p, rowRect(i), theme, rows_[i], query_);
        }
    }
    if (note_) {
        // Below a card the note starts 18 under its lower edge: the content ends 68 below that
        // edge, less 50. Without rows it stands 16 from the top.
        const double top = (rows_.empty() ? 16 * k : contentHeight() - 50 * k) - scroll;
        const TextStyle& style = theme.text.rowSubtitle;
        p.setFont(style.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(21 * k, top, std::max(0.0, width - 42 * k), 44 * k),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *note_);
    }
}

// The release alone decides, wherever the press was. Outside the card no row matches and nothing
// is emitted.
void PersonTiles::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tappable_) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rowRect(i).contains(event->position())) {
            Q_EMIT personTapped(rows_[i].person);
            return;
        }
    }
}

// ---- the search

PeopleSearch::Uses peopleSearchUses(ProviderContainer& container) {
    // The verified people are passed on as something to follow, so later changes reach the rows;
    // clock, accounts and avatar cache are read once.
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    PeopleSearch::Uses uses;
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.directory = groupRef<DirectoryOps>(service, &ChatService::directory);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.clock = container.read(clockProvider);
    uses.accounts = container.read(serviceAccountsProvider);
    uses.verified = watched(container, verifiedPeopleProvider);
    uses.avatarCache = container.read(avatarCacheProvider);
    return uses;
}

PeopleSearch::PeopleSearch(Uses uses, PeopleSearchOptions options, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), options_(std::move(options)) {
    setObjectName(QStringLiteral("people-search"));
    // Until the own profile arrives, the official bot's server serves to tell ghosts.
    server_ = serverOfId(uses_.accounts.officialBot);
    const Theme& theme = Theme::of(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    search_ = new SearchPill(AppLocalizations::of(this).text("contactsSearch"), nullptr, this);
    search_->setObjectName(QStringLiteral("people-search-field"));
    search_->setFill(theme.colors.searchPillFill);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    // The field then takes focus from a click but not from the Tab key.
    if (!options_.autofocus) search_->field()->setFocusPolicy(Qt::ClickFocus);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 4, 12, 8);
    row->addWidget(search_);
    column_->addLayout(row);
    tiles_ = new PersonTiles(this);
    column_->addWidget(tiles_, 1);
    connect(tiles_, &PersonTiles::personTapped, this, [this](const Person& person) {
        if (options_.onPick) options_.onPick(person);
    });

    chatsFeed_ = uses_.chatList->watchChats();
    // The listeners end in refreshRows, which needs the tiles, so they are set up only after the
    // tiles exist.
    chatsWatch_ = chatsFeed_->listen([this](const ChatRows& chats) {
        chats_ = chats;
        contacts_ = ownContacts(chats_, directory_, ownId_, [this](const QString& id) { return isGhost(id); });
        refreshRows();
    });
    ownProfile_ = uses_.profile->watchOwnProfile();
    if (ownProfile_) {
        ownWatch_ = ownProfile_->listen([this](const UserProfile& profile) {
            ownId_ = profile.userId;
            // The server must be set before the contacts are rebuilt, because the ghost check
            // reads it. A profile without an id keeps the earlier server.
            if (!ownId_.isEmpty()) server_ = serverOfId(ownId_);
            contacts_ = ownContacts(chats_, directory_, ownId_, [this](const QString& id) { return isGhost(id); });
            refreshRows();
        });
    }
    if (uses_.verified) {
        const auto onVerified = [this](const AsyncValue<std::set<QString>>& people) {
            // No value yet counts as nobody verified.
            verified_ = people.value().value_or(std::set<QString>{});
            refreshRows();
        };
        verifiedWatch_ = uses_.verified.follow(onVerified);
    }
    if (uses_.avatarCache)
        tiles_->setAvatars(uses_.avatarCache, serviceAvatarFetch(uses_.media, uses_.avatarCache, tasks_));
    tasks_.spawn(loadingDirectory());
    refreshRows();
}

PeopleSearch::~PeopleSearch() = default;

// Starts watching the rows that can wear an online dot and are not watched yet. The limit applies
// to each list given, and watches begun for an earlier list are kept, so going back to it
// subscribes to nothing twice.
void PeopleSearch::watchPresence(const std::vector<PersonTileRow>& rows) {
    if (!uses_.profile.offered(ChatGroup::profile)) return;
    // The first screens of rows only: a long directory asks for no more.
    constexpr std::size_t kWatched = 100;
    for (std::size_t i = 0; i < rows.size() && i < kWatched; ++i) {
        const QString& id = rows[i].person.mxid;
        if (!rows[i].dot || presenceWatch_.count(id)) continue;
        auto feed = uses_.profile->watchPresence(id);
        if (!feed) continue;
        auto& slot = presenceWatch_[id];
        slot.first = feed;
        slot.second = feed->listen([this, id](const std::optional<UserPresence>& presence) {
            // An unknown id starts out as no presence, so a first report of none causes no
            // refresh.
            if (presence_[id] == presence) return;
            presence_[id] = presence;
            presenceChanged_ = true;
            // Many changes in one go cause one refresh: of twenty timers the first clears the flag
            // and the others return. Waiting for the event loop also keeps refreshRows from
            // running inside the listener.
            QTimer::singleShot(0, this, [this] {
                if (!presenceChanged_) return;
                presenceChanged_ = false;
                refreshRows();
            });
        });
    }
}

void PeopleSearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing takes the focus; when the widget is shown again, focus stays where
    // the user left it.
    if (options_.autofocus && !focused_) {
        focused_ = true;
        search_->field()->setFocus();
    }
}

void PeopleSearch::setHeader(QWidget* header) {
    // Without this check, setting the same header again would schedule the deletion of the widget
    // being put back.
    if (header_ == header) return;
    if (header_) {
        column_->removeWidget(header_);
        header_->deleteLater();
    }
    header_ = header;
    // Position 1 lies between the search field at 0 and the tiles. The layout makes the header a
    // child of this widget; null leaves the place empty.
    if (header_) column_->insertWidget(1, header_);
}

void PeopleSearch::setSelected(std::set<QString> selected) {
    options_.selected = std::move(selected);
    refreshRows();
}

// With no server known nobody counts as a ghost.
bool PeopleSearch::isGhost(const QString& id) const {
    return !server_.isEmpty() && BridgeTable(server_).ofGhost(id).has_value();
}

void PeopleSearch::setQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    // Blanks at the ends do not count, so typing a space after a word neither clears the results
    // nor searches again.
    if (trimmed == query_) return;
    timer_.reset();
    query_ = trimmed;
    // With results and error gone, refreshRows shows the spinner at once, during the pause and not
    // only when the request starts.
    results_.reset();
    error_.reset();
    refreshRows();
    if (query_.isEmpty()) return;
    timer_ = uses_.clock->startTimer(kPause, [this, query = query_] {
        timer_.reset();
        tasks_.spawn(searching(query));
    });
}

QCoro::Task<void> PeopleSearch::searching(QString query) {
    try {
        auto ask = tasks_.run(findPeople({uses_.chatList, uses_.directory, uses_.profile, ownId_}, query));
        std::vector<Person> found = co_await std::move(ask);
        if (query != query_) co_return;  // an answer to an older query
        results_ = std::move(found);
        // The results are shown without waiting for the identities, which refresh the rows when
        // they come.
        fetchIdentities(*results_);
    } catch (const ChatException& e) {
        if (query != query_) co_return;
        error_ = e.error();
    }
    refreshRows();
}

QCoro::Task<void> PeopleSearch::loadingDirectory() {
    try {
        auto ask = tasks_.run(uses_.directory->everybody());
        std::vector<Person> people = co_await std::move(ask);
        directory_ = std::move(people);
    } catch (const ChatException&) {
        co_return;  // the direct chats still make the contacts
    }
    contacts_ = ownContacts(chats_, directory_, ownId_, [this](const QString& id) { return isGhost(id); });
    refreshRows();
}

// Asks only for identities not held yet. A person the answer leaves out is not remembered and is
// asked for again with the next results.
void PeopleSearch::fetchIdentities(const std::vector<Person>& people) {
    std::vector<QString> missing;
    for (const Person& person : people)
        if (!identities_.count(person.mxid)) missing.push_back(person.mxid);
    if (!missing.empty()) tasks_.spawn(loadingIdentities(std::move(missing)));
}

// Unlike searching, this does not check the query: identities are kept by person, so a late answer
// is still right for later rows.
QCoro::Task<void> PeopleSearch::loadingIdentities(std::vector<QString> ids) {
    try {
        auto ask = tasks_.run(uses_.directory->getIdentities(std::move(ids)));
        std::map<QString, UserIdentity> found = co_await std::move(ask);
        for (auto& [id, identity] : found) identities_[id] = identity;
    } catch (const ChatException&) {
        co_return;  // the rows keep what they show
    }
    refreshRows();
}

// Gathers what is known of the person at this moment. The picture is left empty, to be filled in
// when the row is painted.
PersonTileRow PeopleSearch::rowOf(const Person& person, const QString& query) const {
    PersonTileRow row;
    row.person = person;
    const bool ghost = isGhost(person.mxid);
    StatusFacts facts;
    facts.query = query;
    facts.ghost = ghost;
    if (const auto it = identities_.find(person.mxid); it != identities_.end()) facts.identity = it->second;
    if (const auto it = presence_.find(person.mxid); it != presence_.end()) facts.presence = it->second;
    facts.now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    row.status = personStatus(AppLocalizations::of(this), uses_.accounts, person, facts);
    row.picked = options_.selected.count(person.mxid) > 0;
    row.verified = wearsVerifiedBadge(person.mxid, verified_, uses_.accounts);
    // Ghosts and service accounts get no dot, and since watchPresence goes by this flag their
    // presence is not watched either.
    row.dot = !ghost && !isVerifiedAccount(uses_.accounts, person.mxid);
    row.online = row.dot && facts.presence && facts.presence->online;
    return row;
}

// Builds the whole list anew from the current state and sets spinner, rows and note in each case,
// so nothing stays from the state before. With a query an error goes first, then waiting, then
// results; without one the contacts are shown.
void PeopleSearch::refreshRows() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::vector<PersonTileRow> rows;
    if (!query_.isEmpty()) {
        if (error_) {
            tiles_->setSpinner(false);
            tiles_->setRows({}, query_);
            tiles_->setNote(chatErrorText(l10n, *error_));
            return;
        }
        // No results yet is not the same as an empty result: the first shows the spinner, the
        // second the note that no one was found.
        if (!results_) {
            tiles_->setRows({}, query_);
            tiles_->setNote(std::nullopt);
            tiles_->setSpinner(true);
            return;
        }
        for (const Person& person : *results_) {
            // Search results have not passed through ownContacts, so ghosts are dropped here; the
            // contacts below have lost theirs already.
            if (options_.excluded.count(person.mxid) || isGhost(person.mxid)) continue;
            rows.push_back(rowOf(person, query_));
        }
        tiles_->setSpinner(false);
        // Read before the rows are moved away, as is the list for watchPresence.
        const bool none = rows.empty();
        watchPresence(rows);
        tiles_->setRows(std::move(rows), query_);
        tiles_->setNote(none ? std::optional<QString>(l10n.text("contactsNoOneFound"))
                             : std::nullopt);
        return;
    }
    for (const Person& person : contacts_)
        if (!options_.excluded.count(person.mxid)) rows.push_back(rowOf(person, QString()));
    tiles_->setSpinner(false);
    const bool none = rows.empty();
    watchPresence(rows);
    tiles_->setRows(std::move(rows), QString());
    tiles_->setNote(none ? std::optional<QString>(l10n.text("contactsTypeANameUsername"))
                         : std::nullopt);
}

} // namespace tolm::contacts
