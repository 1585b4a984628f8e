/*
 * Stacks three stories rows in a column, each built from fixed values instead of live feeds.
 * storySamplePeer makes a peer with numbered stories, storiesRowSample wraps peers, own stories
 * and upload state into what StoriesRow takes, and storiesRowSamples chooses the three states.
 * Story times and the row's clock both come from the system clock, so the stories are live
 * whenever the sample is built.
 */
#pragma once
// Pictures of the stories row over a Telegram account's chats: the own
// cell with its "add" badge, then peers with unread, close friends' and
// read stories; below it the own cell uploading, and failed over live
// stories.

#include "base/clock.h"
#include "features/stories/stories_row.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tolm::screens {

inline TelegramStoryPeer storySamplePeer(std::int64_t id, const QString& name, int stories, std::int64_t maxRead,
                                         bool friends = false, bool verified = false) {
    TelegramStoryPeer p;
    p.peer = id;
    p.name = name;
    p.firstName = name.section(QLatin1Char(' '), 0, 0);
    p.maxRead = maxRead;
    p.verified = verified;
    // Ids count up from 1 while dates go back ten minutes a step, so story 3 is half an hour old.
    // A maxRead of 0 leaves them all unread; one equal to stories marks them all read.
    const QDateTime now = SystemClock().now();
    for (int i = 1; i <= stories; ++i) {
        TelegramStory s;
        s.id = i;
        s.date = now.addSecs(-600 * i);
        s.expiry = now.addSecs(80000);
        s.closeFriends = friends;
        p.stories.push_back(s);
    }
    return p;
}

inline StoriesRow* storiesRowSample(QWidget* parent, OwnStories own, OwnCellUploads uploads, bool peers) {
    StoriesRow::Uses uses;
    uses.account = QStringLiteral("777000111");
    std::vector<TelegramStoryPeer> list;
    // Without peers the strip is an empty list, which leaves the own cell to show by itself.
    if (peers)
        list = {storySamplePeer(700000001, QStringLiteral("Mikhail Orlov"), 2, 0),
                storySamplePeer(700000002, QStringLiteral("Olga Sokolova"), 1, 0, true),
                storySamplePeer(700000005, QStringLiteral("Anna Petrova"), 3, 0, false, true),
                storySamplePeer(-1001, QStringLiteral("City News"), 2, 2),
                storySamplePeer(700000004, QStringLiteral("Ivan Smirnov-Volkonsky"), 1, 1)};
    uses.strip = Watched<TelegramStories>::fixed(TelegramStories::of(list));
    uses.own = Watched<OwnStories>::fixed(std::move(own));
    uses.login = Watched<std::optional<BridgeLogin>>::fixed(
        BridgeLogin{.id = QStringLiteral("777000111"), .name = QStringLiteral("Alex Demo")});
    uses.uploads = Watched<OwnCellUploads>::fixed(uploads);
    uses.clock = std::make_shared<SystemClock>();
    uses.startStory = [](QWidget*, std::optional<QString>) {};
    return new StoriesRow(std::move(uses), parent);
}

inline QWidget* storiesRowSamples(QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    const double s = Theme::of(parent).metrics.appScale();
    const auto add = [&](StoriesRow* row) {
        // The fraction is cut off: at a scale of 1.25 the row is 111 high, from 111.25.
        row->setFixedHeight(static_cast<int>(89 * s));
        column->addWidget(row);
    };
    // No own stories and no uploads here. The next row has two live stories with an upload at 40
    // percent, the last one the same stories with a failed upload and no peers.
    add(storiesRowSample(frame, OwnStories{TelegramStoryPeer{.peer = 777000111}, true}, {}, true));
    OwnStories live{storySamplePeer(777000111, QStringLiteral("Alex Demo"), 2, 0), true};
    add(storiesRowSample(frame, live, OwnCellUploads{.inFlight = 1, .progress = 0.4}, true));
    add(storiesRowSample(frame, live, OwnCellUploads{.failed = true}, false));
    column->addStretch();
    return frame;
}

} // namespace tolm::screens
