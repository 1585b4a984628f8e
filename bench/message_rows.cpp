// Message rows at the desktop width: laying out 2,000 mixed messages (text,
// replies, forwards, reactions, link previews, pictures, albums, files and
// voice), repainting a full screen of rows from their cached layouts, and
// the album mosaic of 10 items.
#include "features/chat/album_layout.h"
#include "features/chat/message_row.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

namespace {

using namespace tolm;
using namespace tolm::bubble;

// Builds one repeatable list of made-up messages and measures rows made from it in two ways:
// constructing and measuring them all, and painting a screenful that was measured beforehand. Each
// entry of the list is itself a list, with several items for an album and one for anything else,
// and becomes one row. A row must be measured before it is painted, since painting places the rows
// by their layout heights. The album mosaic is timed separately, from fixed aspect ratios and
// without any row.
constexpr int kMessages = 2000;
constexpr double kWidth = 900;

ChatMessage base(int i, bool mine) {
    ChatMessage m;
    m.id = QStringLiteral("$m%1").arg(i);
    m.senderId = QStringLiteral("@user%1:vantor.chat").arg(i % 7);
    m.senderName = QStringLiteral("User %1").arg(i % 7);
    // Messages are 37 s apart, so the last one is 1999 * 37 = 73,963 s after the first, more than
    // 20 hours, and the list runs past midnight into a second day.
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(i * 37);
    m.isMine = mine;
    m.status = MessageStatus::read;
    return m;
}

std::vector<std::vector<ChatMessage>> mixed() {
    // The fixed seed gives the same messages in each run and in both benchmarks that call this,
    // which keeps their times comparable. Adding or removing a draw below changes everything
    // generated after it.
    std::mt19937 random(7);
    std::vector<std::vector<ChatMessage>> out;
    for (int i = 0; i < kMessages; ++i) {
        const bool mine = random() % 3 == 0;
        ChatMessage m = base(i, mine);
        const QString n = QString::number(i);
        // Cases 0 to 6 each take about a tenth of the messages, and the remaining three values
        // fall to plain text.
        switch (random() % 10) {
        case 0:
            m.replyTo = ReplyPreview{};
            m.replyTo->senderName = QStringLiteral("Ann");
            m.replyTo->text = QStringLiteral("the message this answers ") + n;
            m.text = QStringLiteral("A reply with a few more words in it ") + n;
            break;
        case 1:
            m.forwardedFrom = ForwardedFrom{QStringLiteral("News"), std::nullopt, QStringLiteral("!news:x")};
            m.text = QStringLiteral("Forwarded news item number ") + n + QStringLiteral(" with a longer body that wraps onto a second line at this width");
            break;
        case 2:
            m.text = QStringLiteral("https://example.org/") + n;
            m.linkPreview = LinkPreview{};
            m.linkPreview->url = m.text;
            m.linkPreview->title = QStringLiteral("A page");
            m.linkPreview->description = QStringLiteral("What the page is about, in a sentence or two.");
            break;
        case 3:
            m.kind = MessageKind::image;
            m.attachment = Attachment{};
            m.attachment->width = 1600;
            // Heights run from 1000 to 1799, so at width 1600 the pictures range from clearly wide
            // (1.6) to slightly tall (about 0.89).
            m.attachment->height = 1000 + int(random() % 800);
            break;
        case 4: {
            std::vector<ChatMessage> album;
            // Gives 2 to 10 items: a remainder of 0 makes two, 8 makes ten.
            const int count = 2 + int(random() % 9);
            for (int k = 0; k < count; ++k) {
                ChatMessage item = base(i, mine);
                item.kind = MessageKind::image;
                item.attachment = Attachment{};
                item.attachment->width = 800 + int(random() % 1200);
                item.attachment->height = 800 + int(random() % 1200);
                album.push_back(item);
            }
            out.push_back(album);
            // Goes on to the next message of the outer loop, skipping the shared push below, which
            // would otherwise add the unused single message as a second row for this number.
            continue;
        }
        case 5:
            m.kind = MessageKind::file;
            m.attachment = Attachment{};
            m.attachment->name = QStringLiteral("report-") + n + QStringLiteral(".pdf");
            m.attachment->size = 100000 + i;
            break;
        case 6:
            m.kind = MessageKind::voice;
            m.attachment = Attachment{};
            m.attachment->duration = std::chrono::milliseconds(12000);
            m.attachment->waveform = std::vector<int>(80, 400);
            break;
        default:
            m.text = i % 2 ? QStringLiteral("Short one ") + n
                           : QStringLiteral("A longer message that talks about the plan for the week and runs over "
                                            "more than one line at the desktop width, number ") + n;
            if (random() % 4 == 0)
                m.reactions = {Reaction{QStringLiteral("👍"), 2, false, {}}};
        }
        out.push_back({m});
    }
    return out;
}

RowContext desktopContext() {
    RowContext c;
    c.theme = &Theme::light(true);
    c.window = {1200, 800};
    return c;
}

// Building and measuring each row once, as when a chat opens.
void BM_LayOutMixedRows(benchmark::State& state) {
    const auto messages = mixed();
    const RowContext ctx = desktopContext();
    for (auto _ : state) {
        // Made anew in each pass, so no row brings a layout along from the pass before. The rows
        // are also destroyed within the timed body, so that cost is part of the result.
        std::vector<std::unique_ptr<MessageRow>> rows;
        rows.reserve(messages.size());
        double total = 0;
        for (const auto& items : messages) {
            rows.push_back(std::make_unique<MessageRow>(items, RunFlags{}));
            total += rows.back()->resizeGetHeight(kWidth, ctx);
        }
        benchmark::DoNotOptimize(total);
    }
    // items_per_second gives the rows per second; its inverse the time per row.
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_LayOutMixedRows)->Unit(benchmark::kMillisecond);

// A full screen (800 px) of rows painted from their cached layouts.
void BM_RepaintScreenFromCache(benchmark::State& state) {
    const auto messages = mixed();
    const RowContext ctx = desktopContext();
    std::vector<std::unique_ptr<MessageRow>> rows;
    double height = 0;
    for (const auto& items : messages) {
        rows.push_back(std::make_unique<MessageRow>(items, RunFlags{}));
        height += rows.back()->resizeGetHeight(kWidth, ctx);
        // Tested after the row is added, so the rows cover the full 800 px and the last one may
        // reach below the image, where its painting is clipped. With heights adding up to 780, one
        // more row is taken; at 830 the loop stops.
        if (height > 800)
            break;
    }
    QImage screen(int(kWidth), 800, QImage::Format_ARGB32_Premultiplied);
    // Read once, so that every pass paints for the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        // Lives for one pass only: its destructor ends painting on the image before the next pass
        // opens another painter on it.
        QPainter p(&screen);
        p.fillRect(screen.rect(), Qt::white);
        double y = 0;
        for (const auto& row : rows) {
            p.save();
            // y is measured from the top of the screen, so the restore after each row has to undo
            // this shift. With rows of 60 and 90 px the third starts at 150; without the restore
            // the shifts would add up to 60 + 150 = 210.
            p.translate(0, y);
            row->paint(p, ctx, now);
            p.restore();
            y += row->layout().height;
        }
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_RepaintScreenFromCache)->Unit(benchmark::kMillisecond);

void BM_AlbumMosaicOfTen(benchmark::State& state) {
    const std::vector<double> ratios = {1.5, 0.75, 1.0, 1.33, 0.56, 1.78, 1.0, 0.8, 1.2, 2.5};
    for (auto _ : state) {
        const auto positions = albumLayout(ratios, false, 1.0, 800);
        // The mosaic is laid out with 800 and turned into rectangles for 400, hence the factor 400
        // / 800 = 0.5.
        const auto rects = albumRects(positions, 400, 400.0 / 800);
        benchmark::DoNotOptimize(albumSize(rects));
    }
}
BENCHMARK(BM_AlbumMosaicOfTen)->Unit(benchmark::kMicrosecond);

} // namespace
