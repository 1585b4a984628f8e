/*
 * Shows the chats of one folder tab as a painted, scrollable list, with an optional folder rail at
 * the left and a sign-out button at the foot. New chats, new folders and the host's change signal
 * lead to PlainChatList::show(), which corrects the selected tab, hands its chats to ChatRowsView,
 * makes, updates or drops the rail, and ends in place() for the geometry. A click goes the other
 * way: rowAt() finds the row, rowClicked carries its id and title, and uses_.open receives them.
 * The open chat's mark takes a separate path that repaints the rows without rebuilding them.
 */
#include "features/desktop/plain_chat_list.h"

#include "data/folder_rules.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/folder_ops.h"
#include "data/ops/session_ops.h"
#include "data/providers.h"
#include "widgets/chat_pane.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/folder_bar.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tolm {

ChatRowsView::ChatRowsView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("chat-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kDesktopMetrics.plainRowHeight / 2);
}

void ChatRowsView::setRows(std::vector<ChatSummaryPtr> rows) {
    rows_ = std::move(rows);
    updateRange();
    viewport()->update();
}

// The mark is kept as a chat id, not a row index, so it stays on the right chat when setRows()
// brings a new order.
void ChatRowsView::setOpenChat(const std::optional<QString>& roomId) {
    if (roomId == open_) return;
    open_ = roomId;
    viewport()->update();
}

// Must run after a change of the row count or of the viewport height. Rows that fit the viewport
// give a range of 0 to 0, and a range that shrinks pulls the scroll position back inside it.
void ChatRowsView::updateRange() {
    const int content = static_cast<int>(rows_.size()) * kDesktopMetrics.plainRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Adds the scroll position to the point before dividing. With rows 60 high and the list scrolled
// by 150, a point at y 40 is 190 in the content, so row 3. The space below the last row gives -1.
int ChatRowsView::rowAt(QPointF point) const {
    const int y = static_cast<int>(point.y()) + verticalScrollBar()->value();
    if (y < 0) return -1;
    const int row = y / kDesktopMetrics.plainRowHeight;
    return row < static_cast<int>(rows_.size()) ? row : -1;
}

void ChatRowsView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    painter.fillRect(viewport()->rect(), theme.colors.background);
    const int offset = verticalScrollBar()->value();
    const int first = offset / kDesktopMetrics.plainRowHeight;
    const int width = viewport()->width();
    const QFont nameFont = theme.text.chatName.font();
    const QFont previewFont = theme.text.chatPreview.font();
    // Only the rows in view are painted.
    for (int i = first; i < static_cast<int>(rows_.size()); ++i) {
        // The first row may be partly scrolled out, so its top can be negative: with rows 60 high
        // and an offset of 150, row 2 starts at -30.
        const int top = i * kDesktopMetrics.plainRowHeight - offset;
        if (top > viewport()->height()) break;
        const ChatSummary& chat = *rows_[static_cast<std::size_t>(i)];
        const bool open = open_ && *open_ == chat.id;
        if (open) painter.fillRect(QRect(0, top, width, kDesktopMetrics.plainRowHeight), theme.colors.rowSelected);
        // The text area is split in halves, title above and message below. A row 60 high leaves 44
        // for text, 22 for each; without a last message the title still keeps to the upper half.
        const QRectF text(12, top + 8, width - 24, kDesktopMetrics.plainRowHeight - 16);
        painter.setFont(nameFont);
        painter.setPen(open ? theme.colors.onRowSelected : theme.colors.chatNameText);
        painter.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(nameFont).elidedText(chatTitle(l10n, chat), Qt::ElideRight, text.width()));
        if (chat.lastMessage) {
            painter.setFont(previewFont);
            painter.setPen(open ? theme.colors.onRowSelected : theme.colors.chatPreviewText);
            // Line breaks and runs of spaces become single spaces, so a message of several lines
            // fits the one line drawn here.
            const QString preview = chat.lastMessage->text.simplified();
            painter.drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(previewFont).elidedText(preview, Qt::ElideRight, text.width()));
        }
    }
}

void ChatRowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void ChatRowsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position());
    if (row < 0) return;
    const ChatSummary& chat = *rows_[static_cast<std::size_t>(row)];
    Q_EMIT rowClicked(chat.id, chatTitle(AppLocalizations::of(this), chat));
}

SignOutButton::SignOutButton(GroupRef<SessionOps> session, QWidget* parent)
    : QPushButton(parent), session_(std::move(session)) {
    setText(AppLocalizations::of(parent ? parent : this).text("homeLogOut"));
    setObjectName(QStringLiteral("home-sign-out"));
    setFlat(true);
    connect(this, &QPushButton::clicked, this, [this] {
        // Disabled before the task starts, so a second click cannot start another logout; nothing
        // here enables the button again.
        setEnabled(false);
        // Signing out never fails; the gate shows the login screen after it.
        if (session_) tasks_.spawn(session_->logout());
    });
}

void SignOutButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A style change comes with a new interface scale.
    if (event->type() == QEvent::StyleChange) followScale();
}

void SignOutButton::showEvent(QShowEvent* event) {
    followScale();
    QPushButton::showEvent(event);
}

// Starts from the application's font, not the button's current one, so repeated calls do not
// multiply the scale: 13 pixels at 1.5 gives 20 each time. The setFont() call raises a font
// change, not a style change, so changeEvent() does not come back here.
void SignOutButton::followScale() {
    // The toolkit's own font, grown by the scale (it sets no size of its own).
    QFont font = QApplication::font(this);
    const double k = interfaceScaleOf(this);
    // QFontInfo gives the size in pixels even when the font was set in points, where QFont itself
    // would answer -1.
    if (k != 1) font.setPixelSize(std::max(1, int(std::lround(QFontInfo(font).pixelSize() * k))));
    if (font != this->font()) setFont(font);
}

PlainChatList::PlainChatList(Uses uses, ChatListHost& host, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), host_(host) {
    setObjectName(QStringLiteral("plain-chat-list"));
    rows_ = new ChatRowsView(this);
    connect(rows_, &ChatRowsView::rowClicked, this,
            [this](const QString& id, const QString& title) {
                if (uses_.open) uses_.open(this, id, title);
            });
    connect(&host_, &ChatListHost::changed, this, [this] { show(); });
    // show() and place() use both rows_ and signOut_, so the two exist before the feeds are
    // listened to. A feed error is ignored below, which leaves the last chats or folders on view.
    signOut_ = new SignOutButton(host_.session, this);
    if (host_.chatList) {
        chatsFeed_ = host_.chatList->watchChats();
        watches_.push_back(chatsFeed_->listen(
            [this](const ChatRows& rows) {
                chats_ = rows;
                show();
            },
            [](std::exception_ptr) {}));
        foldersFeed_ = host_.folders->watchFolders();
        watches_.push_back(foldersFeed_->listen(
            [this](const std::optional<ChatFolders>& folders) {
                folders_ = folders.value_or(ChatFolders::defaults());
                show();
            },
            [](std::exception_ptr) {}));
    }
    const auto showOpen = [this](const std::optional<OpenChat>& open) {
        rows_->setOpenChat(open ? std::optional(open->roomId) : std::nullopt);
    };
    if (uses_.openChat) showOpen(uses_.openChat());
    watches_.push_back(uses_.openChat.listen(showOpen));
    show();
}

PlainChatList::~PlainChatList() {
    // The subscriptions go before the other members and the child widgets, because their listeners
    // reach both.
    watches_.clear();
}

// An id that no folder has is accepted here, but show() turns it back into "all".
void PlainChatList::selectTab(const QString& id) {
    if (id == selected_) return;
    selected_ = id;
    show();
}

// Hides QWidget::show() within this class: a plain show() call here rebuilds the content and does
// not make the widget visible.
void PlainChatList::show() {
    const ChatKindOf kind = kindsFor(ServiceAccountIds{});
    // Without the rail no tab can be seen or changed, so the list shows all chats.
    if (!host_.folderRail() || (selected_ != QLatin1String("all") && !folders_.folder(selected_)))
        selected_ = QStringLiteral("all");
    // Looked up after the correction above, so a folder deleted while its tab was selected falls
    // back to the main tab's chats.
    const ChatFolder* folder = folders_.folder(selected_);
    rows_->setRows(folder ? folderTab(chats_, *folder, kind).all() : mainTab(chats_, folders_).all());
    std::vector<FolderTab> tabs = folderTabsOf(chats_, folders_, kind, AppLocalizations::of(this));
    const bool rail = host_.folderRail() && tabs.size() > 1;
    if (rail && !bar_) {
        FolderBar::Actions actions;
        actions.select = [this](const QString& id) { selectTab(id); };
        actions.menu = [this] {
            if (host_.onMenu) host_.onMenu();
        };
        actions.edit = [this] {
            if (host_.onEditFolders) host_.onEditFolders();
        };
        bar_ = new FolderBar(std::move(tabs), folders_, selected_, std::move(actions), this);
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        bar_->show();
    } else if (rail) {
        bar_->setTabs(std::move(tabs), folders_, selected_);
    } else if (bar_) {
        // Deletion waits for the event loop, as this call may come from the rail's own select
        // action. The pointer is cleared at once, so place() and the next show() no longer use the
        // old rail.
        bar_->deleteLater();
        bar_ = nullptr;
    }
    place();
}

void PlainChatList::place() {
    // The rail's width is kept whenever the home asks for the rail.
    const int rail = folderBarWidth(this);
    // With a rail of 72 and a widget 360 wide, the rows start at 72 and are 288 wide, even while
    // there is no bar to fill the space. The limits at 0 below cover a widget smaller than the
    // rail or the button.
    const int left = host_.folderRail() ? rail : 0;
    if (bar_) bar_->setGeometry(0, 0, rail, height());
    const int foot = signOut_->sizeHint().height();
    rows_->setGeometry(left, 0, std::max(0, width() - left), std::max(0, height() - foot));
    signOut_->setGeometry(left, height() - foot, std::max(0, width() - left), foot);
}

void PlainChatList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

} // namespace tolm
