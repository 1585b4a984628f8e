/*
 * Reads and edits the user's sticker shelf, which is stored through the chat service and holds
 * installed pack names, recent references and whole favourite stickers. Reads load the shelf
 * afresh and, where they need pictures, join it with packs from the catalogue. Writes all go
 * through change, which queues them on State::tail so that one load, edit and save ends before the
 * next begins. The coroutines hold the shared State, so work under way does not depend on the
 * source object staying alive.
 */
#include "features/stickers/sticker_source.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/providers.h"

#include <algorithm>
#include <set>
#include <variant>

namespace tolm {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Makes a timer awaitable. Copies of a Completion share one state, so the lambda's copy wakes the
// wait here, and the timer handle stays in the coroutine's frame until then.
QCoro::Task<void> pauseFor(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    Completion<void> fired;
    auto timer = clock->startTimer(delay, [fired]() mutable { fired.complete(); });
    auto waiting = fired.wait();
    co_await std::move(waiting);
}

} // namespace

// Moves the reference to the front without a duplicate: using b in [a, b, c] gives [b, a, c]. Past
// kRecentStickers the oldest ones drop off the end.
StickerShelf shelfUsed(StickerShelf shelf, const StickerRef& ref) {
    std::erase(shelf.recent, ref);
    shelf.recent.insert(shelf.recent.begin(), ref);
    if (shelf.recent.size() > kRecentStickers) shelf.recent.resize(kRecentStickers);
    return shelf;
}

namespace {
// The favourites are kept twice, as whole stickers and as references. Deriving the references from
// faved after each edit keeps both lists in the same order and length.
void refsFromFaved(StickerShelf& shelf) {
    shelf.favorites.clear();
    for (const auto& s : shelf.faved) shelf.favorites.push_back({s.pack, s.id});
}
} // namespace

// A sticker without a pack cannot be referred to, so the shelf comes back unchanged. One that is
// already a favourite moves to the front and pushes nothing out, because its old entry is erased
// before the size is checked.
StickerShelf shelfWithFavorite(StickerShelf shelf, const Sticker& sticker) {
    if (sticker.pack.isEmpty()) return shelf;
    std::erase_if(shelf.faved, [&](const Sticker& s) { return s.pack == sticker.pack && s.id == sticker.id; });
    shelf.faved.insert(shelf.faved.begin(), sticker);
    if (shelf.faved.size() > kFavoriteStickers) shelf.faved.resize(kFavoriteStickers);
    refsFromFaved(shelf);
    return shelf;
}

StickerShelf shelfWithoutFavorite(StickerShelf shelf, const StickerRef& ref) {
    std::erase_if(shelf.faved, [&](const Sticker& s) { return s.pack == ref.pack && s.id == ref.id; });
    refsFromFaved(shelf);
    return shelf;
}

// Asks faved, the list that the edits work on, and not the references derived from it.
bool shelfHasFavorite(const StickerShelf& shelf, const StickerRef& ref) {
    return std::any_of(shelf.faved.begin(), shelf.faved.end(),
                       [&](const Sticker& s) { return s.pack == ref.pack && s.id == ref.id; });
}

struct ServerStickerSource::State {
    GroupRef<StickerOps> stickers;
    GroupRef<StickerCatalogOps> catalogs;
    std::shared_ptr<Clock> clock;
    Completion<void> tail;  // the last shelf change; done at the start

    // A member coroutine, so the caller has to hold the State's shared_ptr until it ends.
    QCoro::Task<StickerShelf> shelf() {
        auto s = stickers;
        auto reading = s->stickerShelf();
        StickerShelf out = co_await std::move(reading);
        co_return out;
    }
};

ServerStickerSource::ServerStickerSource(GroupRef<StickerOps> stickers, GroupRef<StickerCatalogOps> catalogs,
                                         std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()) {
    state_->stickers = std::move(stickers);
    state_->catalogs = std::move(catalogs);
    state_->clock = std::move(clock);
    // With no change before it, the first one must find a finished tail or it would wait forever.
    state_->tail.complete();
}

ServerStickerSource::~ServerStickerSource() = default;

// Each call takes the current tail as its predecessor and puts its own completion there before it
// first suspends, so changes run in the order they were started. A used() called while add() is
// saving waits, then loads the shelf that add() saved, instead of writing an older copy over it.
QCoro::Task<void> ServerStickerSource::change(std::shared_ptr<State> state, Edit edit) {
    const Completion<void> before = state->tail;
    Completion<void> mine;
    state->tail = mine;
    try {
        auto waiting = before.wait();
        co_await std::move(waiting);
    } catch (...) {
        // The queue goes on after a failed step.
    }
    // The shelf is loaded only when the turn has come, since an earlier load would miss the
    // predecessor's edit.
    try {
        auto reading = state->shelf();
        StickerShelf shelf = co_await std::move(reading);
        auto saving = state->stickers->saveStickerShelf(edit(std::move(shelf)));
        co_await std::move(saving);
    } catch (...) {
        // Completed on failure too, or every later change would hang. The exception goes to this
        // caller only.
        mine.complete();
        throw;
    }
    mine.complete();
}

// The shelf holds favourites as whole stickers, so no pack has to be asked for.
QCoro::Task<std::vector<Sticker>> ServerStickerSource::favorites() {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    co_return shelf.faved;
}

// None stands both for a pack that is still importing and for one that is unavailable; other
// errors are thrown. stickerOfRef builds on this and calls fetch on none, which waits for an
// import.
QCoro::Task<std::optional<StickerPack>> ServerStickerSource::packOf(std::shared_ptr<State> state, QString name) {
    try {
        auto asking = state->catalogs->stickerPack(name);
        const StickerPackState answer = co_await std::move(asking);
        if (const auto* ready = std::get_if<StickerPackReady>(&answer)) co_return ready->pack;
        co_return std::nullopt;
    } catch (const ChatException& e) {
        if (e.error() == ChatError::stickerPackUnavailable) co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<StickerPack>> ServerStickerSource::pack(QString name) {
    auto asking = packOf(state_, std::move(name));
    co_return co_await std::move(asking);
}

namespace {

// Starts every ask at once (the client shares and keeps them), then takes the answers in order.
QCoro::Task<std::vector<std::optional<StickerPack>>> allPacks(
    std::vector<QCoro::Task<std::optional<StickerPack>>> asks) {
    // Keeps an empty entry for each missing pack, because recent() finds its answers by position.
    // An ask that throws ends the whole collection.
    std::vector<std::optional<StickerPack>> out;
    out.reserve(asks.size());
    for (auto& ask : asks) {
        auto answer = co_await std::move(ask);
        out.push_back(std::move(answer));
    }
    co_return out;
}

} // namespace

// Follows the shelf's order of installed packs and leaves out those that are not ready.
QCoro::Task<std::vector<StickerPack>> ServerStickerSource::packs() {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    std::vector<QCoro::Task<std::optional<StickerPack>>> asks;
    for (const QString& name : shelf.installed) asks.push_back(packOf(state, name));
    auto all = allPacks(std::move(asks));
    const auto answers = co_await std::move(all);
    std::vector<StickerPack> out;
    for (const auto& p : answers)
        if (p) out.push_back(*p);
    co_return out;
}

// Names are compared in lower case, so a pack installed as "Cats" also hides a catalogue entry
// "cats".
QCoro::Task<std::vector<StickerPack>> ServerStickerSource::trending() {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    std::set<QString> installed;
    for (const QString& n : shelf.installed) installed.insert(n.toLower());
    auto asking = state->catalogs->stickerCatalog();
    const StickerCatalog catalog = co_await std::move(asking);
    std::vector<StickerPack> out;
    for (const auto& p : catalog.packs)
        if (!installed.count(p.name.toLower())) out.push_back(p);
    co_return out;
}

QCoro::Task<std::vector<Sticker>> ServerStickerSource::recent() {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    // Each pack is asked for once: references p1/a, p2/b, p1/c give the names [p1, p2] and two
    // requests. answers[i] later belongs to names[i].
    std::vector<QString> names;
    for (const auto& r : shelf.recent)
        if (std::find(names.begin(), names.end(), r.pack) == names.end()) names.push_back(r.pack);
    std::vector<QCoro::Task<std::optional<StickerPack>>> asks;
    for (const QString& name : names) asks.push_back(packOf(state, name));
    auto all = allPacks(std::move(asks));
    const auto answers = co_await std::move(all);
    std::vector<Sticker> out;
    for (const auto& r : shelf.recent) {
        // Favourites have their own list, so they are not repeated among the recent ones.
        if (shelfHasFavorite(shelf, r)) continue;
        // The name is always found, as names was filled from this same copy of the shelf.
        const auto at = std::find(names.begin(), names.end(), r.pack) - names.begin();
        const auto& p = answers[std::size_t(at)];
        if (!p) continue;
        auto it = std::find_if(p->stickers.begin(), p->stickers.end(), [&](const Sticker& s) { return s.id == r.id; });
        if (it != p->stickers.end()) out.push_back(*it);
    }
    co_return out;
}

// Asks for the import and then polls until the pack is ready. After kPollTries polls without a
// ready pack it gives up with a network error; with a limit of 3, that is one request to add,
// three pauses and three polls. progress may be empty and is called before each pause.
QCoro::Task<StickerPack> ServerStickerSource::fetch(QString link, Progress progress) {
    auto state = state_;
    auto adding = state->catalogs->addStickerPack(link);
    StickerPackState answer = co_await std::move(adding);
    for (int polls = 0; std::holds_alternative<StickerPackImporting>(answer); ++polls) {
        if (polls == kPollTries) throw ChatException(ChatError::network);
        // A copy, because answer is overwritten below.
        const auto importing = std::get<StickerPackImporting>(answer);
        if (progress) progress(importing.done, importing.total);
        auto pause = pauseFor(state->clock, kPollEvery);
        co_await std::move(pause);
        auto asking = state->catalogs->stickerPack(importing.name);
        answer = co_await std::move(asking);
    }
    // std::get throws bad_variant_access if the loop ended on a state other than ready.
    co_return std::get<StickerPackReady>(answer).pack;
}

// The fetch runs before the change is queued, so a slow import does not hold up other shelf edits.
// The name comes from the fetched pack, as link need not be a bare name. Adding an installed pack
// again moves it to the front.
QCoro::Task<StickerPack> ServerStickerSource::add(QString link) {
    auto state = state_;
    auto fetching = fetch(std::move(link));
    StickerPack pack = co_await std::move(fetching);
    const QString name = pack.name;
    auto changing = change(state, [name](StickerShelf shelf) {
        std::erase_if(shelf.installed, [&](const QString& n) { return sameName(n, name); });
        shelf.installed.insert(shelf.installed.begin(), name);
        return shelf;
    });
    co_await std::move(changing);
    co_return pack;
}

// Only the installed names change; favourites and recent references from the pack stay on the
// shelf. An unknown name still saves the shelf as it was.
QCoro::Task<void> ServerStickerSource::remove(QString name) {
    auto changing = change(state_, [name](StickerShelf shelf) {
        std::erase_if(shelf.installed, [&](const QString& n) { return sameName(n, name); });
        return shelf;
    });
    co_await std::move(changing);
}

QCoro::Task<bool> ServerStickerSource::isAdded(QString name) {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    co_return std::any_of(shelf.installed.begin(), shelf.installed.end(),
                          [&](const QString& n) { return sameName(n, name); });
}

// Without a pack there is nothing to refer to, so no request is made.
QCoro::Task<void> ServerStickerSource::used(Sticker sticker) {
    if (sticker.pack.isEmpty()) co_return;
    const StickerRef ref{sticker.pack, sticker.id};
    auto changing = change(state_, [ref](StickerShelf shelf) { return shelfUsed(std::move(shelf), ref); });
    co_await std::move(changing);
}

QCoro::Task<bool> ServerStickerSource::setFavorite(Sticker sticker, bool add) {
    if (sticker.pack.isEmpty()) co_return false;
    // Shared with the edit, which may run long after this line, when earlier changes are done. It
    // turns true only when a new sticker meets a full shelf; adding an existing favourite again
    // leaves it false.
    auto replaced = std::make_shared<bool>(false);
    auto changing = change(state_, [sticker, add, replaced](StickerShelf shelf) {
        const StickerRef ref{sticker.pack, sticker.id};
        if (!add) return shelfWithoutFavorite(std::move(shelf), ref);
        *replaced = !shelfHasFavorite(shelf, ref) && shelf.faved.size() >= kFavoriteStickers;
        return shelfWithFavorite(std::move(shelf), sticker);
    });
    co_await std::move(changing);
    co_return *replaced;
}

QCoro::Task<bool> ServerStickerSource::isFavorite(StickerRef ref) {
    auto state = state_;
    auto reading = state->shelf();
    const StickerShelf shelf = co_await std::move(reading);
    co_return shelfHasFavorite(shelf, ref);
}

// Both groups come from the same watched service, and the pauses between polls run on the provided
// clock.
const Provider<std::shared_ptr<StickerSource>> stickerSourceProvider(
    QStringLiteral("stickerSourceProvider"), [](Ref& ref) -> std::shared_ptr<StickerSource> {
        const std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        return std::make_shared<ServerStickerSource>(groupRef<StickerOps>(service, &ChatService::stickers),
                                                     groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs),
                                                     ref.watch(clockProvider));
    });

} // namespace tolm
