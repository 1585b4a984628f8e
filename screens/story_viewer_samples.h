/*
 * Builds a story viewer on sample data and returns its page once the current story is ready to be
 * pictured. The chat service below answers for the story's photo or video file, three stories of
 * one poster fill the viewer, and the event loop turns until the story is ready or five seconds
 * pass. The story is held only after that wait, since holding it earlier could freeze it before it
 * has loaded.
 */
#pragma once
// The story viewer over an empty page: a photo story, the second of three,
// half played; and a video story paused on its first frame.

#include "base/clock.h"
#include "features/stories/story_viewer.h"
#include "support/not_built.h"
#include "video_samples.h"
#include "viewer_samples.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tolm::screens {

class StorySampleChat final : public NotBuiltTelegramStory, public NotBuiltChatService {
public:
    StorySampleChat() {
        Answers answers = notBuiltGroups();
        // The answers hold this object's own address, so it has to stay where it was built.
        answers.telegramStories = this;
        answerWith(answers);
    }
    bool telegramStoryCached(std::int64_t, std::int64_t) override { return true; }
    QCoro::Task<QByteArray> telegramStoryPhoto(std::int64_t, std::int64_t, std::optional<QString>) override {
        static const QByteArray photo = viewerSamplePhoto(QSize(1080, 1920));
        QByteArray copy = photo;
        co_return copy;
    }
    QCoro::Task<QString> telegramStoryFile(std::int64_t, std::int64_t, std::optional<QString>) override {
        co_return QStringLiteral("/nonexistent/sample-story.mp4");
    }
};

inline QWidget* storyViewerSample(QWidget* parent, QSize size, StoryMedia media) {
    auto* page = new QWidget(parent);
    page->resize(size);
    StoryViewerUses uses;
    uses.service = std::make_shared<StorySampleChat>();
    uses.clock = SystemClock::shared();
    uses.playback = std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(),
                                                          std::make_shared<SampleVideoEngine>());
    TelegramStoryPeer peer;
    peer.peer = 4201;
    peer.name = QStringLiteral("Maria Lopez");
    peer.verified = true;
    for (int i = 1; i <= 3; ++i) {
        TelegramStory s;
        s.id = i;
        // Counted back from the present, so each story is 25 minutes old and has 23 hours 35
        // minutes left whenever the sample runs.
        s.date = QDateTime::currentDateTime().addSecs(-25 * 60);
        s.expiry = s.date.addDays(1);
        s.media = media;
        peer.stories.push_back(s);
    }
    StoryViewerOpen open;
    open.peers = {peer};
    // Counted from zero: the story with id 2.
    open.position = 1;
    auto* viewer = new StoryViewer(std::move(uses), std::move(open), page);
    QElapsedTimer waited;
    waited.start();
    // A photo needs only the ready phase; a video needs its video object as well.
    auto shown = [&] {
        StoryPage* p = viewer->currentPage();
        return p && p->phase() == StoryPage::Phase::ready && (media == StoryMedia::photo || p->video());
    };
    while (!shown() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Looked up again, as the wait can end on its time limit with no page.
    if (StoryPage* p = viewer->currentPage()) p->hold(QStringLiteral("menu"), true);  // still for the picture
    return page;
}

} // namespace tolm::screens
