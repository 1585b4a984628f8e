// The message list given a list with its changes ends as a list given the
// same messages whole: the same rows, painted the same, with the place the
// user reads at and the chosen messages kept. (The lists are short enough
// that every row is measured: rows far above the view take guessed heights.)
#include "features/chat/message_list.h"

#include "data/chat_feeds.h"
#include "widgets/animation_ticker.h"
#include "widgets/theme/theme.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>

namespace tolm::message_list_changes {
namespace {

using namespace std::chrono_literals;

const QDateTime kNow(QDate(2026, 3, 5), QTime(18, 0));

// Message n, one every two minutes from the day before, senders taking turns every three.
ChatMessagePtr msg(int n, QString text = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    const bool mine = (n / 3) % 2 == 1;
    m->senderId = mine ? QStringLiteral("@me:vantor.chat") : QStringLiteral("@ann:vantor.chat");
    m->senderName = mine ? QStringLiteral("Me") : QStringLiteral("Ann");
    m->isMine = mine;
    m->text = text.isEmpty() ? QStringLiteral("message number %1").arg(n) : text;
    m->time = QDateTime(QDate(2026, 3, 4), QTime(20, 0)).addSecs(120 * n);
    return m;
}

MessageList range(int first, int last) {
    MessageList out;
    for (int n = last; n >= first; --n) out.push_back(msg(n));
    return out;
}

struct View {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow);
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    ThemeScope scope{Theme::light(true)};
    MessageListView* list = new MessageListView(&scope);

    View() {
        scope.resize(600, 400);
        list->resize(600, 400);
        list->setClock(clock);
        list->setTicker(ticker);
        list->setWindowSize(QSizeF(1200, 800));
        list->setInGroup(true);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // Slides and fades run their course.
        for (auto t = 0ms; t < 600ms; t += 16ms) clock->advance(16ms);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QImage painted() {
        QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        list->viewport()->render(&p);
        return image;
    }
};

// A feed's list and changes, as the chat service hands them.
struct Fed {
    View view;
    MessageList messages;
    void take(MessageList next) {
        const RowChanges changes =
            messages.empty() ? RowChanges::everything(next.size()) : diffRows(messages, next, messageKey);
        messages = std::move(next);
        view.list->setMessages(messages, changes, kNow);
        view.settle();
    }
};

void expectSameAsWhole(Fed& fed, const std::optional<std::set<QString>>& selected) {
    View whole;
    whole.list->setSelected(selected);
    whole.list->setItems(buildChatItems(fed.messages), kNow);
    whole.settle();
    const ChatItemList rows = buildChatItems(fed.messages);
    ASSERT_EQ(fed.view.list->shown().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(fed.view.list->shown()[i] == rows[i]) << i;
    for (const ChatMessagePtr& m : fed.messages) {
        const auto a = fed.view.list->rowRect(m->id), b = whole.list->rowRect(m->id);
        ASSERT_EQ(a.has_value(), b.has_value()) << m->id.toStdString();
        if (a) {
            EXPECT_EQ(*a, *b) << m->id.toStdString();
        }
        const auto ta = fed.view.list->partRect(m->id, QStringLiteral("text"));
        const auto tb = whole.list->partRect(m->id, QStringLiteral("text"));
        EXPECT_EQ(ta, tb) << m->id.toStdString();
    }
    EXPECT_EQ(fed.view.list->offset(), whole.list->offset());
    EXPECT_TRUE(fed.view.painted() == whole.painted()) << "the painted rows differ";
}

TEST(MessageListChanges, EndsAsTheSameMessagesGivenWhole) {
    using Change = std::function<void(MessageList&)>;
    struct Step {
        const char* name;
        Change change;
    };
    int next = 100;
    const auto edited = [](const ChatMessagePtr& m) {
        auto copy = std::make_shared<ChatMessage>(*m);
        copy->text = QStringLiteral("edited, and a little longer so that it wraps onto another line at this width");
        return ChatMessagePtr(copy);
    };
    const Step steps[] = {
        {"a new message at the newest end", [&](MessageList& l) { l.insert(l.begin(), msg(next++)); }},
        {"one in the middle", [&](MessageList& l) { l.insert(l.begin() + 8, msg(-1)); }},
        {"the newest removed", [](MessageList& l) { l.erase(l.begin()); }},
        {"one in the middle removed", [](MessageList& l) { l.erase(l.begin() + 5); }},
        {"an edit far back", [&](MessageList& l) { l[l.size() - 4] = edited(l[l.size() - 4]); }},
        {"an edit of the newest", [&](MessageList& l) { l[0] = edited(l[0]); }},
        {"a move to the newest end", [](MessageList& l) { std::rotate(l.begin(), l.begin() + 6, l.begin() + 7); }},
        {"a burst of four", [&](MessageList& l) {
             for (int k = 0; k < 4; ++k) l.insert(l.begin(), msg(next++));
         }},
        {"a new day", [&](MessageList& l) {
             auto m = std::make_shared<ChatMessage>(*msg(next++));
             m->time = kNow.addSecs(-60);
             l.insert(l.begin(), m);
         }},
        {"a reset to other messages", [](MessageList& l) { l = range(300, 310); }},
        {"emptied", [](MessageList& l) { l.clear(); }},
        {"filled again", [](MessageList& l) { l = range(1, 12); }},
    };
    for (const bool choosing : {false, true}) {
        SCOPED_TRACE(choosing ? "choosing" : "reading");
        std::optional<std::set<QString>> selected;
        if (choosing) selected = std::set<QString>{QStringLiteral("$5"), QStringLiteral("$9")};
        Fed fed;
        fed.view.list->setSelected(selected);
        fed.take(range(1, 12));
        next = 100;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            MessageList list = fed.messages;
            step.change(list);
            fed.take(std::move(list));
            expectSameAsWhole(fed, selected);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(MessageListChanges, TheRowReadStaysWhereItIs) {
    // The user reads older rows: new rows at the newest end, an edit and a
    // removal elsewhere leave the row in view at its place on the screen.
    Fed fed;
    fed.take(range(1, 60));
    fed.view.list->scrollBy(-500);
    fed.view.settle();
    const double offset = fed.view.list->offset();
    ASSERT_GT(offset, 400);
    const QString read = QStringLiteral("$45");
    const auto before = fed.view.list->rowRect(read);
    ASSERT_TRUE(before);
    struct Case {
        const char* name;
        std::function<void(MessageList&)> change;
    };
    int next = 100;
    const Case cases[] = {
        {"new rows", [&](MessageList& l) {
             for (int k = 0; k < 3; ++k) l.insert(l.begin(), msg(next++));
         }},
        {"the newest edited", [](MessageList& l) {
             auto m = std::make_shared<ChatMessage>(*l[0]);
             m->text = QStringLiteral("a much longer text now, that wraps onto a second and a third line at this width of "
                                      "the list, so the row grows");
             l[0] = m;
         }},
        {"the newest removed", [](MessageList& l) { l.erase(l.begin()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageList list = fed.messages;
        c.change(list);
        fed.take(std::move(list));
        const auto after = fed.view.list->rowRect(read);
        ASSERT_TRUE(after);
        EXPECT_NEAR(after->top(), before->top(), 1);
        EXPECT_FALSE(fed.view.list->nearBottom());
    }
}

} // namespace
} // namespace tolm::message_list_changes
