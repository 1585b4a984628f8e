/*
 * Shows a chat in a popup panel without opening it and carries out what the user picks there.
 * showChatPreviewFor awaits showChatPreview, which places the panel, waits for its finished signal
 * and reads the choice. Inside the panel the chat rows feed refresh and the message feed drives
 * showMessages, which holds messages back until start has asked where the unread ones begin. A
 * pick goes through finish and an outside click through hideEvent; both share done_, so finished
 * is emitted once.
 */
#include "features/desktop/chat_preview.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/chat/chat_items.h"
#include "features/chat/message_list.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QCoroSignal>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolm {

// Puts the panel's corner at the pointer, flips it to the other side where it would leave the
// screen, then clamps it. The height shrinks to fit a low screen; the width does not. If the panel
// were 300 wide on a screen from 0 to 1000, a pointer at x 800 would reach 1100, so x becomes 500.
QRect chatPreviewPlace(QPoint pointer, QRect screen) {
    const int w = ChatPreview::kWidth;
    const int h = std::min(screen.height(), ChatPreview::kMostHeight);
    int x = pointer.x();
    int y = pointer.y();
    // QRect's right() is left + width - 1, so the 1 is added back to get the true edge. A panel
    // that ends exactly there is not flipped.
    if (x + w > screen.right() + 1) x -= w;
    if (y + h > screen.bottom() + 1) y -= h;
    // A flip can push the panel past the left or top edge. The max with 0 keeps the upper bound
    // from falling below the lower one, which std::clamp requires; a panel wider than the screen
    // starts at its left edge.
    x = std::clamp(x, screen.left(), screen.left() + std::max(0, screen.width() - w));
    y = std::clamp(y, screen.top(), screen.top() + std::max(0, screen.height() - h));
    return {x, y, w, h};
}

namespace {

constexpr int kPreviewHeaderHeight = 52;
constexpr int kMarkHeight = 39;

// The panel's header: the chat's picture, its title and status line.
class PreviewHeader final : public QWidget {
public:
    explicit PreviewHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-preview-header"));
        setFixedHeight(kPreviewHeaderHeight);
    }
    // Null until the panel's first refresh; nothing is painted before that.
    ChatSummaryPtr chat;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!chat) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // 6 above, 40 for the picture and 6 below fill the header's height of 52.
        const QRectF box(10, 6, 40, 40);
        const Theme& theme = Theme::of(this);
        if (chat->isSaved) paintSavedAvatar(p, box, theme);
        else paintAvatar(p, box, theme, chat->id, chatTitle(AppLocalizations::of(this), *chat), QImage());
    }
};

} // namespace

// The summary must not be null, since its id is used while the panel is built; showChatPreview
// checks this first.
ChatPreview::ChatPreview(ProviderContainer& container, ChatSummaryPtr summary, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), container_(container),
      service_(container.read(chatServiceProvider)), clock_(container.read(clockProvider)), summary_(std::move(summary)) {
    setObjectName(QStringLiteral("chat-preview"));
    setAccessibleName(QStringLiteral("chat-preview"));
    // The panel has to survive being closed, because the choice is read from it afterwards;
    // showChatPreview deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (parent) setLocale(parent->locale());
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new PreviewHeader(this);
    title_ = new QLabel(header_);
    title_->setObjectName(QStringLiteral("chat-preview-title"));
    QFont titleFont = theme.text.chatName.font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, theme.colors.text);
    title_->setPalette(titlePalette);
    status_ = new QLabel(header_);
    status_->setObjectName(QStringLiteral("chat-preview-status"));
    QFont statusFont = theme.text.chatPreview.font();
    statusFont.setPixelSize(13);
    status_->setFont(statusFont);
    column->addWidget(header_);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, theme.colors.divider);
    divider->setPalette(line);
    column->addWidget(divider);

    list_ = new MessageListView(this);
    list_->setObjectName(QStringLiteral("chat-preview-list"));
    list_->setClock(clock_);
    list_->setListInsets(8, 8);
    list_->setSwipeEnabled(false);
    list_->setRussian(AppLocalizations::of(this).isRussian());
    MessageListCallbacks callbacks;
    callbacks.loadOlder = [this]() { return service_->timeline().loadOlder(summary_->id); };
    list_->setCallbacks(std::move(callbacks));
    // A double click on a message opens the chat there.
    connect(list_, &MessageListView::doubleClicked, this, [this](const QString& eventId) {
        finish(ChatPreviewChoice{ChatPreviewChoice::Kind::open, eventId, false});
    });
    // Hidden until showMessages has both the messages and the unread position.
    list_->hide();
    column->addWidget(list_, 1);

    markLine_ = new QWidget(this);
    markLine_->setFixedHeight(1);
    markLine_->setAutoFillBackground(true);
    markLine_->setPalette(line);
    column->addWidget(markLine_);
    mark_ = new QPushButton(this);
    mark_->setObjectName(QStringLiteral("chat-preview-mark"));
    mark_->setFlat(true);
    mark_->setFixedHeight(kMarkHeight);
    mark_->setCursor(Qt::PointingHandCursor);
    mark_->setFont(statusFont);
    QPalette markPalette = mark_->palette();
    markPalette.setColor(QPalette::ButtonText, theme.colors.accentText);
    mark_->setPalette(markPalette);
    connect(mark_, &QPushButton::clicked, this, [this] {
        // The unread state is taken at the click and travels with the choice: true ends in
        // markRead, false in markUnread.
        finish(ChatPreviewChoice{ChatPreviewChoice::Kind::markRead, QString(), unread()});
    });
    column->addWidget(mark_);

    // The row as the chat list has it now, while the panel is open.
    chatsFeed_ = service_->chatList().watchChats();
    // A chat that is missing from the rows keeps its last known summary, so the panel stays
    // filled.
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        for (const auto& row : rows)
            if (row && row->id == summary_->id) {
                summary_ = row;
                break;
            }
        refresh();
    });
    messagesFeed_ = service_->timeline().watchMessages(summary_->id);
    // An error from the feed is swallowed, and the messages already shown stay.
    messagesSub_ = messagesFeed_->listenChanges(
        [this](const MessageList& messages, const RowChanges&) {
            messages_ = messages;
            showMessages();
        },
        [](std::exception_ptr) {});
    // Fills the header from the summary passed in, without waiting for a feed.
    refresh();
    tasks_.spawn(start());
}

ChatPreview::~ChatPreview() = default;

// A chat counts as unread through its message count or through a mark set by hand.
bool ChatPreview::unread() const { return summary_ && (summary_->unreadCount >= 1 || summary_->markedUnread); }

// Asks where the unread messages begin, then releases the list. Cancellation is rethrown so that
// nothing after the wait runs; other failures just leave out the unread line.
QCoro::Task<void> ChatPreview::start() {
    std::optional<UnreadStart> from;
    try {
        auto asking = service_->timeline().unreadStart(summary_->id);
        from = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // No unread line; the list still shows.
        from.reset();
    }
    if (from) unreadFrom_ = from->eventId;
    // Set after unreadFrom_, because showMessages hands that position to the list a single time.
    ready_ = true;
    showMessages();
}

// Called by the message feed and by start. Whichever comes second finds both conditions met and
// fills the list.
void ChatPreview::showMessages() {
    if (!ready_ || !messages_) return;
    // Done before the first items and not again, so the unread line keeps its place while new
    // messages arrive.
    if (!listFilled_) {
        list_->setInGroup(!summary_->isDirect);
        list_->setUnreadFrom(unreadFrom_, true);
        listFilled_ = true;
    }
    list_->setItems(buildChatItems(*messages_), clock_->now());
    list_->show();
}

void ChatPreview::refresh() {
    if (!summary_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // The cast holds because the constructor creates header_ as a PreviewHeader.
    static_cast<PreviewHeader*>(header_)->chat = summary_;
    const QString title = chatTitle(l10n, *summary_);
    QString status;
    bool typing = false;
    // Typing takes precedence over the member count. A direct chat in which nobody types has no
    // status line.
    if (const auto line = typingText(l10n, *summary_)) {
        status = *line;
        typing = true;
    } else if (!summary_->isDirect && summary_->memberCount > 0) {
        status = l10n.members(summary_->memberCount);
    }
    // The picture ends at 10 + 40 = 50, and a gap of 10 follows.
    const int textLeft = 60;
    const int textWidth = std::max(0, kWidth - textLeft - 10);
    title_->setText(title_->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
    // Without a status the title is centred: 17 + 18 + 17 = 52. With one, the title spans 9 to 27
    // and the status begins at 27.
    title_->setGeometry(textLeft, status.isEmpty() ? 17 : 9, textWidth, 18);
    status_->setVisible(!status.isEmpty());
    status_->setText(status_->fontMetrics().elidedText(status, Qt::ElideRight, textWidth));
    status_->setGeometry(textLeft, 27, textWidth, 18);
    QPalette p = status_->palette();
    p.setColor(QPalette::WindowText, typing ? theme.colors.chatTypingText : theme.colors.textSecondary);
    status_->setPalette(p);
    // A read forum topic offers no "Mark as unread".
    const bool topic = summary_->forumId.has_value();
    const bool markShown = unread() || !topic;
    mark_->setVisible(markShown);
    markLine_->setVisible(markShown);
    mark_->setText(l10n.text(unread() ? "chatPreviewMarkRead" : "chatPreviewMarkUnread"));
    header_->update();
}

// done_ is set before hide(), since hiding runs hideEvent, which would otherwise emit finished by
// itself. The choice is stored before the signal because the waiting coroutine reads it on
// resuming.
void ChatPreview::finish(std::optional<ChatPreviewChoice> choice) {
    if (done_) return;
    done_ = true;
    choice_ = std::move(choice);
    hide();
    Q_EMIT finished();
}

void ChatPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A click outside closes the popup: no choice.
    if (!done_) {
        // choice_ stays empty here, which the waiting side takes as nothing picked.
        done_ = true;
        Q_EMIT finished();
    }
}

void ChatPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.sheetBackground);
    p.setPen(QPen(theme.colors.divider, 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset puts the 1 pixel border inside the widget and on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

QCoro::Task<std::optional<ChatPreviewChoice>> showChatPreview(QWidget* parent, ProviderContainer& container,
                                                              ChatSummaryPtr summary, QPoint pointer) {
    if (!summary) co_return std::nullopt;
    // The pointer turns null if the panel is destroyed during the wait, for instance along with
    // its parent; the result is then no choice.
    QPointer<ChatPreview> panel = new ChatPreview(container, std::move(summary), parent);
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The fixed area is used when no screen is known.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1200, 800);
    panel->setGeometry(chatPreviewPlace(pointer, area));
    panel->show();
    auto ended = qCoro(panel.data(), &ChatPreview::finished);
    co_await ended;
    if (!panel) co_return std::nullopt;
    const auto choice = panel->choice();
    // Deleted later rather than at once, as this coroutine may be resuming from within the panel's
    // own signal.
    panel->deleteLater();
    co_return choice;
}

QCoro::Task<void> showChatPreviewFor(QWidget* parent, ProviderContainer& container, ChatSummaryPtr summary,
                                     QPoint pointer, std::function<void(const QString& eventId)> openAt) {
    // The id is copied before the summary is moved into the panel call; the marking below needs
    // it.
    const QString chatId = summary ? summary->id : QString();
    auto service = container.read(chatServiceProvider);
    auto showing = showChatPreview(parent, container, std::move(summary), pointer);
    const std::optional<ChatPreviewChoice> choice = co_await std::move(showing);
    if (!choice) co_return;
    if (choice->kind == ChatPreviewChoice::Kind::open) {
        if (openAt) openAt(choice->eventId);
        co_return;
    }
    // Reached for a mark choice. A ChatException ends quietly here, while other exceptions reach
    // the caller.
    try {
        if (choice->unread) {
            auto marking = service->timeline().markRead(chatId);
            co_await std::move(marking);
        } else {
            auto marking = service->historyMarks().markUnread(chatId, true);
            co_await std::move(marking);
        }
    } catch (const ChatException&) {
        // The chat list shows the result when the service tells it.
    }
}

} // namespace tolm
