/*
 * Builds the pages that start a group or add someone to one, and opens them. A new group takes two
 * steps: people picked in the search become chips and leave with nextRequested, then the second
 * page takes a name and an optional photo, asks the chat service for the group and passes its id
 * on to openCreatedChat(). The pages only emit signals; the open functions at the end decide what
 * is pushed or popped. Pages that call the service hold a busy flag, so one request runs at a
 * time, and show a ChatException in place.
 */
#include "features/groups/new_group_screens.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/ops/group_ops.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"
#include "features/groups/group_fab.h"
#include "features/media/gallery.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/sentence_case.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

// An id that is not set is left out, so the exclusion set never holds an empty string.
std::set<QString> serviceIds(const ServiceAccountIds& ids) {
    std::set<QString> out;
    if (!ids.officialBot.isEmpty()) out.insert(ids.officialBot);
    if (!ids.agent.isEmpty()) out.insert(ids.agent);
    return out;
}

// Font, colour and margins are taken from the parent's theme once, when the label is made; at
// scale 1 the margins are 22 left, 16 right and 6 below.
QLabel* countLabel(QWidget* parent) {
    const Theme& theme = Theme::of(parent);
    auto* label = new QLabel(parent);
    label->setFont(theme.text.rowSubtitle.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    label->setPalette(palette);
    const double k = theme.metrics.scale;
    label->setContentsMargins(QMarginsF(22 * k, 0, 16 * k, 6 * k).toMargins());
    return label;
}

} // namespace

// ---- chips

PersonChip::PersonChip(Person person, QWidget* parent) : QWidget(parent), person_(std::move(person)) {
    setObjectName(QStringLiteral("new-group-chip-") + person_.mxid);
    auto* close = new QToolButton(this);
    setButtonGlyph(close, Glyph::close);
    close->setAutoRaise(true);
    const int icon = scaledPixels(parent, 18);
    close->setIconSize(QSize(icon, icon));
    close->setToolTip(AppLocalizations::of(this).text("groupsDelete"));
    close->setObjectName(QStringLiteral("new-group-chip-close"));
    close_ = close;
    // Sends the chip's own copy of the person, so the receiver may drop its entry while handling
    // the signal.
    connect(close, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(person_); });
    // The size must be fixed before the close button is placed, because its position counts back
    // from width(): 30 from the right edge, 28 wide, which leaves the last 2 free.
    setFixedSize(sizeHint());
    const auto px = [parent](double v) { return scaledPixels(parent, v); };
    close->setGeometry(width() - px(30), px(2), px(28), px(28));
}

QSize PersonChip::sizeHint() const {
    // The chip's measures are app pixels at the scale of where it stands.
    const QWidget* at = parentWidget() ? parentWidget() : this;
    const Theme& theme = Theme::of(at);
    const double k = theme.metrics.scale;
    const QFontMetricsF metrics(theme.text.rowSubtitle.font());
    // The name counts up to 160 app pixels; paintEvent() elides at the same limit, so the two must
    // change together.
    const double name = std::min(160.0 * k, metrics.horizontalAdvance(person_.name));
    // From the left: inset 4, avatar 24, gap 8, then the name, gap 4, button 28 and inset 2. At
    // scale 1 a name 50 wide gives 70 + 50 = 120, and a very long one stops at 70 + 160 = 230.
    return {static_cast<int>((4 + 24 + 8 + 4 + 28 + 2) * k + name), static_cast<int>(std::lround(32 * k))};
}

void PersonChip::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.accentContainer);
    const double k = theme.metrics.scale;
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    paintAvatar(p, QRectF(4 * k, 4 * k, 24 * k, 24 * k), theme, person_.mxid, person_.name, QImage());
    const QFont font = theme.text.rowSubtitle.font();
    p.setFont(font);
    p.setPen(theme.colors.text);
    // The text starts at 36, the 4 + 24 + 8 that sizeHint() reserves before the name.
    p.drawText(QRectF(36 * k, 0, 160 * k, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(person_.name, Qt::ElideRight, 160 * k));
}

ChipFlow::ChipFlow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("new-group-chips"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and the height would not follow
    // the wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the given chips and drops the earlier ones, so the list must hold new chips, not ones
// already shown here. The old ones go with deleteLater() because a click on a chip's close button
// leads here through toggle() and refresh(), while that chip is still emitting its signal.
void ChipFlow::setChips(const std::vector<PersonChip*>& chips) {
    for (PersonChip* old : chips_) old->deleteLater();
    chips_ = chips;
    for (PersonChip* chip : chips_) {
        chip->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    place(width(), true);
    // The new chips may need more or fewer rows, so the layout has to ask for the height again.
    updateGeometry();
}

// Walks the chips from left to right, wrapping as needed, and returns the height used; with move
// false it only measures. At scale 1 and width 300, three chips of 120 by 32 go to x 12, x 138
// and, since 264 + 120 passes 288, to x 12 in a second row at y 42. The height is then 42 + 32 + 8
// = 82.
int ChipFlow::place(int width, bool move) {
    // The flow's gaps are app pixels, at the scale.
    const auto px = [this](double v) { return scaledPixels(this, v); };
    const int inset = px(12);
    int x = inset, y = px(4), rowHeight = 0;
    for (PersonChip* chip : chips_) {
        const QSize s = chip->sizeHint();
        // The first chip of a row is never wrapped, so one wider than the flow stands alone in its
        // row instead of leaving an empty row above it.
        if (x > inset && x + s.width() > width - inset) {
            x = inset;
            y += rowHeight + px(6);
            rowHeight = 0;
        }
        if (move) chip->move(x, y);
        x += s.width() + px(6);
        rowHeight = std::max(rowHeight, s.height());
    }
    // Without chips the flow takes no height, not even its gaps.
    return chips_.empty() ? 0 : y + rowHeight + px(8);
}

// The cast is sound because place() moves no chip when move is false.
int ChipFlow::heightForWidth(int width) const { return const_cast<ChipFlow*>(this)->place(width, false); }

// The height depends on the width, so the hint measures at the current width and uses 300 while
// there is none.
QSize ChipFlow::sizeHint() const { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

void ChipFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

// ---- step one

NewGroupMembersScreen::NewGroupMembersScreen(Uses uses, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("new-group-members"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("groupsNewGroup"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &NewGroupMembersScreen::backRequested);
    column->addWidget(scaffold_);
    auto* body = new QWidget(scaffold_);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    count_ = countLabel(body);
    count_->setObjectName(QStringLiteral("new-group-count"));
    inner->addWidget(count_);
    contacts::PeopleSearchOptions options;
    // Picking someone who is already picked takes them out again.
    options.onPick = [this](const Person& person) { toggle(person); };
    // The accounts must be read here, before uses.people is moved into the search below.
    options.excluded = serviceIds(uses.people.accounts);
    options.autofocus = true;
    search_ = new contacts::PeopleSearch(std::move(uses.people), std::move(options), body);
    inner->addWidget(search_, 1);
    chips_ = new ChipFlow(search_);
    search_->setHeader(chips_);
    scaffold_->setBody(body);
    // The button is not tied to the number of picks: with nobody picked the next step gets an
    // empty list and the group starts with the user alone.
    next_ = new GroupFab(AppLocalizations::of(this).text("groupsNext"), Glyph::arrow_forward,
                         [this] { Q_EMIT nextRequested(std::vector<Person>(picked_)); });
    next_->setObjectName(QStringLiteral("new-group-next"));
    scaffold_->setFab(next_);
    // Has to come last, since it writes to the count, the chips and the search.
    refresh();
}

NewGroupMembersScreen::~NewGroupMembersScreen() = default;

// One is added for the user, so the count starts at 1 and three picks give 4.
QString NewGroupMembersScreen::countText() const {
    return AppLocalizations::of(this).members(static_cast<std::int64_t>(picked_.size()) + 1);
}

// Both a pick in the search and a chip's close button end here. New people go to the end, so chips
// and the member list of the next step keep the order of picking.
void NewGroupMembersScreen::toggle(const Person& person) {
    const auto it = std::find(picked_.begin(), picked_.end(), person);
    if (it != picked_.end())
        picked_.erase(it);
    else
        picked_.push_back(person);
    refresh();
}

// Derives the count, the chips and the marks in the search from picked_ alone, so they cannot
// drift apart. Every change to picked_ must be followed by this call.
void NewGroupMembersScreen::refresh() {
    count_->setText(countText());
    std::set<QString> selected;
    std::vector<PersonChip*> chips;
    for (const Person& person : picked_) {
        selected.insert(person.mxid);
        // Made in the flow, so it takes the flow's scale at once.
        auto* chip = new PersonChip(person, chips_);
        connect(chip, &PersonChip::removeRequested, this, [this](const Person& p) { toggle(p); });
        chips.push_back(chip);
    }
    chips_->setChips(chips);
    // The flow is hidden when nobody is picked, so it takes no room above the results.
    chips_->setVisible(!picked_.empty());
    search_->setSelected(std::move(selected));
}

// ---- step two

GroupPhotoButton::GroupPhotoButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("new-group-photo"));
    setScaledFixedSize(this, QSizeF(64, 64));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(AppLocalizations::of(this).text("groupsChangePhoto"));
}

// The old picture is cleared first, so no file, or one that cannot be read as an image, brings
// back the camera glyph.
void GroupPhotoButton::setPicture(const std::optional<OutgoingFile>& file) {
    picture_ = QImage();
    if (file) {
        QImageReader reader(file->path);
        // Applies the orientation stored in the file; without it photos taken with a turned camera
        // could show sideways.
        reader.setAutoTransform(true);
        const QImage read = reader.read();
        // The shorter side is brought to 128, twice the button's 64 app pixels, and the longer one
        // keeps the ratio: 2000 by 1000 becomes 256 by 128.
        if (!read.isNull())
            picture_ = read.scaled(128, 128, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    update();
}

void GroupPhotoButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (picture_.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.accent);
        p.drawEllipse(box);
        paintGlyph(p, box, Glyph::photo_camera, theme.colors.onAccent, 26 * theme.metrics.scale);
        return;
    }
    // The picture fills the circle and its overhang is cut off. In a box of 64, a picture of 256
    // by 128 is drawn 128 by 64 around the centre, from x -32 to 96, so its middle half shows.
    QPainterPath circle;
    circle.addEllipse(box);
    p.setClipPath(circle);
    const QSizeF s = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s), picture_);
}


NewGroupScreen::NewGroupScreen(Uses uses, std::vector<Person> members, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), members_(std::move(members)) {
    setObjectName(QStringLiteral("new-group"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("groupsNewGroup"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &NewGroupScreen::backRequested);
    column->addWidget(scaffold_);
    auto* list = new GroupedList(scaffold_);
    auto* card = list->add(new SectionCard);
    auto* top = card->add(new QWidget);
    auto* row = new QHBoxLayout(top);
    setScaledMargins(this, row, QMarginsF(16, 12, 16, 12));
    setScaledSpacing(this, row, 16);
    photoButton_ = new GroupPhotoButton(top);
    connect(photoButton_, &QAbstractButton::clicked, this, &NewGroupScreen::choosePhoto);
    row->addWidget(photoButton_);
    name_ = new QLineEdit(top);
    name_->setObjectName(QStringLiteral("new-group-name"));
    name_->setPlaceholderText(AppLocalizations::of(this).text("groupsGroupName"));
    name_->setMaxLength(kNameLimit);
    name_->setFrame(false);
    name_->setFont(Theme::of(this).text.rowTitle.font());
    keepSentenceCase(name_);
    // textEdited comes only from typing, so code that sets the name itself must call refresh()
    // too.
    connect(name_, &QLineEdit::textEdited, this, [this] { refresh(); });
    // Return takes the same path as the button; create() ignores it while the name is blank.
    connect(name_, &QLineEdit::returnPressed, this, &NewGroupScreen::create);
    row->addWidget(name_, 1);
    list->add(new SectionHeader(AppLocalizations::of(this).members(static_cast<std::int64_t>(members_.size()) + 1)));
    // A group of the user alone gets the header with a count of 1 and no list.
    if (!members_.empty()) {
        auto* people = new contacts::PersonTiles;
        people->setObjectName(QStringLiteral("new-group-people"));
        people->setTappable(false);
        people->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const ServiceAccountIds& ids = uses_.accounts;
        std::vector<contacts::PersonTileRow> rows;
        for (const Person& person : members_) {
            contacts::PersonTileRow tile;
            tile.person = person;
            tile.status = contacts::personStatus(AppLocalizations::of(this), ids, person, {});
            rows.push_back(tile);
        }
        // The list's own scroll bar is off, so it is given the height of all its rows plus 16.
        setScaledFixedHeight(people, static_cast<double>(members_.size()) * kContactsMetrics.personRowHeight + 16);
        people->setRows(std::move(rows), QString());
        list->add(people);
    }
    scaffold_->setBody(list);
    create_ = new GroupFab(AppLocalizations::of(this).text("groupsCreate"), Glyph::check, [this] { create(); });
    create_->setObjectName(QStringLiteral("new-group-create"));
    scaffold_->setFab(create_);
    // Starts with the create button hidden, as the name is still empty.
    refresh();
}

NewGroupScreen::~NewGroupScreen() = default;

void NewGroupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing focuses the name, so coming back to the page does not move the focus
    // again.
    if (!focused_) {
        focused_ = true;
        name_->setFocus();
    }
}

// A name of spaces only counts as empty, and a running create blocks a second one.
bool NewGroupScreen::ready() const { return !busy_ && !name_->text().trimmed().isEmpty(); }

// The button is hidden, not disabled, without a name. While a create runs the field is read-only,
// so the name on the page stays the one that was sent.
void NewGroupScreen::refresh() {
    create_->setVisible(!name_->text().trimmed().isEmpty());
    create_->setBusy(busy_);
    name_->setReadOnly(busy_);
}

// Keeps the file for createGroup() and shows it on the button, so both change together; nullopt
// means a group without a photo.
void NewGroupScreen::setPhoto(std::optional<OutgoingFile> photo) {
    photo_ = std::move(photo);
    photoButton_->setPicture(photo_);
}

void NewGroupScreen::choosePhoto() {
    if (busy_) return;
    tasks_.spawn(choosing());
}

QCoro::Task<void> NewGroupScreen::choosing() {
    auto sheet = tasks_.run(chooseAvatar(this, photo_.has_value(), *uses_.picking));
    std::optional<AvatarChoice> choice = co_await std::move(sheet);
    // A sheet closed without a choice leaves the photo as it was. busy_ is checked again because a
    // create may have started while the sheet was open, and the photo must not change under it.
    if (!choice || busy_) co_return;
    setPhoto(choice->file);
}

void NewGroupScreen::create() {
    if (!ready()) return;
    // Set before the task starts, so a second click or Return is stopped by ready().
    busy_ = true;
    refresh();
    tasks_.spawn(creating(name_->text().trimmed()));
}

// The name is taken by value, so it stays valid in the coroutine while the request is awaited.
QCoro::Task<void> NewGroupScreen::creating(QString name) {
    std::vector<QString> ids;
    for (const Person& person : members_) ids.push_back(person.mxid);
    try {
        auto make = tasks_.run(uses_.groups->createGroup(name, std::move(ids), photo_));
        const QString roomId = co_await std::move(make);
        // Busy stays: the page goes.
        Q_EMIT createdRequested(roomId, name);
    } catch (const ChatException& e) {
        // The page becomes usable again with its name, photo and people kept, so the user can try
        // once more.
        busy_ = false;
        refresh();
        showChatError(this, e);
    }
}

// ---- adding one member

AddMemberScreen::AddMemberScreen(Uses uses, QString chatId, std::set<QString> memberIds, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("add-member"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(AppLocalizations::of(this).text("groupsAddMember"), this);
    connect(scaffold, &GroupedScaffold::backRequested, this, &AddMemberScreen::backRequested);
    column->addWidget(scaffold);
    contacts::PeopleSearchOptions options;
    options.onPick = [this](const Person& person) { add(person); };
    // People already in the group are left out of the search, as are the service accounts added
    // below.
    options.excluded = std::move(memberIds);
    for (const QString& id : serviceIds(uses_.people.accounts)) options.excluded.insert(id);
    options.autofocus = false;
    search_ = new contacts::PeopleSearch(uses_.people, std::move(options), scaffold);
    scaffold->setBody(search_);
}

AddMemberScreen::~AddMemberScreen() = default;

// Picks made while an invitation is running are dropped, not queued.
void AddMemberScreen::add(const Person& person) {
    if (busy_) return;
    busy_ = true;
    tasks_.spawn(adding(person));
}

// Takes the person by value, because the reference given to onPick need not outlive the first
// co_await.
QCoro::Task<void> AddMemberScreen::adding(Person person) {
    try {
        auto invite = tasks_.run(uses_.groups->addMember(chatId_, person.mxid));
        co_await std::move(invite);
        // Cleared before the signal, since its handler pops the page; nothing touches the page
        // after that.
        busy_ = false;
        Q_EMIT doneRequested();
    } catch (const ChatException& e) {
        busy_ = false;
        showChatError(this, e);
    } catch (...) {
        // Other errors also free the page for another pick, then go on to the task's owner.
        busy_ = false;
        throw;
    }
}

AddMemberRow::AddMemberRow(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    setObjectName(QStringLiteral("add-member-row"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(scaledPixels(this, 58));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The row may be built without an action; a click then does nothing.
        if (action_) action_();
    });
}

QSize AddMemberRow::sizeHint() const { return {scaledPixels(this, 300), scaledPixels(this, 58)}; }

void AddMemberRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        // The constructor measured at the scale known then. A row made without a parent may get
        // another scale once it is placed, so the height is set again and the layout is told.
        setMinimumHeight(scaledPixels(this, 58));
        updateGeometry();
    }
}

void AddMemberRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = theme.metrics.scale;
    // Centred in height: at scale 1 a row of 58 leaves 6 above and below the badge of 46.
    const QRectF badge(15 * k, (height() - 46 * k) / 2.0, 46 * k, 46 * k);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.accent);
    p.drawEllipse(badge);
    paintGlyph(p, badge, Glyph::person_add, theme.colors.onAccent, 24 * k);
    const TextStyle& style = theme.text.rowTitle;
    p.setFont(style.font());
    p.setPen(theme.colors.accentText);
    // At scale 1 the badge ends at 15 + 46 = 61, so the text starts at 72. In a very narrow row
    // the text width stops at 0 instead of going negative.
    const double left = badge.right() + 11 * k;
    p.drawText(QRectF(left, 0, std::max(0.0, width() - left - 12 * k), height()), Qt::AlignLeft | Qt::AlignVCenter,
               AppLocalizations::of(this).text("groupsAddMember"));
}

// ---- opening

NewGroupMembersScreen::Uses newGroupMembersUses(ProviderContainer& container) {
    return {contacts::peopleSearchUses(container)};
}

NewGroupScreen::Uses newGroupUses(ProviderContainer& container) {
    NewGroupScreen::Uses uses;
    uses.groups = groupRef<GroupOps>(container.read(chatServiceProvider), &ChatService::groups);
    uses.picking = container.read(avatarPickingProvider);
    uses.accounts = container.read(serviceAccountsProvider);
    return uses;
}

AddMemberScreen::Uses addMemberUses(ProviderContainer& container) {
    AddMemberScreen::Uses uses;
    uses.groups = groupRef<GroupOps>(container.read(chatServiceProvider), &ChatService::groups);
    uses.people = contacts::peopleSearchUses(container);
    return uses;
}

// With an active chat pane in column form the chat opens there and the page stack is left alone.
// Otherwise the chat is opened first and the stack is trimmed after it.
void openCreatedChat(QWidget* from, ProviderContainer& container, const QString& id, const QString& name) {
    auto active = container.notifier(chatPaneActiveProvider);
    if (active->state() && active->column()) {
        openChat(from, container, id, name);
        return;
    }
    // Looked up before the chat opens, so the trimming does not depend on where from stands
    // afterwards. Without a stack nothing is trimmed.
    PageStack* pages = PageStack::of(from);
    openChat(from, container, id, name);
    if (pages) pages->removeAboveFirst();
}

void openNewGroup(QWidget* from, ProviderContainer& container) {
    // The container is captured by reference here and in the handlers inside, so it must outlive
    // the pages. Each handler has its page as context and is disconnected when that page is
    // destroyed.
    openSection(from, container, [&container](QWidget* parent) -> QWidget* {
        auto* step = new NewGroupMembersScreen(newGroupMembersUses(container), parent);
        QObject::connect(step, &NewGroupMembersScreen::backRequested, step, [step] { PageStack::popPageOf(step); });
        QObject::connect(step, &NewGroupMembersScreen::nextRequested, step,
                         [step, &container](const std::vector<Person>& people) {
                             // The stack is looked up when the user goes on, and before the second
                             // page is made, so no page is built that has nowhere to go.
                             PageStack* stack = PageStack::of(step);
                             if (!stack) return;
                             auto* next = new NewGroupScreen(newGroupUses(container), people);
                             // Back pops the second page only; nothing here closes the first or
                             // clears its picks.
                             QObject::connect(next, &NewGroupScreen::backRequested, next,
                                              [next] { PageStack::popPageOf(next); });
                             QObject::connect(next, &NewGroupScreen::createdRequested, next,
                                              [next, &container](const QString& id, const QString& name) {
                                                  openCreatedChat(next, container, id, name);
                                              });
                             stack->push(next, QStringLiteral("new-group"));
                         });
        return step;
    });
}

void openAddMember(QWidget* from, ProviderContainer& container, const QString& chatId,
                   const std::set<QString>& memberIds) {
    auto* screen = new AddMemberScreen(addMemberUses(container), chatId, memberIds);
    QObject::connect(screen, &AddMemberScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    // Success closes the page just as back does, with no result passed on; the opener has to read
    // the members again itself, as the rights page does when it shows again.
    QObject::connect(screen, &AddMemberScreen::doneRequested, screen, [screen] { PageStack::popPageOf(screen); });
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(screen, QStringLiteral("add-member"), chatId);
        return;
    }
    // The builder hands over the screen made above and ignores the parent it is given, so it can
    // serve only a single call.
    openSection(from, container, [screen](QWidget*) -> QWidget* { return screen; });
}

} // namespace tolm
