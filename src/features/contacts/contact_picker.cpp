#include "features/contacts/contact_picker.h"

#include "base/registry/registry.h"
#include "content/text_cut.h"
#include "data/bridges/bridge.h"
#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"
#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <coroutine>

namespace tolm::contacts {

namespace {

QString serverOfPickerId(const QString& id) {
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : id.mid(colon + 1);
}

// Waits until the picker hands a card back or goes away; resumes from the
// event loop, never inside the page's own destructor.
class PickerEnd {
public:
    explicit PickerEnd(ContactPickerScreen* screen) {
        state_->screen = screen;
        auto state = state_;
        state->chosen = QObject::connect(screen, &ContactPickerScreen::chosen, screen,
                                         [state](const SharedContact& contact) {
                                             state->result = contact;
                                             finish(state);
                                         });
        state->destroyed = QObject::connect(screen, &QObject::destroyed, [state] { finish(state); });
    }
    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiting) { state_->waiting = waiting; }
    std::optional<SharedContact> await_resume() const { return state_->result; }

private:
    struct State {
        QPointer<ContactPickerScreen> screen;
        std::optional<SharedContact> result;
        std::coroutine_handle<> waiting;
        bool done = false;
        QMetaObject::Connection chosen, destroyed;
    };
    static void finish(const std::shared_ptr<State>& state) {
        if (state->done) return;
        state->done = true;
        QObject::disconnect(state->chosen);
        QObject::disconnect(state->destroyed);
        QTimer::singleShot(0, [state] {
            if (auto h = std::exchange(state->waiting, {})) h.resume();
        });
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

// ---- the phone book

QCoro::Task<PhoneBookAccess> NoPhoneBook::access() { co_return PhoneBookAccess::denied; }
QCoro::Task<std::vector<PhoneContact>> NoPhoneBook::list() { co_return std::vector<PhoneContact>{}; }
QCoro::Task<void> NoPhoneBook::openSettings() { co_return; }

const Provider<std::shared_ptr<PhoneBook>> phoneBookProvider(
    QStringLiteral("phoneBookProvider"), [](Ref&) -> std::shared_ptr<PhoneBook> { return std::make_shared<NoPhoneBook>(); });

const Provider<std::shared_ptr<TelegramContactsOff>> telegramContactsOffProvider(
    QStringLiteral("telegramContactsOffProvider"),
    [](Ref&) -> std::shared_ptr<TelegramContactsOff> { return std::make_shared<TelegramContactsOff>(); });

// ---- the rules

std::pair<QString, QString> splitContactName(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString joined = text;
    joined.replace(blanks, QStringLiteral(" "));
    joined = joined.trimmed();
    const qsizetype at = joined.indexOf(QLatin1Char(' '));
    if (at < 0) return {joined, QString()};
    return {joined.left(at), joined.mid(at + 1)};
}

SharedContact sharedContactOf(const QString& firstName, const QString& lastName, const QString& name,
                              const std::optional<QString>& mxid) {
    SharedContact contact;
    contact.firstName = cutText(firstName.isEmpty() ? name : firstName, 64);
    contact.lastName = cutText(lastName, 64);
    contact.mxid = mxid;
    return contact;
}

std::vector<Person> pickablePeople(const std::vector<Person>& contacts, const QString& filter,
                                   const std::function<bool(const QString&)>& isGhost) {
    std::vector<Person> out;
    for (const Person& person : contacts) {
        if (isGhost && isGhost(person.mxid)) continue;
        if (!filter.isEmpty() && !person.name.toLower().contains(filter) &&
            !person.username.value_or(QString()).toLower().contains(filter))
            continue;
        out.push_back(person);
    }
    return out;
}

// ---- the sheet

ContactShareSheet::ContactShareSheet(QString id, QString name, QString firstName, QString lastName,
                                     std::optional<QString> mxid, QWidget* parent)
    : QDialog(parent), id_(std::move(id)), name_(std::move(name)), first_(std::move(firstName)),
      last_(std::move(lastName)), mxid_(std::move(mxid)) {
    setObjectName(QStringLiteral("contact-share-sheet"));
    const Theme& theme = Theme::of(parent ? parent : this);
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20 + 80 + 12, 0, 0);
    column->setSpacing(0);
    auto* title = pageLabel(name_, theme.text.profileName, theme.colors.text, Qt::AlignHCenter,
                            QMargins(24, 0, 24, 0), this);
    title->setObjectName(QStringLiteral("contact-share-name"));
    title->setWordWrap(true);
    title->setMaximumHeight(static_cast<int>(std::ceil(theme.text.profileName.lineHeight() * 2)));
    column->addWidget(title);
    auto* send = new AccentButton(AppLocalizations::of(parent ? parent : this).text("contactsShareContact"), {48, 8},
                                  this);
    send->setObjectName(QStringLiteral("contact-share-send"));
    connect(send, &QAbstractButton::clicked, this, &ContactShareSheet::send);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 16);
    row->addWidget(send);
    column->addLayout(row);
    setMinimumWidth(320);
}

void ContactShareSheet::send() {
    sent_ = sharedContactOf(first_, last_, name_, mxid_);
    accept();
}

void ContactShareSheet::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBottomSheet(p, size(), theme);
    paintAvatar(p, QRectF((width() - 80) / 2.0, 20, 80, 80), theme, id_, name_, QImage());
}

// ---- the list

ContactRows::ContactRows(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("contact-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
}

void ContactRows::setPeople(std::vector<Person> people) {
    people_ = std::move(people);
    updateScroll();
    viewport()->update();
}

QRectF ContactRows::rowRect(std::size_t row) const {
    return QRectF(0, kContactsMetrics.picker.captionHeight + static_cast<double>(row) * kContactsMetrics.picker.rowHeight - verticalScrollBar()->value(),
                  viewport()->width(), kContactsMetrics.picker.rowHeight);
}

std::vector<QString> ContactRows::rowKeys() const {
    std::vector<QString> keys;
    for (const Person& person : people_) keys.push_back(QStringLiteral("contact-person-") + person.mxid);
    return keys;
}

void ContactRows::updateScroll() {
    const double content = people_.empty() ? 0 : kContactsMetrics.picker.captionHeight + static_cast<double>(people_.size()) * kContactsMetrics.picker.rowHeight;
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(kContactsMetrics.picker.rowHeight));
}

void ContactRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScroll();
}

void ContactRows::paintEvent(QPaintEvent* event) {
    if (people_.empty()) return;
    const Theme& theme = Theme::of(this);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double scroll = verticalScrollBar()->value();
    const double width = viewport()->width();
    const TextStyle& caption = theme.text.sectionHeader;
    p.setFont(caption.font());
    p.setPen(caption.colorOr(theme.colors.sectionHeaderText));
    p.drawText(QRectF(16, -scroll, std::max(0.0, width - 32), kContactsMetrics.picker.captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               AppLocalizations::of(this).text("contactsPeopleOnTolm"));
    const QRect area = event->rect();
    const auto first = static_cast<std::size_t>(std::max(0.0, (area.top() + scroll - kContactsMetrics.picker.captionHeight) / kContactsMetrics.picker.rowHeight));
    const auto last = std::min(
        people_.size(),
        static_cast<std::size_t>(std::max(0.0, (area.bottom() + scroll - kContactsMetrics.picker.captionHeight) / kContactsMetrics.picker.rowHeight)) + 1);
    const TextStyle& title = theme.text.rowTitle;
    const TextStyle& sub = theme.text.rowSubtitle;
    for (std::size_t i = first; i < last; ++i) {
        const Person& person = people_[i];
        const QRectF box = rowRect(i);
        paintAvatar(p, QRectF(16, box.top() + 7, 46, 46), theme, person.mxid, person.name, QImage());
        const double left = 16 + 46 + 13;
        const double textWidth = std::max(0.0, width - left - 16);
        const QString note = person.username ? QLatin1Char('@') + *person.username : QString();
        const double block = title.lineHeight() + (note.isEmpty() ? 0 : 2 + sub.lineHeight());
        const double top = box.top() + (box.height() - block) / 2;
        p.setFont(title.font());
        p.setPen(title.colorOr(theme.colors.text));
        p.drawText(QRectF(left, top, textWidth, title.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title.font()).elidedText(person.name, Qt::ElideRight, textWidth));
        if (!note.isEmpty()) {
            p.setFont(sub.font());
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRectF(left, top + title.lineHeight() + 2, textWidth, sub.lineHeight()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(sub.font()).elidedText(note, Qt::ElideRight, textWidth));
        }
    }
}

void ContactRows::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < people_.size(); ++i) {
        if (rowRect(i).contains(event->position())) {
            Q_EMIT personTapped(people_[i]);
            return;
        }
    }
}

// ---- the picker

ContactPickerScreen::Uses contactPickerUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    ContactPickerScreen::Uses uses;
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.directory = groupRef<DirectoryOps>(service, &ChatService::directory);
    uses.book = container.read(phoneBookProvider);
    uses.accounts = container.read(serviceAccountsProvider);
    return uses;
}

ContactPickerScreen::ContactPickerScreen(Uses uses, bool people, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), people_(people) {
    setObjectName(QStringLiteral("contact-picker"));
    server_ = serverOfPickerId(uses_.accounts.officialBot);
    const Theme& theme = Theme::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("contactsContact"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &ContactPickerScreen::backRequested);
    outer->addWidget(scaffold_);
    auto* body = new QWidget(scaffold_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_ = new SearchPill(AppLocalizations::of(this).text("contactsSearchContacts"), nullptr, body);
    search_->setObjectName(QStringLiteral("contact-search"));
    search_->setOnChanged([this](const QString& text) { setFilter(text); });
    search_->field()->setFocusPolicy(Qt::ClickFocus);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 4);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);
    accessBlock_ = new QWidget(body);
    accessBlock_->setObjectName(QStringLiteral("contacts-access"));
    auto* accessColumn = new QVBoxLayout(accessBlock_);
    accessColumn->setContentsMargins(24, 12, 24, 24);
    accessColumn->setSpacing(16);
    auto* accessText = pageLabel(AppLocalizations::of(this).text("contactsAccessNote"), theme.text.body, theme.colors.textSecondary,
                                 Qt::AlignHCenter, QMargins(), accessBlock_);
    accessText->setWordWrap(true);
    accessColumn->addWidget(accessText);
    auto* allow = new AccentButton(AppLocalizations::of(this).text("contactsAllowAccess"), {44, AccentButton::kPill}, accessBlock_);
    allow->setObjectName(QStringLiteral("contacts-allow"));
    connect(allow, &QAbstractButton::clicked, this, [this] { tasks_.spawn(ask()); });
    accessColumn->addWidget(allow);
    accessBlock_->hide();
    rows_ = new ContactRows(body);
    connect(rows_, &ContactRows::personTapped, this, [this](const Person& person) { tasks_.spawn(confirm(person)); });
    column->addWidget(rows_, 1);
    column->addWidget(accessBlock_);
    scaffold_->setBody(body);

    if (people_) {
        chatsFeed_ = uses_.chatList->watchChats();
        chatsWatch_ = chatsFeed_->listen([this](const ChatRows& chats) {
            chats_ = chats;
            refresh();
        });
        ownProfile_ = uses_.profile->watchOwnProfile();
        if (ownProfile_)
            ownWatch_ = ownProfile_->listen([this](const UserProfile& profile) {
                ownId_ = profile.userId;
                if (!ownId_.isEmpty()) server_ = serverOfPickerId(ownId_);
                refresh();
            });
        tasks_.spawn(loadingDirectory());
    }
    refresh();
}

ContactPickerScreen::~ContactPickerScreen() = default;

bool ContactPickerScreen::isGhost(const QString& id) const {
    return !server_.isEmpty() && BridgeTable(server_).ofGhost(id).has_value();
}

QCoro::Task<void> ContactPickerScreen::loadingDirectory() {
    try {
        auto ask = tasks_.run(uses_.directory->everybody());
        std::vector<Person> people = co_await std::move(ask);
        directory_ = std::move(people);
    } catch (const ChatException&) {
        co_return;  // the direct chats still make the people
    }
    refresh();
}

void ContactPickerScreen::setFilter(const QString& text) {
    filter_ = text.trimmed().toLower();
    refresh();
}

void ContactPickerScreen::refresh() {
    if (!people_) {
        rows_->setPeople({});
    } else {
        contacts_ = ownContacts(chats_, directory_, ownId_, [this](const QString& id) { return isGhost(id); });
        rows_->setPeople(pickablePeople(contacts_, filter_, [this](const QString& id) { return isGhost(id); }));
    }
    accessBlock_->setVisible(access_ == PhoneBookAccess::denied || access_ == PhoneBookAccess::blocked);
}

QCoro::Task<void> ContactPickerScreen::ask() {
    refresh();
    auto asking = tasks_.run(uses_.book->access());
    const PhoneBookAccess answer = co_await std::move(asking);
    if (answer == PhoneBookAccess::granted) {
        auto listing = tasks_.run(uses_.book->list());
        std::vector<PhoneContact> listed = co_await std::move(listing);
        access_ = answer;
        phoneContacts_ = std::move(listed);
        refresh();
        co_return;
    }
    access_ = answer;
    refresh();
    if (answer != PhoneBookAccess::blocked) co_return;
    auto offering = offerSettings();
    co_await std::move(offering);
}

QCoro::Task<void> ContactPickerScreen::offerSettings() {
    bool go = false;
    if (askSettings) {
        auto asking = tasks_.run(askSettings());
        go = co_await std::move(asking);
    } else {
        auto* dialog = new ConfirmDialog(AppLocalizations::of(this).text("contactsSettings"), AppLocalizations::of(this).text("contactsAccessNote"),
                                         ConfirmOptions{QStringLiteral("contacts-settings"), false, std::nullopt}, this);
        dialog->cancelButton()->setText(AppLocalizations::of(this).text("contactsNotNow"));
        auto asking = tasks_.run(openAndWait(dialog, [](ConfirmDialog& d) { return d.result() == QDialog::Accepted; }));
        go = co_await std::move(asking);
    }
    if (!go) co_return;
    auto opening = tasks_.run(uses_.book->openSettings());
    co_await std::move(opening);
}

QCoro::Task<void> ContactPickerScreen::confirm(Person person) {
    const auto [first, last] = splitContactName(person.name);
    auto* sheet = new ContactShareSheet(person.mxid, person.name, first, last, person.mxid, this);
    std::optional<SharedContact> sent;
    if (showSheet) {
        auto showing = tasks_.run(showSheet(sheet));
        sent = co_await std::move(showing);
    } else {
        auto showing = tasks_.run(openAndWait(sheet, [](ContactShareSheet& s) { return s.sent(); }));
        sent = co_await std::move(showing);
    }
    if (sent) Q_EMIT chosen(*sent);
}

QCoro::Task<std::optional<SharedContact>> pickContact(QWidget* from, ContactPickerScreen::Uses uses, bool people) {
    PageStack* stack = PageStack::of(from);
    if (!stack) co_return std::nullopt;
    auto* screen = new ContactPickerScreen(std::move(uses), people);
    QObject::connect(screen, &ContactPickerScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    QPointer<ContactPickerScreen> guard(screen);
    stack->push(screen, QStringLiteral("contact-picker"));
    PickerEnd ended(screen);
    std::optional<SharedContact> picked = co_await ended;
    if (guard) PageStack::popPageOf(guard);
    co_return picked;
}

} // namespace tolm::contacts
