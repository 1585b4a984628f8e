#pragma once
// The picture viewer over an empty page: a photo of a chat of three, with
// its sender, date and caption, on the page the viewer opens at.

#include "features/media/viewer_screen.h"
#include "support/not_built.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

namespace tolm::screens {

// A landscape of a few colour bands, as a JPEG.
inline QByteArray viewerSamplePhoto(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2b, 0x59, 0x8c));
    sky.setColorAt(0.55, QColor(0xf2, 0xa6, 0x5a));
    sky.setColorAt(1, QColor(0x3d, 0x2b, 0x1f));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0xff, 0xe0, 0x8a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.6, size.height() * 0.55), size.height() * 0.12,
                        size.height() * 0.12);
    painter.fillRect(QRectF(0, size.height() * 0.62, size.width(), size.height() * 0.38), QColor(0x1f, 0x3a, 0x2e));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

class ViewerSampleChat final : public NotBuiltTimeline, public NotBuiltMedia, public NotBuiltChatService {
public:
    ViewerSampleChat() {
        Answers answers;
        answers.timeline = this;
        answers.media = this;
        answerWith(answers);
        MessageList list;
        for (int n = 3; n >= 1; --n) {
            auto m = std::make_shared<ChatMessage>();
            m->id = QStringLiteral("$photo%1").arg(n);
            m->kind = MessageKind::image;
            m->senderId = QStringLiteral("@maria:vantor.chat");
            m->senderName = QStringLiteral("Maria Lopez");
            m->time = QDateTime(QDate(2026, 3, 5), QTime(18, 40 + n));
            if (n == 2) m->text = QStringLiteral("Sunset over the lake, right before we set up the tents");
            list.push_back(m);
        }
        feed_->emit(list);
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return feed_; }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString, bool, bool) override {
        static const QByteArray photo = viewerSamplePhoto(QSize(1600, 1067));
        std::optional<QByteArray> copy = photo;  // co_return would move the kept one away
        co_return copy;
    }

private:
    std::shared_ptr<MessageListFeed> feed_ = std::make_shared<MessageListFeed>(messageKey);
};

// The page under the viewer; the viewer follows its size.
inline QWidget* imageViewerSample(QWidget* parent, QSize size) {
    auto* page = new QWidget(parent);
    page->resize(size);
    ImageViewerUses uses;
    uses.groups = ViewerGroups::of(std::make_shared<ViewerSampleChat>());
    ImageViewerOpen open;
    open.chatId = QStringLiteral("!trip:vantor.chat");
    open.eventId = QStringLiteral("$photo2");
    open.onAction = [](ViewerAction, QString) {};
    auto* viewer = new ImageViewerScreen(uses, open, page);
    // The pictures are decoded on a worker: wait for them (bounded).
    QElapsedTimer waited;
    waited.start();
    while ((viewer->busy() || viewer->fading()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return page;
}

} // namespace tolm::screens
