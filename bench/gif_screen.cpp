// A chat screen of ten GIFs playing at once, fed by the conversation's media
// feed as the running program feeds it: each GIF a 320 x 240 file of twelve
// frames, 100 ms apart, on this device. Reported: the share of one core the
// whole process spends (its CPU time, every thread, per wall second) while
// the list plays and paints offscreen; under 0.25 is the goal.
#include "features/chat/bubble_list_view.h"
#include "features/conversation/conversation_media.h"
#include "features/media/gif_movies.h"
#include "widgets/theme/theme.h"

#include "fixtures/picture_samples.h"
#include "support/not_built.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace tolm {
namespace {

constexpr int kGifs = 10;

class GifsOnDevice final : public NotBuiltMedia {
public:
    QString path;
    QCoro::Task<std::optional<QString>> cachedAttachment(QString, QString) override {
        // A copy: what co_return is handed may be moved from.
        std::optional<QString> answer = path;
        co_return answer;
    }
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop for ms, sleeping while nothing is due (never spinning).
void idleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_TenGifsPlaying(benchmark::State& state) {
    QTemporaryDir dir;
    GifsOnDevice media;
    media.path = dir.filePath(QStringLiteral("clip.gif"));
    {
        QFile file(media.path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary file");
            return;
        }
        file.write(test::gifOfSize(QSize(320, 240), {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
    }
    ThemeScope scope(Theme::light(true));
    // Tall enough that every row is in view.
    scope.resize(700, 2800);
    auto* list = new bubble::BubbleListView(&scope);
    list->resize(700, 2800);
    list->setWindowSize(QSizeF(1200, 800));
    std::map<QString, ChatMessagePtr> messages;
    for (int i = 0; i < kGifs; ++i) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QStringLiteral("$gif%1").arg(i);
        m->senderName = QStringLiteral("Ann");
        m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        m->kind = MessageKind::gif;
        m->attachment = Attachment{};
        m->attachment->width = 320;
        m->attachment->height = 240;
        messages[m->id] = m;
        list->addMessage({*m}, bubble::RunFlags{});
    }
    scope.show();
    ConversationMedia::Uses uses;
    uses.media = &media;
    uses.find = [&](const QString& id) -> ChatMessagePtr { return messages.at(id); };
    uses.maxGifs = kGifs;
    MediaPolicy policy;
    policy.downloadVideos = false;  // found on the device
    ConversationMedia feed(*list, QStringLiteral("!room"), std::move(uses), policy);
    // Until every movie shows its first frame.
    QElapsedTimer warm;
    warm.start();
    while (feed.movies().framesDecoded() < 2 * kGifs && warm.elapsed() < 5000) idleFor(50);
    const int playing = feed.movies().count();
    for (auto _ : state) {
        const int framesBefore = feed.movies().framesDecoded();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        idleFor(3000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["core_share"] = (processCpuSeconds() - cpuBefore) / seconds;
        state.counters["frames_per_s"] = double(feed.movies().framesDecoded() - framesBefore) / seconds;
    }
    state.counters["playing"] = playing;
}
BENCHMARK(BM_TenGifsPlaying)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

} // namespace
} // namespace tolm
