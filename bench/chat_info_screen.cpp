// The chat info page of a group with 5,000 members (own network, or Telegram
// with the members section over the bridge's pages), fed by an in-memory chat
// service, and its shared media section.
// Timed: the page made from details already at hand up to its first painted
// frame; one scroll step of the page's list and the frame it paints; the
// shared media section from the server's answer of its first page to the
// painted frame.
#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/shared_media_section.h"
#include "support/not_built.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolm;

namespace {

// Measures how long a group's info page and its shared media section take to build, scroll and
// paint, with no network or disk behind them. Rig holds one fake service, wires it into a provider
// container and owns the image that frames are painted into. Each benchmark makes its rig before
// the timed loop, then drives a widget from it and renders that into the image. The service's
// coroutines answer without awaiting, so the times hold widget work rather than waiting.
const QDateTime kStart(QDate(2026, 3, 11), QTime(15, 0));

// Member 0 has the same id as ownUserId and level 100, members 1 to 19 have level 50 and the rest
// 0, so the page is seen by the group's highest-ranked member.
ChatDetails bigGroup(int members, bool telegram) {
    ChatDetails d;
    d.network = telegram ? ChatNetwork::telegram : ChatNetwork::vantor;
    d.chatId = QStringLiteral("!big:bench.test");
    d.title = QStringLiteral("Big group");
    d.ownUserId = QStringLiteral("@u0:bench.test");
    d.ownLevel = 100;
    d.canRename = true;
    for (int i = 0; i < members; ++i)
        d.members.push_back(ChatMember{QStringLiteral("@u%1:bench.test").arg(i), QStringLiteral("Member number %1").arg(i),
                                       std::nullopt, i == 0 ? 100 : (i < 20 ? 50 : 0), i % 97 == 0});
    return d;
}

// Thirty items ten minutes apart, newest first: indexes 0, 5, 10 and so on give 6 videos, the
// other 24 are images. The attachments are set but left at their defaults, so no item names a file
// to load.
SharedPage firstPage() {
    SharedPage page;
    for (int i = 0; i < 30; ++i) {
        auto m = std::make_shared<ChatMessage>();
        m->id = QStringLiteral("$m%1").arg(i);
        m->kind = i % 5 == 0 ? MessageKind::video : MessageKind::image;
        m->time = kStart.addSecs(-600 * i);
        m->attachment = Attachment{};
        page.items.push_back(m);
    }
    page.next = QStringLiteral("next");
    return page;
}

class BenchInfoService final : public NotBuiltGroup,
                               public NotBuiltSharedMedia,
                               public NotBuiltTelegramGroup,
                               public NotBuiltChatService {
public:
    // telegram: the group is a Telegram one, its members from the bridge.
    explicit BenchInfoService(bool telegram = false) {
        Answers a;
        a.groups = this;
        a.sharedMedia = this;
        // Set only for a Telegram rig; otherwise the Telegram group answers stay at the default of
        // Answers.
        if (telegram) a.telegramGroups = this;
        answerWith(a);
    }
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString, std::optional<QString>) override {
        TelegramChatInfo info;
        info.kind = TelegramChatKind::supergroup;
        info.memberCount = 5000;
        co_return info;
    }
    // Serves a window of the made-up members: offset 4900 with limit 200 ends at min(5000, 5100),
    // which gives 100 members, and an offset at or past the total gives an empty page. The admins
    // filter cuts the total to 20, which matches the roles below, where indexes 0 to 19 are
    // creator or admin. Any other filter gets the whole group.
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int limit, TelegramMemberFilter filter,
                                                                    int offset, std::optional<QString>,
                                                                    std::optional<QString>) override {
        TelegramMembers page;
        page.total = filter == TelegramMemberFilter::admins ? 20 : 5000;
        const int end = std::min<int>(static_cast<int>(page.total), offset + limit);
        for (int i = offset; i < end; ++i) {
            TelegramMember m;
            m.peer = QString::number(1000 + i);
            m.name = QStringLiteral("Member number %1").arg(i);
            m.role = i == 0 ? TelegramMemberRole::creator : (i < 20 ? TelegramMemberRole::admin : TelegramMemberRole::member);
            m.status = i % 3 == 0 ? TelegramMemberStatus::online : TelegramMemberStatus::recently;
            page.members.push_back(m);
        }
        co_return page;
    }
    // One feed for every chat id. Rig emits the details into it before a page exists, so building
    // 5,000 members is not timed.
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    QCoro::Task<SharedPage> loadShared(QString, std::optional<QString>, bool links) override {
        // Links get an empty page without a next token. Media requests get the same first page
        // whatever the other arguments are.
        SharedPage page = links ? SharedPage{} : firstPage();
        co_return page;
    }
};

struct Rig {
    explicit Rig(bool telegram = false) : service(std::make_shared<BenchInfoService>(telegram)), scope(Theme::light(true)) {
        service->details->emit(bigGroup(5000, telegram));
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        scope.resize(420, 800);
        // Lets show() run the normal show and layout handling without a window appearing on the
        // screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        frame = QImage(420, 800, QImage::Format_ARGB32_Premultiplied);
    }
    // The image is reused between frames, so its allocation is not timed, and it is filled anew
    // because the last frame is still in it. The painter ends with this function, before the
    // caller reads the pixels.
    void paint(QWidget* widget) {
        frame.fill(Qt::white);
        QPainter p(&frame);
        widget->render(&p);
    }
    std::shared_ptr<BenchInfoService> service;
    ThemeScope scope;
    std::unique_ptr<ProviderContainer> container;
    QImage frame;
};

void BM_GroupInfoFirstFrame(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    for (auto _ : state) {
        auto* screen = new ChatInfoScreen(chatInfoUsesOf(*rig.container, QStringLiteral("!big:bench.test")),
                                      QStringLiteral("!big:bench.test"), &rig.scope);
        screen->resize(420, 800);
        // No event loop turn happens before the paint, so the rebuild is called directly.
        screen->rebuildNow();
        screen->show();
        rig.paint(screen);
        benchmark::DoNotOptimize(rig.frame.constBits());
        // Teardown and the events it leaves queued are handled off the clock, so they do not spill
        // into the next round.
        state.PauseTiming();
        delete screen;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_GroupInfoScrollFrame(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    auto* screen = new ChatInfoScreen(chatInfoUsesOf(*rig.container, QStringLiteral("!big:bench.test")),
                                      QStringLiteral("!big:bench.test"), &rig.scope);
    screen->resize(420, 800);
    screen->show();
    // Work posted by showing the page runs here, before the loop, so the scroll range is read from
    // a page that has had time to fill.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QScrollBar* bar = screen->list()->verticalScrollBar();
    for (auto _ : state) {
        // A wheel step's worth down the member list, round at the end.
        const int to = (bar->value() + 120) % std::max(1, bar->maximum());
        // With a maximum of 1000, a value of 960 goes to 1080 % 1000 = 80. The max(1, ...) above
        // keeps a list that fits whole, with maximum 0, from dividing by zero.
        bar->setValue(to);
        rig.paint(screen->list()->viewport());
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
    // Holds the scroll bar's maximum, so a run over an unfilled list shows up as a small number.
    state.counters["list_height"] = bar->maximum();
    delete screen;
}

void BM_SharedMediaFirstPage(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        auto* list = new GroupedList(&rig.scope);
        list->resize(420, 800);
        auto* section = list->add(new SharedMediaSection(groupRef<SharedMediaOps>(rig.service, &ChatService::sharedMedia),
                                                         nullptr, QStringLiteral("!big:bench.test"), list, list));
        list->show();
        section->start();
        // The answer comes without suspending, so one turn is given for whatever start() has
        // queued before painting.
        QApplication::processEvents();
        rig.paint(list->viewport());
        benchmark::DoNotOptimize(rig.frame.constBits());
        state.PauseTiming();
        delete list;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

// Argument 0 runs the own-network group, 1 the Telegram one.
BENCHMARK(BM_GroupInfoFirstFrame)->ArgName("telegram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupInfoScrollFrame)->ArgName("telegram")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedMediaFirstPage)->Unit(benchmark::kMillisecond);
