/*
 * Lets the user choose who sees a story and edit the list of people behind each audience, in a
 * bottom sheet with two pages. The main page has a row per audience; the other page serves all
 * four lists, and page_ says which one it shows. openPage copies a saved list into picked_, toggle
 * edits that copy and saveList writes it back, so leaving with back drops the edits. State lives
 * in the sheet's fields, and refresh pushes it to the rows and the list after a change. done
 * builds the choices that showStoryPrivacySheet returns, and storyPrivacyUses supplies the people
 * and the close friends calls.
 */
#include "features/stories/story_privacy_sheet.h"

#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/chat_service.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "features/stories/close_friends.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_posting_metrics.h"
#include "widgets/theme/theme.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace tolm {

namespace {

const StoryPrivacySheetMetrics& kSheetM = kStoryPostingMetrics.sheet;

// Ends the object name of a row, as in story-privacy-contacts. The switch has no default, so a
// compiler can warn when a new kind is not handled; the last return serves values outside the
// enum.
const char* kindName(StoryPrivacyKind kind) {
    switch (kind) {
    case StoryPrivacyKind::everyone: return "everyone";
    case StoryPrivacyKind::contacts: return "contacts";
    case StoryPrivacyKind::closeFriends: return "closeFriends";
    case StoryPrivacyKind::selected: return "selected";
    }
    return "everyone";
}

// Ends the object name of the shared list page, which is renamed in showPage each time it shows a
// list.
const char* pageName(StoryPrivacySheet::Page page) {
    using P = StoryPrivacySheet::Page;
    switch (page) {
    case P::main: return "main";
    case P::exceptEveryone: return "exceptEveryone";
    case P::exceptContacts: return "exceptContacts";
    case P::closeFriends: return "closeFriends";
    case P::selected: return "selected";
    }
    return "main";
}

// Everyone and contacts lead to the people left out of them, while the other two lead to the
// people let in.
StoryPrivacySheet::Page pageOf(StoryPrivacyKind kind) {
    using P = StoryPrivacySheet::Page;
    switch (kind) {
    case StoryPrivacyKind::everyone: return P::exceptEveryone;
    case StoryPrivacyKind::contacts: return P::exceptContacts;
    case StoryPrivacyKind::closeFriends: return P::closeFriends;
    case StoryPrivacyKind::selected: return P::selected;
    }
    return P::selected;
}

// Keeps the order of the people, one id for each entry.
std::vector<std::int64_t> idsOf(const std::vector<StoryPerson>& people) {
    std::vector<std::int64_t> ids;
    ids.reserve(people.size());
    for (const auto& p : people) ids.push_back(p.peer);
    return ids;
}

// buildMain pairs this order with its titles by index, so the two arrays must be changed together.
constexpr StoryPrivacyKind kKinds[] = {StoryPrivacyKind::everyone, StoryPrivacyKind::contacts,
                                       StoryPrivacyKind::closeFriends, StoryPrivacyKind::selected};

// One audience: badge, title, the detail line (a tap there opens its list)
// and the round mark of the chosen one.
class KindRow final : public QWidget {
public:
    KindRow(StoryPrivacyKind kind, QString title, QWidget* parent) : QWidget(parent), kind_(kind), title_(std::move(title)) {
        setObjectName(QStringLiteral("story-privacy-") + QLatin1String(kindName(kind)));
        setScaledFixedHeight(this, kSheetM.rowHeight);
        setCursor(Qt::PointingHandCursor);
        // An empty child that draws nothing itself: the round mark is painted in paintEvent, and
        // this widget follows its place and is visible only while the row is chosen. It lets mouse
        // events through, so a tap on the mark still reaches the row.
        mark_ = new QWidget(this);
        mark_->setObjectName(QStringLiteral("story-privacy-chosen"));
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark_->hide();
    }
    // An empty detail changes both the layout and the taps: the title takes the full height and
    // the whole row chooses.
    void set(bool chosen, QString detail) {
        chosen_ = chosen;
        detail_ = std::move(detail);
        mark_->setVisible(chosen);
        update();
    }
    StoryPrivacyKind kind() const { return kind_; }
    // The lower half of the row, between the badge and the round mark. Painting and tap handling
    // both use it, so the area that reacts stays the one where the text is drawn.
    QRectF detailRect() const {
        const double k = Theme::of(this).metrics.appScale();
        const double left = (kSheetM.side + kSheetM.badgeSize + kSheetM.gap) * k;
        return QRectF(left, height() / 2.0, width() - left - (kSheetM.side + kSheetM.radioSize + kSheetM.gap) * k, height() / 2.0);
    }
    std::function<void()> onChoose;
    std::function<void()> onDetail;

protected:
    void resizeEvent(QResizeEvent*) override {
        const double k = Theme::of(this).metrics.appScale();
        const int size = int(kSheetM.radioSize * k);
        mark_->setGeometry(int(width() - (kSheetM.side + kSheetM.radioSize) * k), (height() - size) / 2, size, size);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the row and let go outside does nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        // The detail wins within its own area, but only when there is text and a handler;
        // otherwise the tap counts as choosing the row.
        if (!detail_.isEmpty() && detailRect().contains(event->position()) && onDetail) onDetail();
        else if (onChoose) onChoose();
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        const double k = theme.metrics.appScale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF badge(kSheetM.side * k, (height() - kSheetM.badgeSize * k) / 2, kSheetM.badgeSize * k, kSheetM.badgeSize * k);
        // These starting values are the ones for everyone, which is why its case below only
        // breaks.
        int slot = kSheetM.everyoneSlot;
        Glyph glyph = Glyph::campaign;
        switch (kind_) {
        case StoryPrivacyKind::everyone: break;
        case StoryPrivacyKind::contacts: slot = kSheetM.contactsSlot; glyph = Glyph::person; break;
        case StoryPrivacyKind::closeFriends: slot = kSheetM.closeFriendsSlot; glyph = Glyph::star; break;
        case StoryPrivacyKind::selected: slot = kSheetM.selectedSlot; glyph = Glyph::group; break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.nameColor(slot));
        p.drawEllipse(badge);
        paintGlyph(p, badge, glyph, theme.colors.onAccent, kSheetM.glyphSize * k);
        const double left = badge.right() + kSheetM.gap * k;
        const double right = width() - (kSheetM.side + kSheetM.radioSize + kSheetM.gap) * k;
        // With a detail the title sits at the bottom of the upper half and the detail at the top
        // of the lower half, so the two lines meet in the middle of the row.
        const QRectF top(left, 0, right - left, detail_.isEmpty() ? height() : height() / 2.0);
        p.setFont(theme.text.rowTitle.font());
        p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
        p.drawText(top, Qt::AlignLeft | (detail_.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom), title_);
        if (!detail_.isEmpty()) {
            p.setFont(theme.text.rowSubtitle.font());
            p.setPen(theme.colors.accent);
            p.drawText(detailRect(), Qt::AlignLeft | Qt::AlignTop, detail_ + QStringLiteral(" \u203A"));
        }
        const QRectF radio(width() - (kSheetM.side + kSheetM.radioSize) * k, (height() - kSheetM.radioSize * k) / 2,
                           kSheetM.radioSize * k, kSheetM.radioSize * k);
        const double border = kSheetM.radioBorder * k;
        p.setPen(QPen(chosen_ ? theme.colors.accent : theme.colors.hint, border));
        p.setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of the path. Moving the path in by half the
        // border keeps the whole ring inside its square.
        p.drawEllipse(radio.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        if (chosen_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            // The ring covers one border width, so an inset of two leaves a gap one border wide
            // between ring and dot.
            p.drawEllipse(radio.adjusted(border * 2, border * 2, -border * 2, -border * 2));
        }
    }

private:
    StoryPrivacyKind kind_;
    QString title_;
    QString detail_;
    bool chosen_ = false;
    QWidget* mark_;
};

// Colours the text through the palette and wraps it, so long translations grow downwards instead
// of widening the sheet.
QLabel* makeText(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    label->setWordWrap(true);
    return label;
}

} // namespace

const NotifierProvider<StoryChoicesNotifier> storyChoicesProvider(
    QStringLiteral("storyChoicesProvider"), [](Ref&) { return std::make_shared<StoryChoicesNotifier>(); });

// Finds the people who can be put on a list: partners of direct Telegram chats whose id is the
// prefix, a number and the given server. With the server "home", an id made of the prefix, 42 and
// ":home" gives peer 42. Chats that do not fit are passed over without an error.
std::vector<StoryPerson> storyPeopleOf(const std::vector<ChatSummaryPtr>& chats, const std::optional<QString>& account,
                                       const QString& server) {
    // Refuses signs, leading zeros and an empty id. Nineteen digits can still be more than 64 bits
    // hold, for example nineteen nines, which is why the conversion below is checked as well.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,18}$"));
    const QString prefix = QStringLiteral("@telegram=_");
    const QString suffix = QLatin1Char(':') + server;
    std::vector<StoryPerson> out;
    std::set<std::int64_t> seen;
    for (const ChatSummaryPtr& chat : chats) {
        if (!chat || chat->network != ChatNetwork::telegram || chat->forumId || !chat->isDirect) continue;
        // A chat is dropped only when both accounts are known and differ; one without a receiver
        // is kept for any account.
        if (account && chat->receiver && *chat->receiver != *account) continue;
        // Without a server name the end of the id cannot be checked, so no chat is taken.
        if (!chat->partnerId || server.isEmpty()) continue;
        const QString& partner = *chat->partnerId;
        if (!partner.startsWith(prefix) || !partner.endsWith(suffix)) continue;
        // The prefix has no colon and the suffix starts with one, so they cannot overlap and the
        // length is not negative. It can be zero, which the digits check refuses.
        const QString id = partner.mid(prefix.size(), partner.size() - prefix.size() - suffix.size());
        if (!digits.match(id).hasMatch()) continue;
        bool ok = false;
        const std::int64_t peer = id.toLongLong(&ok);
        // When a peer has several chats, the first in the list gives the name and avatar and later
        // ones are dropped.
        if (!ok || peer <= 0 || !seen.insert(peer).second) continue;
        out.push_back(StoryPerson{peer, chat->title, chat->avatarUrl, partner});
    }
    // Sorted without regard to case; people whose names are then equal keep their order from the
    // chat list.
    std::stable_sort(out.begin(), out.end(), [](const StoryPerson& a, const StoryPerson& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

// ---- the people list

StoryPeopleList::StoryPeopleList(QWidget* parent) : ScrolledRows(parent) {
    setMouseTracking(true);
}

// picked may hold peers that are not in people, such as those a search hides. The rows just look
// themselves up in it, so the extra ids do no harm here.
void StoryPeopleList::setPeople(std::vector<StoryPerson> people, std::vector<std::int64_t> picked) {
    people_ = std::move(people);
    picked_ = std::move(picked);
    setOffset(scrollOffset());
    update();
}

// Gives the row among the people now shown, or -1 for a peer that is unknown or filtered out.
int StoryPeopleList::rowOf(std::int64_t peer) const {
    for (std::size_t i = 0; i < people_.size(); ++i)
        if (people_[i].peer == peer) return int(i);
    return -1;
}

int StoryPeopleList::rowPixels() const {
    return int(kSheetM.rowHeight * Theme::of(this).metrics.appScale());
}

// Only reports the tap. The sheet changes its own picks and hands them back through setPeople, so
// picked_ here is a copy for painting. Rows out of range are ignored.
void StoryPeopleList::pickRow(int row) {
    if (row >= 0 && row < int(people_.size()) && onToggle) onToggle(people_[std::size_t(row)].peer);
}

void StoryPeopleList::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const double k = theme.metrics.appScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Skips the rows scrolled off the top: with an offset of 130 and rows of 56 pixels it starts
    // at row 2, whose upper part is cut off. The inner max avoids dividing by zero if the height
    // rounds down to 0.
    const int first = std::max(0, scrollOffset() / std::max(1, rowPixels()));
    for (int row = first; row < rowCount(); ++row) {
        const QRect box = rowRect(row);
        // Rows run downwards, so once one starts below the widget the rest do too.
        if (box.top() > height()) break;
        const StoryPerson& person = people_[std::size_t(row)];
        const QRectF avatar(kSheetM.side * k, box.top() + (box.height() - kSheetM.badgeSize * k) / 2, kSheetM.badgeSize * k,
                            kSheetM.badgeSize * k);
        // A person without an mxid still gets an id of their own, such as telegram-42.
        const QString id = person.mxid.value_or(QStringLiteral("telegram-") + QString::number(person.peer));
        paintAvatar(p, avatar, theme, id, person.name, QImage());
        const QRectF check(width() - (kSheetM.side + kSheetM.radioSize) * k, box.top() + (box.height() - kSheetM.radioSize * k) / 2,
                           kSheetM.radioSize * k, kSheetM.radioSize * k);
        const double left = avatar.right() + kSheetM.gap * k;
        const QRectF name(left, box.top(), check.left() - kSheetM.gap * k - left, box.height());
        p.setFont(theme.text.rowTitle.font());
        p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
        p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(person.name, Qt::ElideRight, int(name.width())));
        const bool on = std::find(picked_.begin(), picked_.end(), person.peer) != picked_.end();
        const double border = kSheetM.radioBorder * k;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(check);
            paintGlyph(p, check, Glyph::check, theme.colors.onAccent, kSheetM.radioSize * k * 0.8);
        } else {
            p.setPen(QPen(theme.colors.hint, border));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(check.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        }
    }
}

// ---- the sheet

StoryPrivacySheet::StoryPrivacySheet(Uses uses, StoryPrivacy privacy, Options options, QWidget* parent)
    : QDialog(parent), uses_(std::move(uses)), options_(options), kind_(privacy.kind), pinned_(options.pinned),
      noForwards_(options.noForwards) {
    setObjectName(QStringLiteral("story-privacy-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    // The given users belong to the given kind only, so the other lists start empty. Users passed
    // with closeFriends are not taken over, since that list is read by readCloseFriends.
    switch (privacy.kind) {
    case StoryPrivacyKind::everyone: exceptEveryone_ = privacy.users; break;
    case StoryPrivacyKind::contacts: exceptContacts_ = privacy.users; break;
    case StoryPrivacyKind::selected: selected_ = privacy.users; break;
    case StoryPrivacyKind::closeFriends: break;
    }
    if (uses_.people) people_ = uses_.people();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    // The order counts: showPage takes the widget at index 0 as the main page. Both pages must
    // exist before the first showPage, because refresh writes to their widgets.
    pages_->addWidget(buildMain());
    pages_->addWidget(buildList());
    column->addWidget(pages_);
    setScaledMinimumWidth(this, kSheetM.minWidth);
    setMinimumHeight(scaledPixels(this, kSheetM.minHeight));
    if (uses_.peopleChanged)
        peopleWatch_ = uses_.peopleChanged([this] {
            // Only the people are read again. picked_ is left alone, so a change in the chat list
            // does not undo picks in progress.
            if (uses_.people) people_ = uses_.people();
            refresh();
        });
    showPage(options_.closeFriendsOnly ? Page::closeFriends : Page::main);
    if (options_.closeFriendsOnly) picked_.clear();
    // Comes last because the task starts at once and, with no closeFriends function, runs to its
    // end without waiting; its refresh needs the finished pages.
    tasks_.spawn(readCloseFriends());
}

StoryPrivacySheet::~StoryPrivacySheet() = default;

QWidget* StoryPrivacySheet::buildMain() {
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    const auto l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const double k = theme.metrics.appScale();
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("story-privacy-main"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, int(kSheetM.headerTop * k), 0, int(kSheetM.buttonSide * k));
    col->setSpacing(0);
    auto* title = makeSheetTitle(l10n.text(options_.edit ? "storyPrivacyEditTitle" : "storyPrivacyShareTitle"), theme, page);
    title->setObjectName(QStringLiteral("story-privacy-title"));
    col->addWidget(title);
    auto* who = makeText(l10n.text("storyPrivacyWho"), theme.text.sectionHeader,
                         theme.text.sectionHeader.colorOr(theme.colors.sectionHeaderText), page);
    who->setContentsMargins(int(kSheetM.side * k), int(kSheetM.side * k / 2), int(kSheetM.side * k), int(kSheetM.side * k / 2));
    col->addWidget(who);
    // In the order of kKinds, which the loop below indexes together with this.
    const char* titles[] = {"storyPrivacyEveryone", "storyPrivacyContacts", "storyPrivacyCloseFriends",
                            "storyPrivacySelected"};
    for (int i = 0; i < 4; ++i) {
        auto* row = new KindRow(kKinds[i], l10n.text(titles[i]), page);
        const StoryPrivacyKind kind = kKinds[i];
        row->onChoose = [this, kind] { choose(kind); };
        // A tap on the detail both chooses the audience and opens its list. Going back from the
        // list keeps the audience chosen.
        row->onDetail = [this, kind] {
            kind_ = kind;
            openPage(pageOf(kind));
        };
        kindRows_.push_back(row);
        col->addWidget(row);
    }
    // When editing, these switches are not made, which is why setPinned and setAllowScreenshots
    // test their pointers. The values from the options still go into the result.
    if (!options_.edit) {
        col->addWidget(new Hairline(std::nullopt, page));
        // The switch says what is allowed while the field says what is forbidden, so the value is
        // turned round here and again in setAllowScreenshots.
        screenshots_ = new SwitchRow(l10n.text("storyAllowScreenshots"), std::nullopt, !noForwards_, page);
        screenshots_->setObjectName(QStringLiteral("story-allow-screenshots"));
        screenshots_->setOnChanged([this](bool on) { setAllowScreenshots(on); });
        col->addWidget(screenshots_);
        keep_ = new SwitchRow(l10n.text("storyKeepOnPage"), std::nullopt, pinned_, page);
        keep_->setObjectName(QStringLiteral("story-keep"));
        keep_->setOnChanged([this](bool on) { setPinned(on); });
        col->addWidget(keep_);
        auto* info = makeText(l10n.storyKeepInfo(24), theme.text.sectionNote,
                              theme.text.sectionNote.colorOr(theme.colors.textSecondary), page);
        info->setContentsMargins(int(kSheetM.side * k), 0, int(kSheetM.side * k), int(kSheetM.side * k / 2));
        col->addWidget(info);
    }
    col->addStretch(1);
    auto* confirm = makeSheetButton(l10n.text(options_.edit ? "storyPrivacySave" : "storyPrivacyPost"), theme, page);
    confirm->setObjectName(QStringLiteral("story-privacy-done"));
    connect(confirm, &QPushButton::clicked, this, [this] { done(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(int(kSheetM.buttonSide * k), int(kSheetM.buttonSide * k), int(kSheetM.buttonSide * k), 0);
    buttonRow->addWidget(confirm);
    col->addLayout(buttonRow);
    return page;
}

// Builds the one page used for all four lists. The title and the button are made without text,
// because refresh fills them in for the list being shown.
QWidget* StoryPrivacySheet::buildList() {
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    const auto l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const double k = theme.metrics.appScale();
    listPage_ = new QWidget(this);
    auto* col = new QVBoxLayout(listPage_);
    col->setContentsMargins(0, 0, 0, int(kSheetM.buttonSide * k));
    col->setSpacing(0);
    PageBar bar = makePageBar(QString(), theme, listPage_);
    bar.back->setObjectName(QStringLiteral("story-privacy-back"));
    bar.back->setToolTip(l10n.text("storyPrivacyBack"));
    connect(bar.back, &QToolButton::clicked, this, [this] { back(); });
    listTitle_ = bar.title;
    col->addWidget(bar.bar);
    search_ = new QLineEdit(listPage_);
    search_->setObjectName(QStringLiteral("story-privacy-search"));
    search_->setPlaceholderText(l10n.text("storyPrivacySearch"));
    search_->setFont(theme.text.searchText.font());
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(int(kSheetM.side * k), int(kSheetM.side * k / 2), int(kSheetM.side * k), int(kSheetM.side * k / 2));
    searchRow->addWidget(search_);
    col->addLayout(searchRow);
    listNote_ = makeText(l10n.text("storyCloseFriendsNote"), theme.text.sectionNote,
                         theme.text.sectionNote.colorOr(theme.colors.textSecondary), listPage_);
    listNote_->setContentsMargins(int(kSheetM.side * k), 0, int(kSheetM.side * k), int(kSheetM.side * k / 2));
    col->addWidget(listNote_);
    list_ = new StoryPeopleList(listPage_);
    list_->setObjectName(QStringLiteral("story-privacy-people"));
    list_->onToggle = [this](std::int64_t peer) { toggle(peer); };
    // The list and the empty text below have the same stretch; refresh shows one of them at a
    // time, and it takes the free space.
    col->addWidget(list_, 1);
    listEmpty_ = makeText(l10n.text("storyNoTelegramContacts"), theme.text.body,
                          theme.text.body.colorOr(theme.colors.textSecondary), listPage_);
    listEmpty_->setAlignment(Qt::AlignCenter);
    col->addWidget(listEmpty_, 1);
    listDone_ = makeSheetButton(QString(), theme, listPage_);
    listDone_->setObjectName(QStringLiteral("story-privacy-list-done"));
    connect(listDone_, &QPushButton::clicked, this, [this] { saveList(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(int(kSheetM.buttonSide * k), int(kSheetM.buttonSide * k), int(kSheetM.buttonSide * k), 0);
    buttonRow->addWidget(listDone_);
    col->addLayout(buttonRow);
    return listPage_;
}

// Makes the second line of a row. It is empty only for everyone without exceptions, which leaves
// that row with no tap area for its list; the other kinds show an invitation to edit instead.
QString StoryPrivacySheet::detail(StoryPrivacyKind kind) const {
    const auto l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const std::vector<std::int64_t> users = usersOf(kind);
    const bool except = kind == StoryPrivacyKind::everyone || kind == StoryPrivacyKind::contacts;
    if (users.empty()) {
        if (kind == StoryPrivacyKind::everyone) return QString();
        return l10n.text(except ? "storyPrivacyExclude" : "storyPrivacyEditList");
    }
    // A single person is shown by name. If that peer is not among people_, for example because the
    // chats are not loaded yet, the loop finds nothing and the count text is used with 1.
    if (users.size() == 1)
        for (const auto& person : people_)
            if (person.peer == users.front())
                return except ? l10n.textWith("storyPrivacyExceptName", {{"name", person.name}}) : person.name;
    const auto n = std::int64_t(users.size());
    return l10n.plural(except ? "storyPrivacyExceptCount" : "storyPrivacyPeople", n);
}

std::vector<std::int64_t> StoryPrivacySheet::usersOf(StoryPrivacyKind kind) const {
    switch (kind) {
    case StoryPrivacyKind::everyone: return exceptEveryone_;
    case StoryPrivacyKind::contacts: return exceptContacts_;
    // Close friends that are not read yet count as none, so callers here cannot tell them from an
    // empty list.
    case StoryPrivacyKind::closeFriends: return closeFriends_.value_or(std::vector<std::int64_t>{});
    case StoryPrivacyKind::selected: return selected_;
    }
    return {};
}

// Filters by any part of the name, ignoring case and spaces around the query: " an" finds both
// Anna and Joan. A blank query keeps everyone.
std::vector<StoryPerson> StoryPrivacySheet::shownPeople() const {
    const QString q = query_.trimmed().toLower();
    std::vector<StoryPerson> out;
    for (const auto& person : people_)
        if (q.isEmpty() || person.name.toLower().contains(q)) out.push_back(person);
    return out;
}

// The first tap on an audience chooses it and a tap on the one already chosen opens its list. From
// everyone, tapping contacts only moves the mark; tapping contacts again opens its exceptions.
// Close friends and selected open at once while their list is empty, since they need people,
// whereas having no exceptions is fine.
void StoryPrivacySheet::choose(StoryPrivacyKind kind) {
    const bool already = kind_ == kind;
    kind_ = kind;
    const bool listed = kind == StoryPrivacyKind::closeFriends || kind == StoryPrivacyKind::selected;
    if (already || (listed && usersOf(kind).empty())) openPage(pageOf(kind));
    else refresh();
}

// Starts an edit on a copy of the saved list, so that list changes only through saveList. The
// query is emptied here because showPage clears the search field without a signal.
void StoryPrivacySheet::openPage(Page page) {
    query_.clear();
    switch (page) {
    case Page::main: picked_.clear(); break;
    case Page::exceptEveryone: picked_ = exceptEveryone_; break;
    case Page::exceptContacts: picked_ = exceptContacts_; break;
    case Page::closeFriends: picked_ = closeFriends_.value_or(std::vector<std::int64_t>{}); break;
    case Page::selected: picked_ = selected_; break;
    }
    showPage(page);
}

void StoryPrivacySheet::showPage(Page page) {
    const bool changed = page_ != page;
    page_ = page;
    if (search_ && !search_->text().isEmpty()) {
        // Without the blocker, clearing the field would call setQuery and run an extra refresh
        // before the pages are switched.
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    QWidget* shown = page == Page::main ? pages_->widget(0) : listPage_;
    if (page != Page::main) listPage_->setObjectName(QStringLiteral("story-privacy-") + QLatin1String(pageName(page)));
    // The first call comes from the constructor, before the sheet is visible, and so shows its
    // page without a fade.
    if (changed && pages_->currentWidget() != shown && isVisible()) {
        // The cross-fade between pages.
        auto* fade = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(fade);
        auto* anim = new QPropertyAnimation(fade, "opacity", shown);
        anim->setDuration(kSheetM.fadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // Taken off at the end so that the page is painted directly again; this also deletes the
        // effect.
        connect(anim, &QPropertyAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    pages_->setCurrentWidget(shown);
    refresh();
}

// A sheet opened just for close friends has no main page to go back to, so it closes without a
// result. Otherwise openPage drops the unsaved picks.
void StoryPrivacySheet::back() {
    if (options_.closeFriendsOnly) {
        result_.reset();
        reject();
        return;
    }
    openPage(Page::main);
}

// A new pick goes to the end, so the list keeps the order of picking and holds a peer once.
void StoryPrivacySheet::toggle(std::int64_t peer) {
    const auto it = std::find(picked_.begin(), picked_.end(), peer);
    if (it == picked_.end()) picked_.push_back(peer);
    else picked_.erase(it);
    refresh();
}

void StoryPrivacySheet::setQuery(const QString& query) {
    query_ = query;
    refresh();
}

// Called by the switch and usable from elsewhere, so the switch is set too. The snack bar tells
// what the new setting means.
void StoryPrivacySheet::setPinned(bool on) {
    pinned_ = on;
    if (keep_) keep_->setValue(on);
    const auto l10n = AppLocalizations::of(this);
    SnackHost::of(this)->replace(l10n.text(on ? "storyKeepOnSnack" : "storyKeepOffSnack"), QStringLiteral("story-keep"));
}

void StoryPrivacySheet::setAllowScreenshots(bool on) {
    noForwards_ = !on;
    if (screenshots_) screenshots_->setValue(on);
    const auto l10n = AppLocalizations::of(this);
    SnackHost::of(this)->replace(l10n.text(on ? "storyScreenshotsOnSnack" : "storyScreenshotsOffSnack"),
                                 QStringLiteral("story-allow-screenshots"));
}

// Writes the picks back to the list of the open page. Three of the lists live in this sheet and
// are done at once; close friends are stored outside it, so their page stays open until
// saveCloseFriends succeeds. Taps during a running save are ignored.
void StoryPrivacySheet::saveList() {
    if (saving_) return;
    std::vector<std::int64_t> ids = picked_;
    switch (page_) {
    case Page::main: return;
    case Page::exceptEveryone: exceptEveryone_ = std::move(ids); break;
    case Page::exceptContacts: exceptContacts_ = std::move(ids); break;
    case Page::selected: selected_ = std::move(ids); break;
    case Page::closeFriends:
        tasks_.spawn(saveCloseFriends(std::move(ids)));
        return;
    }
    listSaved();
}

// Closing with reject and no result is the normal end for a close friends sheet, even after a
// successful save: there are no story choices to return.
void StoryPrivacySheet::listSaved() {
    if (options_.closeFriendsOnly) {
        result_.reset();
        reject();
        return;
    }
    openPage(Page::main);
}

// Takes the ids by value, so they belong to the task and later picks cannot change them.
QCoro::Task<void> StoryPrivacySheet::saveCloseFriends(std::vector<std::int64_t> ids) {
    // Set before the first wait, so a second tap on the button finds it; the refresh then disables
    // the button.
    saving_ = true;
    refresh();
    std::optional<ChatException> failed;
    try {
        // A missing function takes the same path as a failed save, so the user sees an error.
        if (!uses_.saveCloseFriends) throw ChatException(ChatError::unknown, QStringLiteral("story: no close friends"));
        auto saving = uses_.saveCloseFriends(std::move(ids));
        const std::vector<StoryPerson> held = co_await tasks_.run(std::move(saving));
        // Keeps the people that the call returned, not the ids that were sent, so the sheet shows
        // what is really held.
        closeFriends_ = idsOf(held);
    } catch (const ChatException& e) {
        failed = e;
    }
    // Reset before either way out, so the refresh after an error enables the button again. The
    // page and the picks stay, and the user can retry.
    saving_ = false;
    if (failed) {
        showChatError(this, *failed);
        refresh();
        co_return;
    }
    listSaved();
}

QCoro::Task<void> StoryPrivacySheet::readCloseFriends() {
    std::vector<std::int64_t> ids;
    try {
        if (uses_.closeFriends) {
            auto reading = uses_.closeFriends();
            const std::vector<StoryPerson> people = co_await tasks_.run(std::move(reading));
            ids = idsOf(people);
        }
    } catch (const ChatException&) {
        // Not loaded: the list counts as empty, without a word.
    }
    // Has a value from here on, even after a failed read, when it is an empty list.
    closeFriends_ = ids;
    // The page can be open before the list arrives, as when the sheet was opened for close friends
    // alone; its picks are filled in now.
    if (page_ == Page::closeFriends) picked_ = ids;
    refresh();
}

void StoryPrivacySheet::done() {
    StoryPrivacy privacy{kind_, usersOf(kind_)};
    // An invalid choice does not close the sheet: the user is told to pick someone and taken to
    // the selected list. The check comes before the close friends are cleared below, so it sees
    // them as loaded.
    if (!privacy.valid()) {
        const auto l10n = AppLocalizations::of(this);
        SnackHost::of(this)->replace(l10n.text("storyChooseOnePerson"), QStringLiteral("story-privacy-one"));
        openPage(Page::selected);
        return;
    }
    // The bridge sends close-friends stories to its own saved list.
    if (kind_ == StoryPrivacyKind::closeFriends) privacy.users.clear();
    // Set before accept, so the choices are in place when the sheet closes and the waiting caller
    // asks for them.
    result_ = StoryChoices{std::move(privacy), pinned_, noForwards_};
    accept();
}

// Brings the widgets in line with the fields and changes no choice itself, so it can be called
// after any change. It needs both pages to be built.
void StoryPrivacySheet::refresh() {
    for (QWidget* w : kindRows_) {
        // buildMain puts nothing but KindRow objects into kindRows_, which this cast relies on.
        auto* row = static_cast<KindRow*>(w);
        row->set(row->kind() == kind_, detail(row->kind()));
    }
    // The rest belongs to the list page, which is filled in when it is next opened.
    if (page_ == Page::main) return;
    const auto l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    // These are the texts for the exceptions to everyone. The contacts page changes only the
    // title, since its button does the same thing.
    const char* title = "storyPrivacyExceptEveryoneTitle";
    const char* button = "storyPrivacyExcludeButton";
    switch (page_) {
    case Page::main:
    case Page::exceptEveryone: break;
    case Page::exceptContacts: title = "storyPrivacyExcludedTitle"; break;
    case Page::closeFriends: title = "storyPrivacyCloseFriends"; button = "storyPrivacySaveList"; break;
    case Page::selected: title = "storyPrivacySelectTitle"; button = "storyPrivacySaveSelected"; break;
    }
    listTitle_->setText(l10n.text(title));
    listDone_->setText(l10n.text(button));
    listDone_->setEnabled(!saving_);
    listNote_->setVisible(page_ == Page::closeFriends);
    const std::vector<StoryPerson> shown = shownPeople();
    list_->setVisible(!shown.empty());
    // Also shown when a search matches nobody, not just when there are no people at all.
    listEmpty_->setVisible(shown.empty());
    // The people are filtered but the picks are passed whole, so someone hidden by the search
    // stays picked.
    list_->setPeople(shown, picked_);
}

void StoryPrivacySheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

// ---- opening

StoryPrivacySheet::Uses storyPrivacyUses(QWidget* from, std::optional<QString> account) {
    StoryPrivacySheet::Uses uses;
    ProviderContainer* container = ProviderScope::containerOf(from);
    // Without a container or a service the functions stay empty. The sheet tests each before
    // calling it, so it still opens, with no people to show.
    if (!container) return uses;
    const std::shared_ptr<ChatService> service = container->read(chatServiceOrNoneProvider);
    if (!service) return uses;
    const std::shared_ptr<ChatRowsFeed> chats = service->chatList().watchChats();
    QString server;
    if (const auto own = service->profile().watchOwnProfile(); own && own->value()) {
        const QString& me = own->value()->userId;
        // Takes what follows the first colon, so a port in the server name is kept. With no colon
        // indexOf gives -1, the start becomes 0 and the whole id is used.
        server = me.mid(me.indexOf(QLatin1Char(':')) + 1);
    }
    // The chats are read again on each call, while the account and server stay as they were at
    // opening. Until the first rows arrive the list is empty, and peopleChanged then brings them
    // in.
    uses.people = [chats, account, server]() -> std::vector<StoryPerson> {
        if (!chats || !chats->value()) return {};
        return storyPeopleOf(*chats->value(), account, server);
    };
    if (chats)
        uses.peopleChanged = [chats](std::function<void()> changed) {
            // The sheet keeps what listen returns in peopleWatch_.
            return chats->listen([changed = std::move(changed)](const ChatRows&) { changed(); });
        };
    // The container is held as a plain pointer, so it must outlive the calls the sheet makes
    // through these functions.
    uses.closeFriends = [container, account]() { return loadCloseFriends(*container, account); };
    uses.saveCloseFriends = [container, service, account](std::vector<std::int64_t> peers) {
        return saveCloseFriendsOf(*container, service, std::move(peers), account);
    };
    return uses;
}

// Opens the sheet over from and waits for it to close. The result is empty when the sheet was left
// without done, so callers must treat that as no change.
QCoro::Task<std::optional<StoryChoices>> showStoryPrivacySheet(QWidget* from, std::optional<QString> account,
                                                               StoryPrivacy privacy, StoryPrivacySheet::Options options) {
    auto* sheet = new StoryPrivacySheet(storyPrivacyUses(from, account), std::move(privacy), options, from);
    auto waiting = openAndWait(sheet, [](StoryPrivacySheet& s) { return s.result(); });
    std::optional<StoryChoices> result = co_await std::move(waiting);
    co_return result;
}

} // namespace tolm
