/*
 * Makes two agent pages from fixed data: the tab, fed by one emitted state, and the chat, fed by
 * functions that answer from values they captured. The chat's history, its queue and its screen
 * are tied together by the id c1, and its last message is left streaming by an answer that sends
 * no event. The tab's rows are dated back from the current clock, while the messages are given no
 * date.
 */
#pragma once
// The agent's screens with fixture data: the tab with projects and
// conversations, a chat while an answer streams in, and the queue panel
// over the composer.

#include "data/agent_queue.h"
#include "features/agent/agent_chat_screen.h"
#include "features/agent/agent_messages_view.h"
#include "features/agent/agent_tab_page.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tolm::screens {

inline AgentMessage agentSampleMessage(const QString& id, AgentRole role, const QString& text, bool streaming = false) {
    AgentMessage m;
    m.id = id;
    m.role = role;
    m.text = text;
    m.streaming = streaming;
    return m;
}

inline QWidget* agentTabSample(QWidget* parent) {
    const QDateTime now = QDateTime::currentDateTime();
    auto feed = std::make_shared<Feed<AgentTabState>>();
    AgentTabState s;
    s.loaded = s.hasAccount = true;
    s.account.role = QStringLiteral("pro");
    s.projects = {AgentProject{QStringLiteral("default"), QStringLiteral("Общий"), {}, {}, 3},
                  AgentProject{QStringLiteral("trip"), QStringLiteral("Trip to Lisbon"), {}, {}, 1},
                  AgentProject{QStringLiteral("work"), QStringLiteral("Work"), {}, {}, 1}};
    // now is taken by reference, which holds because the lambda is only called inside this
    // function. Ages count back from it: 600 is ten minutes, 3600 an hour, 86400 * 2 two days, so
    // the rows look equally old whenever the sample is made.
    const auto chat = [&](const char* id, const char* name, const char* project, bool pinned, const char* last,
                          AgentRole role, qint64 secsAgo) {
        AgentChat c;
        c.id = QString::fromLatin1(id);
        c.name = QString::fromUtf8(name);
        c.projectId = QString::fromLatin1(project);
        c.pinned = pinned;
        c.lastText = QString::fromUtf8(last);
        c.lastRole = role;
        c.lastAt = now.addSecs(-secsAgo);
        return c;
    };
    // Each project id here matches one in s.projects: c1 and c4 are in default, c2 in trip, c3 in
    // work.
    s.chats = {chat("c1", "Weekly plan", "default", true, "Here is a plan for the week", AgentRole::assistant, 600),
               chat("c2", "Flights and hotels", "trip", false, "Which dates work best?", AgentRole::user, 3600),
               chat("c3", "Quarterly report", "work", false, "The summary table is ready", AgentRole::assistant,
                    86400 * 2),
               chat("c4", "Recipe ideas", "default", false, "Try the lemon pasta", AgentRole::assistant, 86400 * 9)};
    feed->emit(s);
    AgentTabPage::Uses uses;
    uses.tab = Watched<AgentTabState>::of(feed);
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("agent-tab-sample"));
    auto* page = new AgentTabPage(std::move(uses), 0, 0, holder);
    auto* layout = new QVBoxLayout(holder);
    // No margins, so the page fills the holder to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return holder;
}

// A chat whose last answer is being written: the stop button shows.
inline AgentChatScreen* agentChatSample(QWidget* parent, bool withQueue) {
    AgentChatScreen::Uses uses;
    AgentHistory history;
    history.chat.id = QStringLiteral("c1");
    history.chat.name = QStringLiteral("Weekly plan");
    history.messages = {
        agentSampleMessage(QStringLiteral("m1"), AgentRole::user, QStringLiteral("Plan my week: gym, reading, the report")),
        agentSampleMessage(QStringLiteral("m2"), AgentRole::assistant,
                           QStringLiteral("## This week\n\n- **Mon, Wed, Fri**: gym at 7:30\n- Reading: 30 minutes "
                                          "each evening\n- The report: draft on *Tuesday*, review on Thursday\n\n"
                                          "```\nMon  gym  report outline\nTue  draft\n```")),
        agentSampleMessage(QStringLiteral("m3"), AgentRole::user, QStringLiteral("And a shopping list for it?")),
        agentSampleMessage(QStringLiteral("m4"), AgentRole::assistant,
                           QStringLiteral("Sure. For the gym days:\n\n1. Oats and berries\n2. Greek yoghurt\n3. Ba"),
                           true)};
    // history is captured by value, as this function may have returned by the time the screen
    // asks. The arguments are ignored: any chat id gets this history.
    uses.history = [history](QString, std::optional<QString>) -> QCoro::Task<AgentHistory> { co_return history; };
    // The answer goes on: nothing ends it while the picture is taken.
    uses.resume = [](QString) {
        // None of the three callbacks is called and the Subscription is empty, so no further text,
        // error or end arrives and m4 stays cut at its third list item.
        return AgentAnswer([](AgentEventStream::OnEvent, AgentEventStream::OnError, AgentEventStream::OnEnd) {
            return Subscription();
        });
    };
    // Passed on even without entries, so the screen gets a queue object in both cases.
    auto queues = std::make_shared<AgentQueues>();
    if (withQueue) {
        queues->add(QStringLiteral("c1"), QStringLiteral("Add a rest day on Sunday"));
        queues->add(QStringLiteral("c1"), QStringLiteral("And a reading list of three books"));
        // add may give nothing, hence the test. The third entry is put back with a network error,
        // so the queue holds two plain entries and a failed one.
        if (auto failed = queues->add(QStringLiteral("c1"), QStringLiteral("Book the gym for Friday")))
            queues->putBack(QStringLiteral("c1"), *failed, std::nullopt, ChatError::network, true);
    }
    uses.queues = queues;
    AgentTabState tab;
    tab.account.role = QStringLiteral("pro");
    uses.tab = Watched<AgentTabState>::fixed(tab);
    auto* screen = new AgentChatScreen(std::move(uses), QStringLiteral("c1"), QStringLiteral("Weekly plan"), parent);
    return screen;
}

} // namespace tolm::screens
