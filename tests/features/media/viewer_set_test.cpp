/*
 * Drives a ViewerSet the way a photo viewer would and checks the ordered ids it ends up with. The
 * set starts as one opened item and learns its neighbours from the chat's loaded messages
 * (takeLoaded), from a ready-made batch (takeSeed) or from older history (takePage). All three
 * hand over messages newest first, while items() reads oldest first. Pages are merged only after a
 * loaded list or a seed holding the opened message has made the set known. total() stays empty
 * until history is complete.
 */
#include "features/media/viewer_set.h"

#include <gtest/gtest.h>

namespace tolm {
namespace viewer_set_cases {
namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0));

ChatMessagePtr msg(const char* id, int minute, MessageKind kind = MessageKind::image, bool reel = false) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QString::fromLatin1(id);
    m->time = kStart.addSecs(60 * minute);
    m->kind = kind;
    m->unresolvedReel = reel;
    return m;
}

// Newest first, as the timeline delivers it.
MessageList live(std::initializer_list<ChatMessagePtr> oldestFirst) {
    MessageList out;
    // push_front reverses the argument order, so tests can list messages in reading order.
    for (const auto& m : oldestFirst) out.push_front(m);
    return out;
}

QStringList ids(const ViewerSet& set) {
    QStringList out;
    for (const auto& item : set.items()) out << item.id;
    return out;
}

TEST(ViewerSet, ANewSetIsTheOpenedItemAlone) {
    ViewerSet set(QStringLiteral("$a"), nullptr);
    ASSERT_EQ(set.items().size(), 1u);
    EXPECT_EQ(set.items()[0].id, QStringLiteral("$a"));
    EXPECT_EQ(set.items()[0].message, nullptr);
    EXPECT_EQ(set.length(), 1);
    EXPECT_FALSE(set.known());
    EXPECT_FALSE(set.total());
    EXPECT_EQ(set.indexOf(QStringLiteral("$other")), 0);
}

TEST(ViewerSet, TheLiveListCountsOnlyOnceItHoldsTheOpenedMessageAndOnlyItsPhotosAndVideos) {
    ViewerSet set(QStringLiteral("$b"), nullptr);
    // The opened $b is missing from this list, so $a and $c are not taken as its neighbours.
    set.takeLoaded(live({msg("$a", 1), msg("$c", 3)}), QStringLiteral("$b"));
    EXPECT_FALSE(set.known());
    set.takeLoaded(live({msg("$a", 1), msg("$gif", 2, MessageKind::gif), msg("$b", 2),
                         msg("$round", 3, MessageKind::roundVideo), msg("$reel", 4, MessageKind::image, true),
                         msg("$text", 4, MessageKind::text), msg("$v", 5, MessageKind::video)}),
                   QStringLiteral("$b"));
    EXPECT_EQ(ids(set), (QStringList{"$a", "$b", "$v"}));
    EXPECT_EQ(set.indexOf(QStringLiteral("$b")), 1);
    EXPECT_FALSE(set.total());  // the end of history is not known
}

TEST(ViewerSet, ADeletedPhotoLeavesUnlessItIsOnScreenAndHistoryPagesStay) {
    ViewerSet set(QStringLiteral("$b"), nullptr);
    set.takeLoaded(live({msg("$a", 1), msg("$b", 2), msg("$c", 3)}), QStringLiteral("$b"));
    SharedPage page;
    // Minute 0 is older than $a at minute 1, so the page's item lands in front.
    page.items = {msg("$old", 0)};
    page.next = QStringLiteral("t1");
    set.takePage(page);
    EXPECT_EQ(ids(set), (QStringList{"$old", "$a", "$b", "$c"}));
    // $b (on screen) and $a vanish; only $a goes. The history item stays.
    set.takeLoaded(live({msg("$c", 3)}), QStringLiteral("$b"));
    EXPECT_EQ(ids(set), (QStringList{"$old", "$b", "$c"}));
    // Kept because it was on screen: later merges do not remove it either.
    set.takeLoaded(live({msg("$c", 3)}), QStringLiteral("$c"));
    EXPECT_EQ(ids(set), (QStringList{"$old", "$b", "$c"}));
    EXPECT_EQ(set.indexOf(QStringLiteral("$gone")), 1);  // the opened one
}

TEST(ViewerSet, AnEditedMessageKeepsItsPlaceWithItsNewContent) {
    ViewerSet set(QStringLiteral("$b"), nullptr);
    set.takeLoaded(live({msg("$a", 1), msg("$b", 2)}), QStringLiteral("$b"));
    // The copy carries minute 9, later than $b at minute 2, and also comes after $b in the list.
    // The expected order is still $a, $b, so an item's place is not recomputed from an edit.
    auto edited = std::make_shared<ChatMessage>(*msg("$a", 9));
    edited->text = QStringLiteral("new caption");
    set.takeLoaded(live({msg("$b", 2), edited}), QStringLiteral("$b"));
    ASSERT_EQ(ids(set), (QStringList{"$a", "$b"}));
    EXPECT_EQ(set.items()[0].message->text, QStringLiteral("new caption"));
}

TEST(ViewerSet, PagesAndSeedsMergeOnlyAroundAKnownSetAndEqualTimesKeepTheirArrival) {
    ViewerSet set(QStringLiteral("$b"), nullptr);
    SharedPage page;
    page.items = {msg("$x", 0)};
    // The page has no next token, which further down marks the end of history, yet complete()
    // stays false because the whole page is dropped.
    set.takePage(page);  // nothing known yet: nothing changes
    EXPECT_FALSE(set.known());
    EXPECT_FALSE(set.complete());
    set.takeSeed({msg("$a", 1)}, true, std::nullopt);  // lacks the opened message: ignored whole
    EXPECT_FALSE(set.known());
    EXPECT_FALSE(set.complete());

    set.takeSeed({msg("$b", 5), msg("$a", 1)}, false, QStringLiteral("t2"));
    EXPECT_EQ(ids(set), (QStringList{"$a", "$b"}));
    EXPECT_EQ(set.cursor(), QStringLiteral("t2"));
    SharedPage same;
    // $a has minute 1 as well but arrived earlier with the seed, so it stays ahead of both.
    same.items = {msg("$second", 1), msg("$first", 1)};  // newest first: $first arrives first
    same.next = QStringLiteral("t3");
    set.takePage(same);
    EXPECT_EQ(ids(set), (QStringList{"$a", "$first", "$second", "$b"}));
    EXPECT_FALSE(set.total());
    // An empty page without a next token adds nothing but ends history, so the four items held
    // become the total.
    SharedPage last;
    set.takePage(last);
    EXPECT_TRUE(set.complete());
    EXPECT_EQ(set.total(), 4);
}

} // namespace
} // namespace viewer_set_cases
} // namespace tolm
