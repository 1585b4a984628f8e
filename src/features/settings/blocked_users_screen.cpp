/*
 * Shows the account's blocked people and a picker for blocking another, with the question, server
 * call and outcome message shared as free coroutines. The blocked set arrives through a feed; its
 * listener stores it and schedules a rebuild, so the rows follow the feed and not the taps.
 * Profiles load one by one as rows first appear and are kept in a map that later builds read. A
 * pick travels from the picker's row through a callback to the list page, which asks and blocks.
 * Coroutines run in the page's task group, and a cancelled wait leaves by exception before
 * touching the page's members.
 */
#include "features/settings/blocked_users_screen.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/profile_ops.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/settings/account_texts.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tolm {

// The context is a guarded pointer because the widget can be destroyed during either wait, the
// question or the server call. It is tested again after each one, while the texts are fetched once
// up front and need no widget later.
QCoro::Task<bool> blockUser(QPointer<QWidget> context, GroupRef<BlockingOps> blocking, QString userId, QString name) {
    if (!context || !blocking) co_return false;
    const AppLocalizations l10n = AppLocalizations::of(context);
    ConfirmOptions options;
    options.destructive = true;
    auto asking = confirm(context, l10n.text("blockConfirm"), l10n.textWith("blockAsk", {{"name", name}}), options);
    // A yes given after the widget has gone counts as a no: nothing is sent.
    if (!co_await std::move(asking) || !context) co_return false;
    try {
        auto setting = blocking->setBlocked(userId, true);
        co_await std::move(setting);
    } catch (const ChatException& error) {
        // A refusal is shown only on a visible widget, yet the result is false either way, so a
        // caller cannot tell a refusal from a declined question.
        if (context && context->isVisible()) showChatError(context, error);
        co_return false;
    }
    // Losing the widget here drops only the message. The block has gone through, so the result is
    // still true.
    if (context) showSnack(context, l10n.text("blockDone"));
    co_return true;
}

// Sends the same setBlocked() call as blockUser() with false, without a question first. The list
// page is not told directly; its row goes when the feed delivers a set without this id.
QCoro::Task<void> unblockUser(QPointer<QWidget> context, GroupRef<BlockingOps> blocking, QString userId) {
    if (!blocking) co_return;
    const AppLocalizations l10n = AppLocalizations::of(context);
    try {
        auto unblocking = blocking->setBlocked(userId, false);
        co_await std::move(unblocking);
    } catch (const ChatException& error) {
        if (context && context->isVisible()) showChatError(context, error);
        co_return;
    }
    if (context) showSnack(context, l10n.text("blockUndone"));
}

// ---- person row

PersonLine::PersonLine(const QString& userId, const QString& name, std::optional<QString> avatar,
                       GroupRef<MediaOps> media, QWidget* parent)
    : QWidget(parent), userId_(userId), name_(name) {
    // The avatar is centred in the row: (58 - 46) / 2 = 6 above and below. With an empty name the
    // id stands in for it, so the avatar has some text to work from.
    setScaledFixedHeight(this, 58);
    setCursor(Qt::PointingHandCursor);
    auto* picture = new Avatar(userId, name.isEmpty() ? userId : name, 46, std::move(avatar), this, std::move(media));
    picture->move(15, 6);
}

// Draws the two text lines beside the avatar child. Text starts at 15 + 46 + 11 = 72 and stops 16
// before the right edge, so a 300 wide row leaves 212 for it. Longer text is cut with an ellipsis.
void PersonLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed_) paintRowFeedback(p, this);
    const Theme& theme = Theme::of(this);
    const double x = 15 + 46 + 11;
    // A row narrower than 88 would give a negative width, so it is held at zero.
    const double w = std::max(0.0, width() - x - 16);
    const TextStyle& titleStyle = theme.text.rowTitle;
    const TextStyle& subStyle = theme.text.rowSubtitle;
    const double titleH = titleStyle.lineHeight();
    const double subH = subStyle.lineHeight();
    // The name, a gap of 2 and the id are centred as one block. Line heights of 20 and 16 in a 58
    // high row give (58 - 20 - 2 - 16) / 2 = 10 above the name.
    double y = (height() - titleH - 2 - subH) / 2;
    p.setFont(titleStyle.font());
    p.setPen(titleStyle.colorOr(theme.colors.text));
    p.drawText(QRectF(x, y, w, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleStyle.font()).elidedText(name_, Qt::ElideRight, w));
    y += titleH + 2;
    p.setFont(subStyle.font());
    p.setPen(theme.colors.textSecondary);
    p.drawText(QRectF(x, y, w, subH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subStyle.font()).elidedText(userId_, Qt::ElideRight, w));
}

void PersonLine::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

// A tap needs a left press that began on this row and a left release inside it; dragging off
// before letting go cancels. The pressed look is cleared first, whatever the button.
void PersonLine::mouseReleaseEvent(QMouseEvent* event) {
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // The local copy keeps the handler and what it captured alive while it runs, even if the
        // handler removes this row. The picker's handler does leave its page.
        auto tap = onTap_;
        tap();
    }
}

// ---- the list

BlockedUsersScreen::BlockedUsersScreen(BlockedUsersUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("blocked-users"), parent), uses_(std::move(uses)) {
    // Without the blocking group no feed is opened, blocked_ stays unset and the page shows the
    // empty text.
    if (uses_.blocking.offered(ChatGroup::blocking)) {
        feed_ = uses_.blocking->watchBlockedUsers();
        if (feed_) {
            // The listener only stores the set and schedules a build. An error from the feed is
            // ignored, so the last set received stays on the page.
            watch_ = feed_->listen(
                [this](const std::set<QString>& ids) {
                    blocked_ = ids;
                    scheduleRebuild();
                },
                [](std::exception_ptr) {});
        }
    }
    // Built here and not in the base constructor, because the overrides of title() and build()
    // take effect only once this class is being constructed.
    rebuild();
}

BlockedUsersScreen::~BlockedUsersScreen() = default;

QString BlockedUsersScreen::title() const { return AppLocalizations::of(this).text("blockTitle"); }

// Fills a list from the current fields, so it may run any number of times. The row for adding
// comes first and is there even when nobody is blocked.
void BlockedUsersScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    list.add(new SectionGap);
    auto* addCard = list.add(new SectionCard(64));
    auto* addRow = addCard->add(new SettingsRow(l10n.text("blockAdd")));
    addRow->setObjectName(QStringLiteral("blocked-add"));
    addRow->setTitleColor(theme.colors.accent);
    addRow->setLeading(new RowGlyph(Glyph::person_add, [](const Theme& t) { return t.colors.accent; }));
    addRow->setOnTap([this] { add(); });
    list.add(new SectionNote(l10n.text("blockNote")));

    // A set that has not arrived and an empty one look the same here.
    if (!blocked_ || blocked_->empty()) {
        auto* empty = list.add(pageLabel(l10n.text("blockEmpty"), theme.text.rowSubtitle,
                                         theme.colors.textSecondary, Qt::AlignCenter, QMargins(24, 24, 24, 24)));
        empty->setObjectName(QStringLiteral("blocked-empty"));
        return;
    }
    // A std::set keeps the ids in plain text order.
    auto* card = list.add(new SectionCard(72));
    for (const QString& id : *blocked_) {
        const auto known = profiles_.find(id);
        // asked_ limits this to one request for each id over the page's life. Three new ids start
        // three loads; the rebuild each load causes starts none. The mark is set before the load,
        // so a failed one is not repeated by later builds.
        if (known == profiles_.end() && !asked_.count(id)) {
            asked_.insert(id);
            tasks_.spawn(loadProfile(id));
        }
        const QString name = known != profiles_.end() ? known->second.name : QString();
        const std::optional<QString> avatar = known != profiles_.end() ? known->second.avatar : std::nullopt;
        auto* line = card->add(new PersonLine(id, name, avatar, uses_.picker.media));
        line->setObjectName(QStringLiteral("blocked-") + id);
        // The id is captured by value, since the handler runs long after this loop and the set may
        // have been replaced by then.
        line->setOnTap([this, id] { tasks_.spawn(offerUnblock(id)); });
    }
}

// Fetches one profile into profiles_ and schedules a build, which then finds the name and avatar
// there.
QCoro::Task<void> BlockedUsersScreen::loadProfile(QString userId) {
    if (!uses_.profile.offered(ChatGroup::profile)) co_return;
    try {
        auto loading = uses_.profile->getProfile(userId);
        UserProfile profile = co_await tasks_.run(std::move(loading));
        profiles_[userId] = std::move(profile);
        scheduleRebuild();
    } catch (const TaskCancelled&) {
        // Cancellation has to pass on; the catch-all below would otherwise swallow it as a failed
        // load.
        throw;
    } catch (...) {
        // The row keeps an empty name and its id.
    }
}

// Collects the ids the picker must not offer: those blocked now and the app's own accounts. The
// picker gets a copy, so a later change of the blocked set does not reach a page already open.
void BlockedUsersScreen::add() {
    std::set<QString> hidden = blocked_.value_or(std::set<QString>{});
    const ServiceAccountIds ids = uses_.accounts ? uses_.accounts() : ServiceAccountIds{};
    if (!ids.officialBot.isEmpty()) hidden.insert(ids.officialBot);
    if (!ids.agent.isEmpty()) hidden.insert(ids.agent);
    QPointer<BlockedUsersScreen> self = this;
    pushAccountPage(
        this, uses_.elsewhere,
        [this, self, hidden](QWidget* parent) {
            return new BlockPicker(uses_.picker, hidden,
                                   [self](Person person) {
                                       // The picker leaves before it calls this, and the list page
                                       // might be gone too, hence the guarded pointer. The work is
                                       // spawned on the list page's tasks, not on the picker's.
                                       if (self) self->tasks_.spawn(self->picked(std::move(person)));
                                   },
                                   parent);
        },
        QStringLiteral("block-picker"));
}

QCoro::Task<void> BlockedUsersScreen::picked(Person person) {
    // An id typed by hand comes with an empty name, so the question names the id instead. The list
    // needs no update here, because the feed brings the new set.
    auto blocking = blockUser(this, uses_.blocking, person.mxid, person.name.isEmpty() ? person.mxid : person.name);
    co_await tasks_.run(std::move(blocking));
}

QCoro::Task<void> BlockedUsersScreen::offerUnblock(QString userId) {
    std::vector<SheetAction> actions{
        {Glyph::lock_open, AppLocalizations::of(this).text("blockUnblock"), QStringLiteral("blocked-unblock")}};
    auto choosing = showActionSheet(this, std::move(actions));
    const std::optional<int> chosen = co_await tasks_.run(std::move(choosing));
    // The sheet has one action, index 0. A dismissed sheet gives an empty optional, which also
    // differs from 0 and ends here.
    if (chosen != 0 || !isVisible()) co_return;
    auto unblocking = unblockUser(this, uses_.blocking, userId);
    co_await tasks_.run(std::move(unblocking));
}

// ---- picker

std::vector<Person> matchingPeople(const std::vector<Person>& list, const QString& query,
                                   const std::set<QString>& hidden) {
    const QString q = query.trimmed();
    std::vector<Person> out;
    // The colon must stand at index 2 or later, so at least one character follows the @: "@a:b"
    // passes, "@:b" does not.
    const bool wholeId = q.startsWith(u'@') && q.indexOf(u':') > 1 && !q.contains(u' ');
    // The typed id is added only if it is neither hidden nor in the list; a listed person comes
    // through the loop below with name and avatar, so nobody appears twice.
    if (wholeId && !hidden.count(q)
        && std::none_of(list.begin(), list.end(), [&q](const Person& p) { return p.mxid == q; }))
        out.push_back(Person{q, QString(), std::nullopt, std::nullopt});
    // Hidden people are dropped before any matching. An empty query, or one of spaces only, lets
    // all the others through in list order.
    for (const Person& person : list) {
        if (hidden.count(person.mxid)) continue;
        const bool matches = q.isEmpty() || person.name.contains(q, Qt::CaseInsensitive)
                             || person.mxid.contains(q, Qt::CaseInsensitive)
                             || (person.username && person.username->contains(q, Qt::CaseInsensitive));
        if (matches) out.push_back(person);
    }
    return out;
}

BlockPicker::BlockPicker(BlockPickerUses uses, std::set<QString> hidden, std::function<void(Person)> onPicked,
                         QWidget* parent)
    : AccountPage(QStringLiteral("block-picker"), parent), uses_(std::move(uses)), hidden_(std::move(hidden)),
      onPicked_(std::move(onPicked)) {
    // Created once and placed outside the list that build() fills, so a rebuild on each keystroke
    // does not replace the field being typed in.
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("block-search"));
    field_->setPlaceholderText(AppLocalizations::of(this).text("blockSearch"));
    setScaledMinimumWidth(field_, 180);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    scaffold()->addAction(field_);
    rebuild();
    // The first build runs before the directory is asked, so the page starts with the text for no
    // people and fills when loadPeople() is done.
    tasks_.spawn(loadPeople());
}

BlockPicker::~BlockPicker() = default;

QString BlockPicker::title() const { return AppLocalizations::of(this).text("blockAdd"); }

std::vector<Person> BlockPicker::offered() const { return matchingPeople(people_, query_, hidden_); }

void BlockPicker::setQuery(const QString& query) {
    query_ = query;
    // Setting the text emits textChanged, which calls this method again. The comparison stops it
    // there: on the second call the field already holds the query.
    if (field_ && field_->text() != query) field_->setText(query);
    scheduleRebuild();
}

// Loads the whole directory once; every later search filters people_ locally.
QCoro::Task<void> BlockPicker::loadPeople() {
    if (!uses_.directory.offered(ChatGroup::directory)) co_return;
    try {
        auto loading = uses_.directory->everybody();
        people_ = co_await tasks_.run(std::move(loading));
        scheduleRebuild();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        // Without the directory a typed Matrix id still can be picked.
    }
}

void BlockPicker::build(GroupedList& list) {
    const Theme& theme = Theme::of(this);
    const std::vector<Person> people = offered();
    list.add(new SectionGap);
    if (people.empty()) {
        auto* none = list.add(pageLabel(AppLocalizations::of(this).text("blockNoPeople"), theme.text.rowSubtitle,
                                        theme.colors.textSecondary, Qt::AlignCenter, QMargins(24, 24, 24, 24)));
        none->setObjectName(QStringLiteral("block-pick-none"));
        return;
    }
    auto* card = list.add(new SectionCard(72));
    for (const Person& person : people) {
        auto* line = card->add(
            new PersonLine(person.mxid, person.name.isEmpty() ? person.mxid : person.name, person.avatar, uses_.media));
        line->setObjectName(QStringLiteral("block-pick-") + person.mxid);
        line->setOnTap([this, person] {
            // The callback is copied and the page left before it is called. The copy no longer
            // depends on the page, and the question then opens over the blocked list instead of
            // the picker.
            auto picked = onPicked_;
            leaveAccountPage(this);
            if (picked) picked(person);
        });
    }
}

// With no chat service the group references have nothing behind them, which is why the pages test
// offered() before using one. The picker's media reference also serves the avatars of the blocked
// list.
BlockedUsersUses blockedUsersUsesOf(ProviderContainer& container) {
    const auto service = container.read(chatServiceOrNoneProvider);
    BlockedUsersUses uses;
    uses.blocking = groupRef(service, &ChatService::blocking);
    uses.profile = groupRef(service, &ChatService::profile);
    uses.picker.directory = groupRef(service, &ChatService::directory);
    uses.picker.media = groupRef(service, &ChatService::media);
    uses.accounts = watched(container, serviceAccountsProvider);
    uses.elsewhere = accountSectionOpener(container);
    return uses;
}

// The page builder holds the container by reference, so the container has to outlive it.
void openBlockedUsers(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container,
        [&container](QWidget* parent) { return new BlockedUsersScreen(blockedUsersUsesOf(container), parent); },
        QStringLiteral("blocked-users"));
}

namespace {
// Lets the settings pages be opened by their enum value, with the same uses as openBlockedUsers().
const SettingsPageRegistration kSettingsBlockedUsersPage{
    SettingsPage::blockedUsers,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new BlockedUsersScreen(blockedUsersUsesOf(c), parent);
    }};
} // namespace

} // namespace tolm
