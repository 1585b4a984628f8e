#include "features/input/forward_box.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_texts.h"
#include "data/forward_targets.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/forward_text.h"
#include "widgets/theme/theme.h"

#include "base/clock.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {
namespace {

// The box's measures: its width, the rows' height and the list's bounds.
constexpr int kBoxWidth = 364;
constexpr int kRowHeight = 56;
constexpr int kListMin = 492;
constexpr int kListMax = 1476;
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kStatusRole = Qt::UserRole + 3;
constexpr int kOnlineRole = Qt::UserRole + 4;
constexpr int kChosenRole = Qt::UserRole + 5;
constexpr int kSavedRole = Qt::UserRole + 6;
constexpr double kAvatar = 42;

// One target row: the avatar (shrunk in an accent ring with a check while
// chosen), the title and the status line.
class RowPainter final : public QStyledItemDelegate {
public:
    explicit RowPainter(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Theme& theme = Theme::of(view_);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) p->fillRect(row, theme.colors.rowHover);
        const bool chosen = index.data(kChosenRole).toBool();
        const QString title = index.data(Qt::DisplayRole).toString();
        QRectF avatar(row.left() + 16, row.top() + 7, kAvatar, kAvatar);
        if (chosen) {
            p->setPen(QPen(theme.colors.accent, 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(avatar.adjusted(1, 1, -1, -1));
            const double inset = kAvatar * (1 - 36.0 / 42.0) / 2;
            avatar = avatar.adjusted(inset, inset, -inset, -inset);
        }
        if (index.data(kSavedRole).toBool()) paintSavedAvatar(*p, avatar, theme);
        else paintAvatar(*p, avatar, theme, index.data(kIdRole).toString(), title, QImage());
        if (chosen) {
            const QRectF disc(row.left() + 16 + 24, row.top() + 7 + 24, 20, 20);
            p->setPen(QPen(theme.colors.background, 2));
            p->setBrush(theme.colors.accent);
            p->drawEllipse(disc);
            QPen check(theme.colors.onAccent, 2);
            check.setCapStyle(Qt::RoundCap);
            p->setPen(check);
            const QPointF c = disc.center();
            p->drawPolyline(QPolygonF{c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)});
        }
        const int textLeft = row.left() + 74;
        const int textWidth = std::max(0, row.right() - 16 - textLeft);
        QFont titleFont = theme.text.chatName.font();
        p->setFont(titleFont);
        p->setPen(chosen ? theme.colors.accentText : theme.colors.text);
        p->drawText(QRect(textLeft, row.top() + 9, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
        p->setFont(theme.text.chatPreview.font());
        p->setPen(index.data(kOnlineRole).toBool() ? theme.colors.accentText : theme.colors.textSecondary);
        p->drawText(QRect(textLeft, row.top() + 30, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(kStatusRole).toString(), Qt::ElideRight, textWidth));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, kRowHeight); }

private:
    QWidget* view_;
};

} // namespace

ForwardBox::ForwardBox(ProviderContainer& container, bool many, QWidget* parent)
    : ThemedDialog(parent), container_(container), service_(container.read(chatServiceProvider)),
      picking_(many, [service = service_]() { return service->chatList().openSavedMessages(); }), many_(many) {
    setObjectName(QStringLiteral("forward-box"));
    // A window does not take its parent's language by itself.
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(this);
    setTitle(l10n.text("forwardBoxTitle"));
    titleLabel()->setObjectName(QStringLiteral("forward-title"));
    setFixedWidth(kBoxWidth);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    search_ = new QLineEdit(body);
    search_->setObjectName(QStringLiteral("forward-search"));
    search_->setPlaceholderText(l10n.text("forwardBoxSearch"));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &ForwardBox::searched);
    column->addWidget(search_);

    tabs_ = new QTabBar(body);
    tabs_->setObjectName(QStringLiteral("forward-tabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) selectTab(tabs_->tabData(index).toString());
    });
    column->addWidget(tabs_);

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("forward-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setItemDelegate(new RowPainter(list_));
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < int(rows_.size())) tap(rows_[std::size_t(row)]);
    });
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        highlight_ = list_->row(item);
        list_->setCurrentRow(*highlight_);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &ForwardBox::rowMenu);
    column->addWidget(list_, 1);

    auto* empty = new QLabel(l10n.text("forwardBoxEmpty"), body);
    empty->setObjectName(QStringLiteral("forward-empty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette quiet = empty->palette();
    quiet.setColor(QPalette::WindowText, Theme::of(parent ? parent : this).colors.textSecondary);
    empty->setPalette(quiet);
    empty_ = empty;
    column->addWidget(empty_, 1);

    comment_ = new ForwardCommentBar(body);
    connect(comment_, &ForwardCommentBar::sendClicked, this, &ForwardBox::send);
    comment_->field()->installEventFilter(this);
    column->addWidget(comment_);
    setContent(body);

    cancel_ = new DialogButton(l10n.text("forwardBoxCancel"));
    cancel_->setObjectName(QStringLiteral("forward-cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (picking_.forum) back();
        else reject();
    });
    addAction(cancel_);
    sendButton_ = new DialogButton(l10n.text("forwardBoxSend"));
    sendButton_->setObjectName(QStringLiteral("forward-send-button"));
    connect(sendButton_, &QPushButton::clicked, this, &ForwardBox::send);
    addAction(sendButton_);

    picking_.onChanged = [this] { rebuild(); };
    picking_.onFinished = [this](ForwardChoice choice) {
        result_ = std::move(choice);
        accept();
    };
    picking_.onError = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& e) {
            showChatError(this, e.error(), e.retryAfter());
        }
    };

    chatsFeed_ = service_->chatList().watchChats();
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        chats_ = rows;
        rebuild();
    });
    foldersFeed_ = service_->folders().watchFolders();
    foldersSub_ = foldersFeed_->listen([this](const std::optional<ChatFolders>& folders) {
        folders_ = folders.value_or(ChatFolders{});
        rebuild();
    });
    restyleBox();
    rebuild();
    search_->setFocus();
}

void ForwardBox::restyleBox() {
    // The fields and the list in the theme's colours, readable on the night theme.
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    const QFont rows = theme.text.menuItem.font();
    for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(list_), static_cast<QWidget*>(tabs_)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, w == search_ ? theme.colors.searchField : theme.colors.sheetBackground);
        p.setColor(QPalette::Window, theme.colors.sheetBackground);
        p.setColor(QPalette::Text, theme.colors.text);
        p.setColor(QPalette::WindowText, theme.colors.text);
        p.setColor(QPalette::ButtonText, theme.colors.textSecondary);
        p.setColor(QPalette::PlaceholderText, theme.colors.hint);
        p.setColor(QPalette::Highlight, theme.colors.rowHover);
        p.setColor(QPalette::HighlightedText, theme.colors.text);
        w->setPalette(p);
    }
    // The comment field lies on the input bar's colour.
    QPalette field = comment_->field()->palette();
    field.setColor(QPalette::Base, theme.colors.inputBar);
    field.setColor(QPalette::Text, theme.colors.inputText);
    field.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    comment_->field()->setPalette(field);
    list_->setFont(rows);
    list_->setAutoFillBackground(true);
    list_->viewport()->setAutoFillBackground(true);
    search_->setFrame(false);
}

ForwardBox::~ForwardBox() = default;

QString ForwardBox::rowKey(const ChatSummary& chat) {
    return QStringLiteral("forward-chat-") + (chat.id.isEmpty() ? QStringLiteral("saved") : chat.id);
}

QListWidgetItem* ForwardBox::itemOf(const QString& key) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kKeyRole).toString() == key) return list_->item(i);
    return nullptr;
}

void ForwardBox::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // A tab whose folder went falls back to all chats.
    const bool known = std::any_of(folders_.folders.begin(), folders_.folders.end(),
                                   [&](const ChatFolder& f) { return f.id == picking_.tab; });
    if (!known) picking_.tab = QStringLiteral("all");
    auto titleOf = [&l10n](const ChatSummary& c) { return chatTitle(l10n, c); };
    if (picking_.forum) rows_ = forwardSearch(forwardTopics(chats_, picking_.forum->id), picking_.searchText, titleOf);
    else if (picking_.searchText.trimmed().isEmpty()) rows_ = forwardTargets(chats_, folders_, picking_.tab);
    else rows_ = forwardSearch(forwardTargets(chats_, folders_), picking_.searchText, titleOf);
    if (highlight_ && *highlight_ >= int(rows_.size())) highlight_.reset();

    // The tabs: all chats, then one per folder; only with two or more, no query and no forum.
    QSignalBlocker quietTabs(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->addTab(l10n.text("forwardBoxAll"));
    tabs_->setTabData(0, QStringLiteral("all"));
    for (const ChatFolder& f : folders_.folders) {
        const int i = tabs_->addTab(folderName(l10n, f));
        tabs_->setTabData(i, f.id);
    }
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toString() == picking_.tab) tabs_->setCurrentIndex(i);
    tabs_->setVisible(tabs_->count() >= 2 && picking_.searchText.trimmed().isEmpty() && !picking_.forum);

    const QDateTime now = container_.read(clockProvider)->now();
    const ServiceAccountIds ids = container_.read(serviceAccountsProvider);
    QSignalBlocker quietList(list_);
    list_->clear();
    for (const ChatSummaryPtr& c : rows_) {
        const bool chosen = picking_.isChosen(*c);
        const ForwardRowStatus status = forwardRowStatus(l10n, *c, now, std::nullopt, ids);
        auto* item = new QListWidgetItem(chatTitle(l10n, *c), list_);
        item->setData(kKeyRole, rowKey(*c));
        item->setData(kIdRole, c->id);
        item->setData(kStatusRole, status.line);
        item->setData(kOnlineRole, status.online);
        item->setData(kChosenRole, chosen);
        item->setData(kSavedRole, c->isSaved || c->id.isEmpty());
        item->setSizeHint(QSize(0, kRowHeight));
    }
    if (highlight_) list_->setCurrentRow(*highlight_);
    list_->setVisible(!rows_.empty());
    empty_->setVisible(rows_.empty());

    const bool choosing = picking_.choosing();
    comment_->setVisible(choosing);
    comment_->setCount(int(picking_.chosen.size()));
    sendButton_->setVisible(choosing);
    cancel_->setText(l10n.text(picking_.forum ? "forwardBoxBack" : "forwardBoxCancel"));

    // The list grows with its rows up to its bounds, never past the window.
    const int listHeight = std::clamp(kRowHeight * int(rows_.size()) + 20, kListMin, kListMax);
    int height = listHeight + 48 + 20 + 34;
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr) height = std::min(height, top->height() - 20);
    setFixedHeight(std::max(height, 200));
}

void ForwardBox::searched(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == picking_.searchText) return;
    highlight_.reset();
    list_->scrollToTop();
    picking_.search(trimmed);
}

void ForwardBox::toggle(const ChatSummaryPtr& chat) {
    const std::size_t before = picking_.chosen.size();
    picking_.toggle(chat);
    if (picking_.chosen.size() > before && !search_->text().isEmpty()) search_->clear();
    if (!picking_.choosing()) search_->setFocus();
}

void ForwardBox::tap(const ChatSummaryPtr& chat) {
    if (!chat) return;
    // While choosing a click toggles; with nothing chosen a forum opens or the chat finishes.
    if (chat->isForum && !picking_.choosing()) {
        highlight_.reset();
        list_->scrollToTop();
        picking_.openForum(chat);
        QSignalBlocker quiet(search_);
        search_->clear();
        return;
    }
    if (picking_.choosing() && !chat->isForum) {
        toggle(chat);
        return;
    }
    picking_.tapped(chat);
}

void ForwardBox::selectTab(const QString& id) {
    highlight_.reset();
    list_->scrollToTop();
    picking_.selectTab(id);
}

void ForwardBox::send() {
    if (!picking_.choosing()) return;
    picking_.send(comment_->comment());
}

void ForwardBox::back() {
    highlight_.reset();
    picking_.leaveForum();
    QSignalBlocker quiet(search_);
    search_->clear();
}

void ForwardBox::rowMenu(const QPoint& at) {
    QListWidgetItem* item = list_->itemAt(at);
    if (!item || !many_ || picking_.forum) return;
    const ChatSummaryPtr chat = rows_[std::size_t(list_->row(item))];
    if (chat->isForum || picking_.isChosen(*chat)) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("forward-row-menu"));
    QAction* select = menu.addAction(AppLocalizations::of(this).text("forwardBoxSelect"));
    QPointer<ForwardBox> self(this);
    if (menu.exec(list_->viewport()->mapToGlobal(at)) == select && self) toggle(chat);
}

void ForwardBox::move(int delta) {
    const int n = int(rows_.size());
    if (n == 0) return;
    const int start = highlight_ ? *highlight_ : (delta > 0 ? -1 : n);
    highlight_ = std::clamp(start + delta, 0, n - 1);
    list_->setCurrentRow(*highlight_);
    list_->scrollToItem(list_->item(*highlight_));
}

void ForwardBox::submit() {
    if (highlight_ && *highlight_ < int(rows_.size())) {
        tap(rows_[std::size_t(*highlight_)]);
        return;
    }
    if (!picking_.searchText.isEmpty() && !rows_.empty()) tap(rows_.front());
}

bool ForwardBox::handleKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    switch (key->key()) {
    case Qt::Key_Escape:
        if (!search_->text().isEmpty()) search_->clear();
        else if (picking_.forum) back();
        else reject();
        return true;
    case Qt::Key_Down: move(1); return true;
    case Qt::Key_Up: move(-1); return true;
    default: break;
    }
    if (enter) {
        submit();
        return true;
    }
    return false;
}

bool ForwardBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == comment_->field() && event->type() == QEvent::KeyPress) {
        // In the comment only Return counts: it sends as the send setting
        // says, Shift+Return breaks the line.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        const bool command = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const bool byCtrl = container_.read(settingsProvider).sendByCtrlEnter;
        if ((command && shift) || (byCtrl ? command && !shift : !command && !shift)) {
            send();
            return true;
        }
        return false;
    }
    if ((watched == search_ || watched == list_) && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return ThemedDialog::eventFilter(watched, event);
}

void ForwardBox::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    ThemedDialog::keyPressEvent(event);
}

QCoro::Task<std::optional<ForwardChoice>> showForwardBox(QWidget* parent, ProviderContainer& container, bool many) {
    auto* box = new ForwardBox(container, many, parent);
    co_return co_await openAndWait(box, [](ForwardBox& b) { return b.result(); });
}

} // namespace tolm
