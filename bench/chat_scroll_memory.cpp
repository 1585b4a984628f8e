// An open chat of 1,000 messages at the desktop size (900 x 800), about half
// of them 1280 x 960 photos and a fifth stickers (half of those animated,
// played through the Lottie views over their rows, the rest still pictures),
// scrolled from the newest row to the oldest in fling-sized steps with every
// frame painted and every picture in view decoded at its bubble size by the
// chat's own picture source. The counters: the process's peak resident
// memory (peak_mb, VmHWM), its resident memory before the scroll, half-way
// and at the end (start_mb, half_mb, end_mb), the frames it took, and the
// sticker animations still alive at the end (sticker_views; only those in
// view should be), and the photos whose decoded pictures are still held at
// the end (held_pictures; rows well out of view let theirs go).
#include "process_memory.h"
#include "support/list_screen.h"
#include "support/sample_photo.h"
#include "support/not_built.h"
#include "features/chat/chat_items.h"
#include "features/chat/message_list.h"
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/media/message_pictures.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace tolm;

constexpr int kScrollMessages = 1000;
constexpr double kFlingStep = 120;

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray stillStickerBytes() {
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(240, 180, 40));
    painter.setPen(QPen(QColor(60, 40, 20), 8));
    painter.drawEllipse(QRectF(40, 40, 432, 432));
    painter.end();
    return encoded(image, "PNG");
}

// A few moving, filled shapes, as a typical animated sticker has.
QByteArray lottieBytes() {
    QByteArray layers;
    for (int i = 0; i < 6; ++i) {
        if (i)
            layers += ',';
        const QByteArray n = QByteArray::number(i);
        layers += R"({"ddd":0,"ind":)" + QByteArray::number(i + 1) + R"(,"ty":4,"nm":"s)" + n +
                  R"(","sr":1,"ks":{"o":{"a":0,"k":90},"r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[360]}]},)"
                  R"("p":{"a":0,"k":[)" + QByteArray::number(80 + 60 * i) + R"(,256,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,)"
                  R"("shapes":[{"ty":"el","d":1,"s":{"a":0,"k":[140,90]},"p":{"a":0,"k":[0,0]},"nm":"e"},)"
                  R"({"ty":"fl","c":{"a":0,"k":[0.9,0.4,0.2,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":60,"st":0,"bm":0})";
    }
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":512,"h":512,"nm":"b","ddd":0,"assets":[],"layers":[)" + layers + "]}";
}

// Photos ("$p...") and still stickers ("$s...") answered at once.
class ScrollMedia final : public NotBuiltMedia {
public:
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        std::optional<QByteArray> copy = eventId.startsWith(QStringLiteral("$p")) ? photo : sticker;
        co_return copy;
    }
    QByteArray photo = bench::samplePhotoJpeg(QSize(1280, 960), 200, 30);
    QByteArray sticker = stillStickerBytes();
};

// Newest first. Every other message a photo; of every ten, one animated and
// one still sticker; the rest short texts.
MessageList scrollMessages() {
    MessageList out;
    for (int i = kScrollMessages - 1; i >= 0; --i) {
        auto m = std::make_shared<ChatMessage>();
        const bool mine = i % 3 == 0;
        m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@user%1:vantor.chat").arg(i % 5);
        m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("User %1").arg(i % 5);
        m->isMine = mine;
        m->status = MessageStatus::read;
        m->time = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 97);
        if (i % 2 == 0) {
            m->id = QStringLiteral("$p%1").arg(i);
            m->kind = MessageKind::image;
            m->attachment = Attachment{};
            m->attachment->width = 1280;
            m->attachment->height = 960;
        } else if (i % 10 == 1 || i % 10 == 5) {
            m->id = (i % 10 == 1 ? QStringLiteral("$a%1") : QStringLiteral("$s%1")).arg(i);
            m->kind = MessageKind::sticker;
            m->attachment = Attachment{};
            m->attachment->width = 512;
            m->attachment->height = 512;
        } else {
            m->id = QStringLiteral("$t%1").arg(i);
            m->text = QStringLiteral("A message between the pictures, number ") + QString::number(i);
        }
        out.push_back(m);
    }
    return out;
}

void BM_ScrollThousandMessagesWithPictures(benchmark::State& state) {
    for (auto _ : state) {
        ScrollMedia media;
        ByteCache thumbnails(ByteCache::kThumbnails);
        MessagePictures pictures(media, thumbnails, QStringLiteral("!room"), [] { return MediaPolicy{}; });
        LottieLibrary lottie;
        AnimationBudget budget;
        const QByteArray animation = lottieBytes();

        bench::ListScreen screen([&](MessageListView& view) {
            view.setPictures([&](const QString& id, QSize size) { return pictures.picture(id, size); },
                             [&](const QString& id) { pictures.release(id); });
            QObject::connect(&pictures, &MessagePictures::changed, &view, [&view] { view.viewport()->update(); });
            bubble::StickerAnimations animations;
            animations.library = &lottie;
            animations.budget = &budget;
            animations.bytes = [&](const QString& id) -> std::optional<QByteArray> {
                if (id.startsWith(QStringLiteral("$a"))) return animation;
                return std::nullopt;
            };
            view.setStickerAnimations(animations);
        });
        MessageListView* list = screen.list;
        const auto& clock = screen.clock;

        // One frame: the decodes asked for land, timers tick, the view paints.
        auto paint = [&] {
            pictures.awaitDecoder();
            QCoreApplication::processEvents();
            clock->frame();
            screen.paint();
        };

        list->setItems(buildChatItems(scrollMessages()), clock->now());
        list->refreshAnimations();
        paint();
        const double start = bench::statusMb("VmRSS");
        int frames = 0;
        double last = -1;
        std::vector<double> samples;  // resident memory every 100 frames
        // From the newest row to the oldest: the offset grows toward older rows.
        while (list->offset() > last) {
            last = list->offset();
            list->scrollBy(-kFlingStep);
            paint();
            paint();  // the pictures the first paint asked for are drawn
            if (++frames % 100 == 0) samples.push_back(bench::statusMb("VmRSS"));
        }
        const auto oldest = list->rowRect(QStringLiteral("$p0"));
        if (!oldest || !oldest->intersects(QRectF(list->viewport()->rect()))) {
            state.SkipWithError("the scroll did not reach the oldest message");
            delete list;
            break;
        }
        state.counters["start_mb"] = start;
        // Half-way down: a plateau from here on means rows out of view let go.
        if (!samples.empty()) state.counters["half_mb"] = samples[samples.size() / 2];
        state.counters["end_mb"] = bench::statusMb("VmRSS");
        state.counters["peak_mb"] = bench::statusMb("VmHWM");
        state.counters["frames"] = frames;
        int views = 0;
        for (std::size_t i = 0; i < list->rowCount(); ++i)
            if (list->stickerView(i)) ++views;
        state.counters["sticker_views"] = views;
        int held = 0;
        for (int i = 0; i < kScrollMessages; i += 2) held += pictures.holds(QStringLiteral("$p%1").arg(i)) ? 1 : 0;
        state.counters["held_pictures"] = held;
        state.counters["rows"] = double(list->rowCount());
        delete list;
        pictures.awaitDecoder();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollThousandMessagesWithPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
