/*
 * Shows a bot's title, description and 16:9 picture as a card in the message list's empty slot. A
 * change of chat or of the bot store ends in apply(), which fills the living card, makes a new one
 * or takes it away. The card has its text at once, while load() fetches the picture in a coroutine
 * and asks for a new size once it is decoded. Measuring runs from photoRect() through textRect()
 * and textHeight() to heightForWidth(). paintEvent() draws into the same rectangles, so both sides
 * must keep the same fonts and gaps.
 */
#include "features/conversation/bot_help_card.h"

#include "data/ops/telegram_bot_ops.h"
#include "features/chat/message_list.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/bot_chat_metrics.h"
#include "widgets/theme/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr BotHelpCardMetrics kHelpCard{};

// Runs clockwise from the top left. Each corner is a quadratic curve with the rectangle's own
// corner as control point, which lets the top and bottom pairs have different radii.
QPainterPath helpPhotoShape(const QRectF& r) {
    const double top = kHelpCard.photoTopRadius;
    const double bottom = kHelpCard.photoBottomRadius;
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + top));
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.bottomRight(), QPointF(r.right() - bottom, r.bottom()));
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bottom));
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.topLeft(), QPointF(r.left() + top, r.top()));
    path.closeSubpath();
    return path;
}

} // namespace

// A present but empty description counts too, and a picture alone is enough: the card then shows
// it with the title.
bool botHasHelp(const TelegramBotInfo& bot) { return bot.description.has_value() || bot.descriptionPhoto; }

BotHelpCard::BotHelpCard(TelegramBotInfo info, std::optional<QString> peer, PhotoLoader photo, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), peer_(std::move(peer)), loader_(std::move(photo)) {
    setObjectName(QStringLiteral("bot-help"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    load();
}

void BotHelpCard::setBot(TelegramBotInfo info, std::optional<QString> peer) {
    // Compared before the members are overwritten below. A new description with the same peer and
    // flag keeps the decoded picture and just measures and paints again.
    const bool again = peer != peer_ || info.descriptionPhoto != info_.descriptionPhoto;
    info_ = std::move(info);
    peer_ = std::move(peer);
    if (again) load();
    updateGeometry();
    update();
}

// Drops the load before it and clears the old picture first, so a card passed to another bot does
// not show the previous one's. A failed load is not tried again until setBot() sees another peer
// or flag.
void BotHelpCard::load() {
    loads_ = std::make_unique<TaskScope>();
    photo_ = QImage();
    if (!info_.descriptionPhoto || !peer_ || !loader_) return;
    // Everything the coroutine needs comes in as parameters, which are copied into its frame.
    // Captures would live in this temporary lambda, which is gone once the statement ends, while
    // the load may still be waiting.
    loads_->spawn([](BotHelpCard* self, PhotoLoader loader, QString peer) -> QCoro::Task<void> {
        std::optional<QByteArray> bytes;
        try {
            auto loading = self->loads_->run(loader(peer));
            bytes = co_await std::move(loading);
        } catch (const std::exception&) {
            co_return;  // the card stays without its picture
        }
        if (!bytes) co_return;
        QImage image;
        // Decoded into a local image, so bytes that are no picture leave photo_ null and the
        // layout stays text alone.
        if (!image.loadFromData(*bytes)) co_return;
        self->photo_ = std::move(image);
        self->updateGeometry();
        self->update();
        if (QWidget* parent = self->parentWidget()) QMetaObject::invokeMethod(parent, [parent] { parent->update(); });
    }(this, loader_, *peer_));
}

QString BotHelpCard::text() const {
    const QString title = AppLocalizations::of(this).text("botHelpTitle");
    return info_.description ? title + QStringLiteral("\n\n") + *info_.description : title;
}

// The empty rectangle tells textRect() and paintEvent() that there is no picture yet. With 320
// pixels left between the insets the height is 320 * 9 / 16 = 180.
QRectF BotHelpCard::photoRect(int width) const {
    if (photo_.isNull()) return {};
    const double w = width - 2.0 * kHelpCard.photoInset;
    return QRectF(kHelpCard.photoInset, kHelpCard.photoInset, w, w * 9.0 / 16.0);
}

// Under a picture the text has its own start and top distances; without one it sits at textInset
// on each side. The height is measured at the width cut to whole pixels.
QRectF BotHelpCard::textRect(int width) const {
    const QRectF photo = photoRect(width);
    const double left = photo.isNull() ? kHelpCard.textInset : kHelpCard.textStartUnderPhoto;
    const double top = photo.isNull() ? kHelpCard.textInset : photo.bottom() + kHelpCard.textTopUnderPhoto;
    const double w = std::max(0.0, width - left - kHelpCard.textInset);
    return QRectF(left, top, w, textHeight(int(w)));
}

int BotHelpCard::textHeight(int width) const {
    const Theme& theme = Theme::of(this);
    QFont bold = theme.text.bubbleText.font();
    bold.setBold(true);
    const QFontMetrics bm(bold);
    const QFontMetrics nm(theme.text.bubbleText.font());
    const QString title = AppLocalizations::of(this).text("botHelpTitle");
    // The height of 100000 is just room to wrap in, so the result is what the text takes. The
    // width is kept at 1 or more for a card narrower than its insets.
    int height = bm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, title).height();
    if (info_.description)
        height += nm.lineSpacing() +
                  nm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, *info_.description).height();
    return height;
}

// The width follows the shorter side of the screen, so turning the screen does not change it:
// 1920x1080 and 1080x1920 both count as 1080. Without any screen the shorter side is taken as 800.
QSize BotHelpCard::sizeHint() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->size() : QSize(1200, 800);
    const int width = int(std::lround(kHelpCard.widthShare * std::min(area.width(), area.height()))) +
                      kHelpCard.widthExtra;
    return QSize(width, heightForWidth(width));
}

int BotHelpCard::heightForWidth(int width) const {
    // Rounded up so that a fraction of a pixel is not cut off the last line: a text bottom of
    // 200.25 counts as 201 before the inset is added.
    return int(std::ceil(textRect(width).bottom())) + kHelpCard.textInset;
}

void BotHelpCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateGeometry();
}

void BotHelpCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Asks for a new layout just while the height is wrong for the width. Asking on every resize
    // could keep layout and resize calling each other.
    if (height() != heightForWidth(width())) updateGeometry();
}

void BotHelpCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Theme& theme = Theme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.bubbleIn);
    p.drawRoundedRect(QRectF(rect()), kHelpCard.radius, kHelpCard.radius);
    const QRectF photo = photoRect(width());
    if (!photo.isNull()) {
        // Cropped to fill 16:9, decoded at the shown size.
        const QSize shown = (photo.size() * devicePixelRatioF()).toSize();
        // Expanding fills the shown size and lets one side run over; the copy below cuts that from
        // the middle. A 400x400 picture for 320x180 becomes 320x320, and the copy starts at y =
        // (320 - 180) / 2 = 70.
        QImage scaled = photo_.scaled(shown, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        scaled = scaled.copy((scaled.width() - shown.width()) / 2, (scaled.height() - shown.height()) / 2,
                             shown.width(), shown.height());
        // The image holds device pixels. With the ratio set, 640x360 pixels at ratio 2 are drawn
        // as 320x180.
        scaled.setDevicePixelRatio(devicePixelRatioF());
        // The clip must end with the picture, or the text below it would be cut away.
        p.save();
        p.setClipPath(helpPhotoShape(photo));
        p.drawImage(photo.topLeft(), scaled);
        p.restore();
    }
    const QRectF text = textRect(width());
    QFont bold = theme.text.bubbleText.font();
    bold.setBold(true);
    const QString title = AppLocalizations::of(this).text("botHelpTitle");
    p.setPen(theme.colors.bubbleInText);
    p.setFont(bold);
    QRectF used;
    // used receives the area the title really took, wrapped lines included, and the description
    // starts one line spacing below it, the same gap that textHeight() adds.
    p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title, &used);
    if (info_.description) {
        const QFont normal = theme.text.bubbleText.font();
        p.setFont(normal);
        const double top = used.bottom() + QFontMetrics(normal).lineSpacing();
        p.drawText(QRectF(text.left(), top, text.width(), text.bottom() - top + 1),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *info_.description);
    }
}

ConversationBotHelp::ConversationBotHelp(Uses uses, MessageListView* list) : uses_(std::move(uses)), list_(list) {
    // The listener holds this, so the subscription is a member and must not outlive the object.
    if (uses_.bots) storeSub_ = uses_.bots.state.listen([this](const BotChatMap&) { apply(); });
}

ConversationBotHelp::~ConversationBotHelp() = default;

void ConversationBotHelp::setChat(const ChatSummaryPtr& chat) {
    chat_ = chat;
    apply();
}

void ConversationBotHelp::apply() {
    if (!list_) return;
    std::optional<TelegramBotInfo> bot;
    // Just direct Telegram chats that are not saved messages are looked up; for the rest bot stays
    // empty and the card goes.
    if (chat_ && uses_.bots && chat_->network == ChatNetwork::telegram && chat_->isDirect && !chat_->isSaved &&
        !chat_->isTelegramSaved)
        bot = uses_.bots.store->bot(chat_->id);
    if (!bot || !botHasHelp(*bot)) {
        if (card_) list_->setEmptyCard(nullptr);
        return;
    }
    // chat_ is set here, since bot could be filled only from a chat.
    const std::optional<QString> peer = botPeerOf(chat_->partnerId);
    // card_ is a QPointer, so it reads null once the card has been deleted elsewhere, and a new
    // one is then made below.
    if (card_) {
        card_->setBot(*bot, peer);
        list_->setEmptyCard(card_);
        return;
    }
    card_ = new BotHelpCard(*bot, peer, botPhotoLoader(uses_.ops, chat_->receiver));
    list_->setEmptyCard(card_);
}

// Without the bot group the result is an empty function, which load() tests for before it starts
// anything.
BotHelpCard::PhotoLoader botPhotoLoader(GroupRef<TelegramBotOps> bots, std::optional<QString> account) {
    if (!bots) return {};
    // The captures live in the function object, not in the coroutine's frame, so the caller must
    // keep that object until the task ends. load() does so with its own loader parameter.
    return [bots, account](QString peer) -> QCoro::Task<std::optional<QByteArray>> {
        auto fetching = bots->telegramBotPhoto(peer, account);
        co_return co_await std::move(fetching);
    };
}

} // namespace tolm
