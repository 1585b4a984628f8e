// A bridge login's screens against the answer of each step: from the moment
// the bridge's answer arrives (a held answer let go) to the screen showing
// the next page or line and painting it. One frame is 16.7 ms.
#include "features/accounts/fake_network_logins.h"
#include "features/accounts/telegram_login_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace tolm;
using Kind = TelegramStepKind;

// One round is not enough, since handling an event can post another. Deferred deletes are sent
// explicitly because processEvents leaves them queued here. The number of rounds is fixed, so this
// does not wait for a timer that is not yet due.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One step of the road: the page it starts on, what the user submits there
// and what the bridge answers.
struct Road {
    Kind from;
    std::function<void(TelegramLoginFlow&)> submit;
    // Either the step the bridge moves to or the error that the request fails with.
    std::variant<TelegramStep, ChatException> answer;
    // The page expected once the answer is applied; a refused entry stays on the page it started
    // from.
    TelegramLoginPage shows;
};

// Indexes 0 to 3 are steps and any other index is the refusal. The lambdas capture nothing, so
// they can outlive this call inside the returned Road.
Road roadOf(int index) {
    auto phone = [](TelegramLoginFlow& flow) {
        flow.setCallingCode(QStringLiteral("7"));
        flow.setNational(QStringLiteral("912 345-67-89"));
        flow.submitPhone();
    };
    auto code = [](TelegramLoginFlow& flow) {
        flow.setCode(QStringLiteral("12345"));
        flow.submitCode();
    };
    auto password = [](TelegramLoginFlow& flow) {
        flow.setPassword(QStringLiteral("demo"));
        flow.submitPassword();
    };
    switch (index) {
    case 0: return {Kind::phone, phone, test::tgStep(Kind::code), TelegramLoginPage::code};
    case 1: return {Kind::code, code, test::tgStep(Kind::codeWrong), TelegramLoginPage::code};
    case 2: return {Kind::code, code, test::tgStep(Kind::password), TelegramLoginPage::password};
    case 3: return {Kind::password, password, test::tgStep(Kind::passwordWrong), TelegramLoginPage::password};
    default:
        return {Kind::phone, phone,
                ChatException(ChatError::telegramFlood, QStringLiteral("telegram: HTTP 429"), std::chrono::seconds(60)),
                TelegramLoginPage::phone};
    }
}

// The names follow the order of the cases in roadOf, and index must lie in 0 to 4.
const char* roadName(int index) {
    static const char* names[] = {"phone->code", "code->wrong code", "code->password", "password->wrong password",
                                  "phone->refusal"};
    return names[index];
}

void BM_TelegramLoginStepToPainted(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    state.SetLabel(roadName(index));
    const Road road = roadOf(index);
    auto service = std::make_shared<test::LoginService>();
    ProviderScope scope{{}};
    auto* stack = new PageStack;
    stack->push(new QWidget, QStringLiteral("first"));
    scope.setChild(stack);
    scope.resize(400, 700);
    scope.show();
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<TelegramLoginScreen> screen =
            new TelegramLoginScreen(telegramLoginUses(scope.container(), service), test::tgStep(road.from), QString());
        stack->push(screen, QStringLiteral("telegram-login"));
        settle();
        // Held before the submit, so that the answer cannot arrive in the untimed part.
        service->logins.hold = true;
        service->logins.answers = {road.answer};
        road.submit(screen->flow());
        settle();
        if (!screen->state().busy) state.SkipWithError("the submit did not wait for the bridge");
        state.ResumeTiming();

        // Timing covers the release, the events it sets off and the grab, which renders the
        // widgets before it returns.
        service->logins.release();
        settle();
        const QPixmap painted = scope.grab();
        benchmark::DoNotOptimize(painted.cacheKey());

        state.PauseTiming();
        // The page alone proves little: in road 1 it is the code page before and after, so busy
        // must have ended too.
        if (screen->state().busy || screen->state().page != road.shows)
            state.SkipWithError("the screen did not take the answer");
        // Popping and settling while the clock is paused keeps the teardown out of the next
        // round's time.
        service->logins.hold = false;
        stack->pop();
        settle();
        state.ResumeTiming();
    }
}
// The range is inclusive: five runs, one for each road.
BENCHMARK(BM_TelegramLoginStepToPainted)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
