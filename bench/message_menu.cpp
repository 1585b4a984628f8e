// Opening the message menu over a 1200 x 800 window (and a 390 x 844 phone
// window): from the pressed message to the menu's first painted frame -- the
// pop-up is made, laid out (every row measured), shown and painted with its
// strip, tail, seen and reacted rows and ten actions. Then the switch to the
// grid of every reaction, painted. The budget is one frame, 16 ms.

#include "features/conversation/message_menu.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tolm;

namespace {

// Times a menu from its construction to a rendered image, in three cases that differ only by a
// phone or desktop flag and a grid flag. The pressed message and the readers are built once per
// benchmark, outside the measured span, while the menu's setup is rebuilt inside it on each pass.
// The passes share one window and one image, and each destroys its menu before the next makes
// another. The time is measured by hand and given to the library.
ChatMessagePtr pressedMessage() {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$pressed");
    m->text = QStringLiteral("Meet at the station at 8, platform 4. Bring the tickets and the map.");
    m->isMine = true;
    m->status = MessageStatus::read;
    std::vector<Person> people;
    for (int i = 0; i < 12; ++i)
        people.push_back(Person{QStringLiteral("@p%1:vantor.chat").arg(i), QStringLiteral("Person %1").arg(i),
                                std::nullopt, std::nullopt});
    // Each count matches its list of people: 12 with the whole list, 4 with its first four.
    m->reactions = {Reaction{QStringLiteral("\U0001F44D"), 12, true, people},
                    Reaction{QStringLiteral("\u2764\uFE0F"), 4, false, {people.begin(), people.begin() + 4}}};
    return m;
}

MessageMenuSetup setupFor(bool desktop, const ChatMessagePtr& message) {
    MessageMenuSetup setup;
    setup.message = message;
    using A = MessageAction;
    setup.actions = {A::reply, A::edit, A::pin, A::showInFolder, A::saveAs, A::copy,
                     A::copyLink, A::forward, A::translate, A::select, A::delete_};
    setup.reactions = quickReactions({});
    setup.desktop = desktop;
    setup.isGroup = true;
    setup.link = LinkCopy::link;
    QPainterPath bubble;
    // The pointer set below lies inside this bubble: on the desktop x runs from 700 to 960 and the
    // pointer is at 900, on the phone from 120 to 380 with it at 300, and y 330 is between 300 and
    // 364.
    bubble.addRoundedRect(QRectF(desktop ? 700 : 120, 300, 260, 64), 16, 16);
    setup.bubble = bubble;
    setup.pointer = QPointF(desktop ? 900 : 300, 330);
    return setup;
}

std::vector<Person> readers() {
    std::vector<Person> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(Person{QStringLiteral("@r%1:vantor.chat").arg(i), QStringLiteral("Reader %1").arg(i), std::nullopt,
                             std::nullopt});
    return out;
}

void openMenu(benchmark::State& state, bool desktop, bool grid) {
    const QSize size = desktop ? QSize(1200, 800) : QSize(390, 844);
    ThemeScope window(Theme::light(desktop));
    window.resize(size);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // Handles the events that showing the window queued, so that their cost does not fall into the
    // first timed pass.
    QApplication::processEvents();
    const ChatMessagePtr message = pressedMessage();
    const std::vector<Person> seen = readers();
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QElapsedTimer clock;
        clock.start();
        auto* menu = new MessageMenu(&window, setupFor(desktop, message));
        menu->setReaders(seen);
        menu->show();
        // Moves the menu's elapsed time straight to the opening duration, so the measurement waits
        // for no timer.
        menu->setElapsed(kConversationMetrics.menu.openMs);
        // Pressed before the only render, so the grid case times making the menu and switching it
        // together, with a single painting.
        if (grid) menu->press(QStringLiteral("reactions-more"));
        menu->render(&frame);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.constBits());
        // Comes after the time was taken, so tearing down is not counted, and keeps menus from
        // piling up over 200 passes.
        delete menu;
    }
}

void BM_OpenMessageMenuDesktop(benchmark::State& state) { openMenu(state, true, false); }
void BM_OpenMessageMenuPhone(benchmark::State& state) { openMenu(state, false, false); }
void BM_OpenMessageMenuThenEveryReaction(benchmark::State& state) { openMenu(state, true, true); }

} // namespace

BENCHMARK(BM_OpenMessageMenuDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_OpenMessageMenuPhone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_OpenMessageMenuThenEveryReaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
