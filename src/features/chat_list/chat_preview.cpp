#include "features/chat_list/chat_preview.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/history_mark_ops.h"
#include "data/ops/leaving_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/providers.h"
#include "features/chat/chat_items.h"
#include "data/verified_people.h"
#include "features/chat/message_list.h"
#include "features/conversation/chat_header.h"
#include "features/media/media_providers.h"
#include "features/media/message_pictures.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/avatar.h"
#include "widgets/chat_avatar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QCoroSignal>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

QRect chatPreviewPlace(QPoint pointer, QRect screen) {
    const int w = kChatListMetrics.preview.width;
    const int h = std::min(screen.height(), kChatListMetrics.preview.mostHeight);
    int x = pointer.x();
    int y = pointer.y();
    if (x + w > screen.right() + 1) x -= w;
    if (y + h > screen.bottom() + 1) y -= h;
    x = std::clamp(x, screen.left(), screen.left() + std::max(0, screen.width() - w));
    y = std::clamp(y, screen.top(), screen.top() + std::max(0, screen.height() - h));
    return {x, y, w, h};
}

namespace {

// The panel's header: the chat's picture (a ChatAvatar child), its title
// and status line.
class PreviewHeader final : public QWidget {
public:
    explicit PreviewHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-preview-header"));
        setFixedHeight(kChatListMetrics.preview.headerHeight);
    }
};

// The transparent barrier over the window while the panel shows: a click
// on it closes the panel without a choice.
class PreviewBarrier final : public QWidget {
public:
    explicit PreviewBarrier(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-preview-barrier"));
        setAccessibleName(QStringLiteral("chat-preview"));
    }
    QPointer<ChatPreview> panel;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (panel) panel->dismiss();
    }
    // The card's shadow (its elevation), fading with it.
    void paintEvent(QPaintEvent*) override {
        if (!panel || !panel->isVisible()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor shadow = Theme::of(this).colors.fabShadow;
        const QRectF card = QRectF(panel->geometry()).translated(0, 3);
        for (int i = kChatListMetrics.preview.shadowReach; i >= 1; --i) {
            QColor layer = shadow;
            layer.setAlphaF(float(shadow.alphaF() * panel->opacity() * 0.22 * (1.0 - double(i) / (kChatListMetrics.preview.shadowReach + 1))));
            p.setBrush(layer);
            p.drawRoundedRect(card.adjusted(-i, -i, i, i), 8 + i, 8 + i);
        }
    }
};

// The widget the barrier covers: the outermost theme scope above parent
// (it fills the window and gives the panel its theme), else the window.
QWidget* previewHost(QWidget* parent) {
    QWidget* host = nullptr;
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (qobject_cast<ThemeScope*>(w)) host = w;
        if (w->isWindow()) break;
    }
    return host ? host : (parent ? parent->window() : nullptr);
}

} // namespace

ChatPreviewUses chatPreviewUsesOf(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    ChatPreviewUses uses;
    uses.timeline = groupRef<TimelineOps>(service, &ChatService::timeline);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.historyMarks = groupRef<HistoryMarkOps>(service, &ChatService::historyMarks);
    uses.clock = container.read(clockProvider);
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.mediaPolicy = watched(container, mediaPolicyProvider);
    uses.serviceAccounts = watched(container, serviceAccountsProvider);
    return uses;
}

ChatPreview::ChatPreview(ChatPreviewUses uses, ChatSummaryPtr summary, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), summary_(std::move(summary)) {
    setObjectName(QStringLiteral("chat-preview"));
    setAccessibleName(QStringLiteral("chat-preview"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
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
    list_->setClock(uses_.clock);
    list_->setListInsets(8, 8);
    list_->setSwipeEnabled(false);
    list_->setRussian(AppLocalizations::of(this).isRussian());
    MessageListCallbacks callbacks;
    callbacks.loadOlder = [this]() { return uses_.timeline->loadOlder(summary_->id); };
    list_->setCallbacks(std::move(callbacks));
    // The rows' pictures come as the open chat's do: the thumbnail cache,
    // else the service's media as the media policy lets them load.
    pictures_ = new MessagePictures(*uses_.media, *uses_.thumbnails, summary_->id,
                                    [this] { return uses_.mediaPolicy(); }, this);
    list_->setPictures([pictures = pictures_](const QString& id, QSize size) { return pictures->picture(id, size); },
                       [pictures = pictures_](const QString& id) { pictures->release(id); });
    connect(pictures_, &MessagePictures::changed, list_, [this] { list_->viewport()->update(); });
    list_->setPictureShapes([pictures = pictures_](const QString& id) { return pictures->shapeOf(id); });
    connect(pictures_, &MessagePictures::shapeKnown, list_, [this] { list_->pictureShapeKnown(); });
    // A double click on a message opens the chat there.
    connect(list_, &MessageListView::doubleClicked, this, [this](const QString& eventId) {
        finish(ChatPreviewChoice{ChatPreviewChoice::Kind::open, eventId, false});
    });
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
    mark_->setFixedHeight(kChatListMetrics.preview.markHeight);
    mark_->setCursor(Qt::PointingHandCursor);
    mark_->setFont(statusFont);
    QPalette markPalette = mark_->palette();
    markPalette.setColor(QPalette::ButtonText, theme.colors.accentText);
    mark_->setPalette(markPalette);
    connect(mark_, &QPushButton::clicked, this, [this] {
        finish(ChatPreviewChoice{ChatPreviewChoice::Kind::markRead, QString(), unread()});
    });
    column->addWidget(mark_);

    // The row as the chat list has it now, while the panel is open.
    chatsFeed_ = uses_.chatList->watchChats();
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        for (const auto& row : rows)
            if (row && row->id == summary_->id) {
                summary_ = row;
                break;
            }
        refresh();
    });
    messagesFeed_ = uses_.timeline->watchMessages(summary_->id);
    messagesSub_ = messagesFeed_->listenChanges(
        [this](const MessageList& messages, const RowChanges&) {
            messages_ = messages;
            showMessages();
        },
        [](std::exception_ptr) {});
    refresh();
    tasks_.spawn(start());
}

ChatPreview::~ChatPreview() = default;

bool ChatPreview::unread() const { return summary_ && (summary_->unreadCount >= 1 || summary_->markedUnread); }

QCoro::Task<void> ChatPreview::start() {
    std::optional<UnreadStart> from;
    try {
        auto asking = uses_.timeline->unreadStart(summary_->id);
        from = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // No unread line; the list still shows.
        from.reset();
    }
    if (from) unreadFrom_ = from->eventId;
    ready_ = true;
    showMessages();
}

void ChatPreview::showMessages() {
    if (!ready_ || !messages_) return;
    if (!listFilled_) {
        list_->setInGroup(!summary_->isDirect);
        list_->setUnreadFrom(unreadFrom_, true);
        listFilled_ = true;
    }
    list_->setItems(buildChatItems(*messages_), uses_.clock->now());
    list_->show();
}

void ChatPreview::refresh() {
    if (!summary_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    // The chat's picture through the service, made again when it changes.
    const QString avatarKey = summary_->id + QLatin1Char('\n') + summary_->avatarUrl.value_or(QString());
    if (!avatar_ || avatarFor_ != avatarKey) {
        delete avatar_;
        avatar_ = new ChatAvatar(*summary_, 40, false, uses_.serviceAccounts(), std::nullopt, header_, uses_.media,
                                 uses_.profile);
        avatar_->setObjectName(QStringLiteral("chat-preview-avatar"));
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar_->move(10, 6);
        avatar_->show();
        avatarFor_ = avatarKey;
    }
    const QString title = chatTitle(l10n, *summary_);
    // The status line the chat's header has: typing, else what the chat is.
    ChatStatusFacts facts;
    facts.now = uses_.clock->now();
    facts.ids = uses_.serviceAccounts();
    const ChatStatusLine line = chatStatusLine(*summary_, l10n, facts);
    const QString status = line.text.value_or(QString());
    const bool typing = typingText(l10n, *summary_).has_value();
    const ChatPreviewMetrics& m = kChatListMetrics.preview;
    const int textLeft = m.textStart;
    const int textWidth = std::max(0, m.width - textLeft - m.textEnd);
    title_->setText(title_->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
    title_->setGeometry(textLeft, status.isEmpty() ? m.titleTop : m.titleTopOverStatus, textWidth, m.lineHeight);
    status_->setVisible(!status.isEmpty());
    status_->setText(status_->fontMetrics().elidedText(status, Qt::ElideRight, textWidth));
    status_->setGeometry(textLeft, m.statusTop, textWidth, m.lineHeight);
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

void ChatPreview::finish(std::optional<ChatPreviewChoice> choice) {
    if (done_) return;
    done_ = true;
    choice_ = std::move(choice);
    // The caller acts at once; the panel fades out meanwhile and lets
    // clicks through to the window.
    leaving_ = true;
    if (parentWidget()) parentWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Q_EMIT finished();
    fadeTo(0);
}

void ChatPreview::fadeIn() {
    if (leaving_) return;
    setOpacity(0);
    fadeTo(1);
}

void ChatPreview::fadeTo(double target) {
    frames_ = AnimationTicker::of(this).listen([this, target](double elapsedMs) {
        const double step = elapsedMs / kChatListMetrics.preview.fadeMs;
        const double next = target > opacity_ ? std::min(target, opacity_ + step) : std::max(target, opacity_ - step);
        setOpacity(next);
        if (next != target) return;
        frames_ = {};
        if (target > 0) return;
        hide();
        leave();
    });
}

void ChatPreview::leave() {
    // Goes with its barrier when it stands on one.
    QWidget* barrier = parentWidget();
    if (barrier && barrier->objectName() == u"chat-preview-barrier") {
        barrier->hide();
        barrier->deleteLater();
    } else {
        deleteLater();
    }
}

void ChatPreview::setOpacity(double opacity) {
    opacity_ = opacity;
    // The barrier draws the shadow, which fades with the card.
    if (QWidget* barrier = parentWidget(); barrier && barrier->objectName() == u"chat-preview-barrier")
        barrier->update(geometry().adjusted(-kChatListMetrics.preview.shadowReach, -kChatListMetrics.preview.shadowReach,
                                            kChatListMetrics.preview.shadowReach, kChatListMetrics.preview.shadowReach + 3));
    if (!fade_) {
        fade_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade_);
    }
    fade_->setOpacity(opacity);
    // Drawn plainly once whole: the effect costs a picture per frame.
    const bool whole = opacity >= 1;
    if (fade_->isEnabled() == !whole) return;
    fade_->setEnabled(!whole);
    if (whole) {
        // What was drawn through the effect is drawn again as it is (the
        // list moves its painted rows on the screen otherwise).
        update();
        if (list_) list_->viewport()->update();
    }
}

void ChatPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden with its window: no choice; the caller puts the barrier away
    // once it has heard.
    if (!done_) {
        done_ = true;
        frames_ = {};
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
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

QCoro::Task<std::optional<ChatPreviewChoice>> showChatPreview(QWidget* parent, ChatPreviewUses uses,
                                                              ChatSummaryPtr summary, QPoint pointer) {
    if (!summary) co_return std::nullopt;
    QWidget* host = previewHost(parent);
    if (!host) co_return std::nullopt;
    // The panel stands over the window, placed in it as on a screen of the window's size.
    QPointer<PreviewBarrier> barrier = new PreviewBarrier(host);
    barrier->setGeometry(host->rect());
    QPointer<ChatPreview> panel = new ChatPreview(std::move(uses), std::move(summary), barrier);
    barrier->panel = panel;
    panel->setGeometry(chatPreviewPlace(host->mapFromGlobal(pointer), host->rect()));
    panel->fadeIn();
    barrier->show();
    barrier->raise();
    panel->setFocus(Qt::PopupFocusReason);
    auto ended = qCoro(panel.data(), &ChatPreview::finished);
    co_await ended;
    const std::optional<ChatPreviewChoice> choice = panel ? panel->choice() : std::nullopt;
    // A panel that fades out goes by itself; one hidden without fading goes now.
    if (barrier && !(panel && panel->leaving())) {
        barrier->hide();
        barrier->deleteLater();
    }
    co_return choice;
}

QCoro::Task<void> showChatPreviewFor(QWidget* parent, ChatPreviewUses uses, ChatSummaryPtr summary,
                                     QPoint pointer, std::function<void(const QString& eventId)> openAt) {
    const QString chatId = summary ? summary->id : QString();
    const GroupRef<TimelineOps> timeline = uses.timeline;
    const GroupRef<HistoryMarkOps> historyMarks = uses.historyMarks;
    auto showing = showChatPreview(parent, std::move(uses), std::move(summary), pointer);
    const std::optional<ChatPreviewChoice> choice = co_await std::move(showing);
    if (!choice) co_return;
    if (choice->kind == ChatPreviewChoice::Kind::open) {
        if (openAt) openAt(choice->eventId);
        co_return;
    }
    try {
        if (choice->unread) {
            auto marking = timeline->markRead(chatId);
            co_await std::move(marking);
        } else {
            auto marking = historyMarks->markUnread(chatId, true);
            co_await std::move(marking);
        }
    } catch (const ChatException&) {
        // The chat list shows the result when the service tells it.
    }
}

} // namespace tolm
