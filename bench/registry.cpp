// The provider registry under app-sized loads: cached reads, selections over a
// large list, and a sign-in remaking every per-user provider.
#include "base/registry/registry.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace tolm {
namespace {

template <class S>
class Box : public Notifier<S> {
public:
    explicit Box(S initial) : Notifier<S>(std::move(initial)) {}
    void set(S next) { this->setState(std::move(next)); }
};

using Ids = std::shared_ptr<const std::vector<int>>;

void BM_ReadCached(benchmark::State& state) {
    Provider<int> p("p", [](Ref&) { return 1; });
    ProviderContainer container;
    container.read(p);
    for (auto _ : state) benchmark::DoNotOptimize(container.read(p));
}
BENCHMARK(BM_ReadCached);

// A chat-list-sized value changes; many watchers select a small part of it,
// which stays the same, so nothing is made again.
void BM_SelectionsOverLargeList(benchmark::State& state) {
    const int watchers = static_cast<int>(state.range(0));
    auto list = std::make_shared<std::vector<int>>(5000);
    std::iota(list->begin(), list->end(), 0);
    NotifierProvider<Box<Ids>> chats("chats", [list](Ref&) { return std::make_shared<Box<Ids>>(list); });
    std::vector<std::unique_ptr<Provider<bool>>> derived;
    for (int i = 0; i < watchers; ++i)
        derived.push_back(std::make_unique<Provider<bool>>("has", [&chats, i](Ref& ref) {
            return ref.watch(select(chats, [i](const Ids& ids) { return ids->size() > std::size_t(i); }));
        }));
    ProviderContainer container;
    std::vector<Subscription> subs;
    for (auto& d : derived) subs.push_back(container.listen<bool>(*d, [](const bool&) {}));
    auto box = container.notifier(chats);
    for (auto _ : state) box->set(std::make_shared<const std::vector<int>>(*list));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectionsOverLargeList)->Arg(10)->Arg(100);

// Flipping the login state remakes every provider that watches it.
void BM_LoginFlipRemakes(benchmark::State& state) {
    const int providers = static_cast<int>(state.range(0));
    NotifierProvider<Box<bool>> login("login", [](Ref&) { return std::make_shared<Box<bool>>(false); });
    EventStream<int> stream;
    std::vector<std::unique_ptr<StreamProvider<int>>> perUser;
    for (int i = 0; i < providers; ++i)
        perUser.push_back(std::make_unique<StreamProvider<int>>("perUser", [&](Ref& ref) {
            ref.watch(login);
            return StreamSource<int>::of(stream);
        }));
    ProviderContainer container;
    std::vector<Subscription> subs;
    for (auto& p : perUser) subs.push_back(container.listen<AsyncValue<int>>(*p, [](const auto&) {}));
    auto box = container.notifier(login);
    bool value = false;
    for (auto _ : state) box->set(value = !value);
    state.SetItemsProcessed(state.iterations() * providers);
}
BENCHMARK(BM_LoginFlipRemakes)->Arg(50)->Arg(500);

} // namespace
} // namespace tolm
