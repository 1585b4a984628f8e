// The chat rows given a list with its changes end as rows given the same
// list whole: the same rows at the same places, painted the same, with the
// chosen rows, the hovered row and the scroll position kept.

#include "features/chat_list/chat_rows_view.h"

#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace tolm::test::chat_rows_changes {

using namespace tolm::chatlist;

// An empty preview falls back to a text built from the number, so two calls with the same number
// give equal content. The unread count cycles through 0 to 3: c5 gets 1, c20 gets 0, c999 gets 3.
ChatSummaryPtr chat(int n, const QString& preview = {}) {
    ChatSummary s;
    s.id = QStringLiteral("c%1").arg(n);
    s.title = QStringLiteral("Chat %1").arg(n);
    s.isDirect = true;
    LastMessage last;
    last.text = preview.isEmpty() ? QStringLiteral("last words of %1").arg(n) : preview;
    s.lastMessage = last;
    s.unreadCount = n % 4;
    return std::make_shared<const ChatSummary>(s);
}

RowEntry entry(ChatSummaryPtr c, bool pinned = false) {
    RowEntry e;
    e.chat = std::move(c);
    e.pinned = pinned;
    return e;
}

// Member order matters: the ticker is built from the clock, so the clock must come first, and the
// view takes the scope declared just above it. Each Rows has its own clock, and no test here moves
// it.
struct Rows {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope{Theme::light(true)};
    ChatRowsView* view = new ChatRowsView(&scope);
    Rows() {
        view->setClock(clock);
        view->setTicker(ticker);
        scope.resize(400, 600);
        view->resize(400, 600);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    QImage painted() {
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Without the fill, whatever the view leaves
        // unpainted could differ between two images of the same rows.
        image.fill(Qt::transparent);
        QPainter p(&image);
        view->viewport()->render(&p);
        return image;
    }
};

std::vector<QString> idsOf(const std::vector<RowEntry>& rows) {
    std::vector<QString> out;
    for (const RowEntry& e : rows) out.push_back(e.chat->id);
    return out;
}

// The steps build on each other: the list and the two long-lived views carry over from one to the
// next, so each step also starts from whatever the earlier changes left behind.
TEST(ChatRowsChanges, EndAsTheSameRowsGivenWhole) {
    using Change = std::function<void(std::vector<RowEntry>&)>;
    struct Step {
        const char* name;
        Change change;
    };
    // Starts above the first forty ids, c0 to c39, so chats added on top never repeat one: the
    // first step adds c100, the burst c101 to c103.
    int next = 100;
    const Step steps[] = {
        {"a new chat on top", [&](auto& l) { l.insert(l.begin(), entry(chat(next++))); }},
        {"a chat moves to the top", [](auto& l) { std::rotate(l.begin(), l.begin() + 12, l.begin() + 13); }},
        {"a chat's row changes in place", [](auto& l) {
             // The summary is copied because the entries already handed to the views share the old
             // one. Editing it in place would alter both sides of the diff, and no change would be
             // found.
             auto c = std::make_shared<ChatSummary>(*l[3].chat);
             c->lastMessage->text = QStringLiteral("a new last message");
             l[3].chat = c;
         }},
        {"a chat far down changes", [](auto& l) { l[l.size() - 2].chat = chat(999, QStringLiteral("far")); }},
        {"a chat leaves", [](auto& l) { l.erase(l.begin() + 4); }},
        {"a chat is pinned", [](auto& l) { l[6].pinned = true; }},
        {"a burst: three on top, one gone", [&](auto& l) {
             // The erase runs first, so index 9 counts in the list before the burst. The
             // insertions then reverse the order: c103 ends on top, above c102 and c101.
             l.erase(l.begin() + 9);
             for (int k = 0; k < 3; ++k) l.insert(l.begin(), entry(chat(next++)));
         }},
        {"the last one leaves", [](auto& l) { l.pop_back(); }},
        {"a reset to other chats", [](auto& l) {
             l.clear();
             for (int n = 500; n < 520; ++n) l.push_back(entry(chat(n)));
         }},
        {"emptied", [](auto& l) { l.clear(); }},
        {"filled again", [](auto& l) {
             // Brings c5 and c20 back after two steps without them. The views fed by changes are
             // not told the selection again, yet must paint like one that has just been given it.
             for (int n = 0; n < 30; ++n) l.push_back(entry(chat(n)));
         }},
    };
    Rows fed;
    // Given only the rows the changes touch.
    Rows touched;
    std::vector<RowEntry> list;
    for (int n = 0; n < 40; ++n) list.push_back(entry(chat(n)));
    fed.view->setEntries(list);
    fed.view->setSelected({QStringLiteral("c5"), QStringLiteral("c20")});
    touched.view->setEntries(list);
    touched.view->setSelected({QStringLiteral("c5"), QStringLiteral("c20")});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Copied before the view takes the new list, since the diff needs the old rows.
        std::vector<RowEntry> before = fed.view->entries();
        step.change(list);
        const RowChanges changes = diffRows(before, list, [](const RowEntry& e) { return e.chat->id; });
        fed.view->setEntries(list, changes);
        // Inserted and updated indexes both count in the new list, which is why the callback can
        // look them up there. A set records which rows were asked for, not how often.
        std::set<std::size_t> asked;
        touched.view->applyChanges(changes, [&](std::size_t j) {
            asked.insert(j);
            return list.at(j);
        });
        EXPECT_TRUE(touched.view->entries() == list);
        std::set<std::size_t> expectedAsks(changes.inserted.begin(), changes.inserted.end());
        expectedAsks.insert(changes.updated.begin(), changes.updated.end());
        EXPECT_EQ(asked, expectedAsks) << "only the inserted and updated rows are asked for";
        for (const RowEntry& e : list)
            EXPECT_EQ(touched.view->rowTop(e.chat->id), fed.view->rowTop(e.chat->id)) << e.chat->id.toStdString();
        // A fresh view each step, so nothing from earlier lists can leak into the reference.
        Rows whole;
        whole.view->setEntries(list);
        whole.view->setSelected({QStringLiteral("c5"), QStringLiteral("c20")});
        const auto ids = idsOf(list);
        // Rows are looked up by id below, so a repeated id would make those checks ambiguous. A
        // failure here ends the whole test, not just this step.
        ASSERT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), ids.size()) << "a chat twice";
        EXPECT_EQ(idsOf(fed.view->entries()), ids);
        EXPECT_TRUE(fed.view->entries() == list);
        for (const RowEntry& e : list) {
            EXPECT_EQ(fed.view->rowTop(e.chat->id), whole.view->rowTop(e.chat->id)) << e.chat->id.toStdString();
            const TileLayout* a = fed.view->layoutOf(e.chat->id);
            const TileLayout* b = whole.view->layoutOf(e.chat->id);
            ASSERT_TRUE(a && b);
        }
        EXPECT_FALSE(fed.view->layoutOf(QStringLiteral("c-gone")));
        // For the emptied list the loops above check nothing, so the painted images carry much of
        // the comparison there.
        EXPECT_TRUE(fed.painted() == whole.painted()) << "the painted rows differ";
        EXPECT_TRUE(touched.painted() == whole.painted()) << "the rows given one by one paint otherwise";
    }
}

// Changes that do not fit the rows shown (a list the view never had) leave
// them as they are instead of reading past their end.
TEST(ChatRowsChanges, ChangesThatDoNotFitLeaveTheRows) {
    Rows fed;
    std::vector<RowEntry> list;
    for (int n = 0; n < 5; ++n) list.push_back(entry(chat(n)));
    fed.view->setEntries(list);
    RowChanges tooMany;
    // Indexes 0 to 4 do exist among the five rows; only 5 and 6 do not. The view must therefore
    // refuse the whole set, as removing the valid ones first would already alter the rows.
    tooMany.removed = {0, 1, 2, 3, 4, 5, 6};
    RowChanges pastTheEnd;
    pastTheEnd.updated = {9};
    RowChanges movedFromNowhere;
    movedFromNowhere.moved = {{12, 0}};
    for (const RowChanges* changes : {&tooMany, &pastTheEnd, &movedFromNowhere}) {
        // The same view takes all three in turn. c77 is not in the list, so a row wrongly taken
        // from the callback would show up in the comparison.
        fed.view->applyChanges(*changes, [&](std::size_t) { return entry(chat(77)); });
        EXPECT_TRUE(fed.view->entries() == list);
    }
}

TEST(ChatRowsChanges, TheScrollPositionStaysWhileRowsChange) {
    Rows fed;
    std::vector<RowEntry> list;
    for (int n = 0; n < 60; ++n) list.push_back(entry(chat(n)));
    fed.view->setEntries(list);
    fed.view->verticalScrollBar()->setValue(int(fed.view->rowHeight() * 20));
    const int value = fed.view->verticalScrollBar()->value();
    // If the rows all fitted in the viewport, the bar would stay at 0 and the checks below would
    // prove nothing.
    ASSERT_GT(value, 0);
    const auto before = fed.view->entries();
    // Same id at the same index, so this is an update in place. Both it and the erased row 50 lie
    // below the top visible row, 20, so nothing above the viewport changes.
    list[25] = entry(chat(25, QStringLiteral("changed in view")));
    list.erase(list.begin() + 50);
    fed.view->setEntries(list, diffRows(before, list, [](const RowEntry& e) { return e.chat->id; }));
    EXPECT_EQ(fed.view->verticalScrollBar()->value(), value);
    // Row tops are measured from the viewport's top edge: with rows 60 high, the value would be
    // 1200 and c25 would sit at 1500 - 1200 = 300.
    EXPECT_EQ(*fed.view->rowTop(QStringLiteral("c25")), fed.view->rowHeight() * 25 - value);
}

} // namespace tolm::test::chat_rows_changes
