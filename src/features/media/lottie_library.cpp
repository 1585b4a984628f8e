/*
 * Parses Lottie bytes into shared compositions, draws their frames and decides which may move. A
 * request for an unknown buffer waits in asked_ and queue_; pump gives one at a time to the
 * worker, whose result comes back through the event loop to finish, which stores it, applies the
 * capacity and answers the callers. The worker gets copies and touches none of these containers,
 * so they have no lock. The budget is separate: it counts players per composition and signals when
 * one more may start.
 */
#include "features/media/lottie_library.h"

#include <rlottie.h>

#include <string>

namespace tolm {

LottieComposition::LottieComposition(std::unique_ptr<rlottie::Animation> animation)
    : animation_(std::move(animation)) {
    // The cap of 1048576 keeps a huge count within int before the cast; the 4096 caps below do the
    // same for the size.
    frames_ = static_cast<int>(std::min<std::size_t>(animation_->totalFrame(), 1u << 20));
    rate_ = animation_->frameRate();
    std::size_t w = 0, h = 0;
    animation_->size(w, h);
    size_ = QSize(static_cast<int>(std::min<std::size_t>(w, 4096)), static_cast<int>(std::min<std::size_t>(h, 4096)));
}

LottieComposition::~LottieComposition() = default;

LottieRef LottieComposition::parse(const QByteArray& json) {
    if (json.isEmpty())
        return nullptr;
    // An exception leaving this function would end the worker's task before it posts an answer, so
    // busy_ would stay true and the queue would stand still. A failure therefore becomes null.
    try {
        // No cache of rlottie's own: the library is the cache.
        auto animation = rlottie::Animation::loadFromData(json.toStdString(), std::string(), std::string(), false);
        if (!animation || animation->totalFrame() == 0)
            return nullptr;
        return std::make_shared<const LottieComposition>(std::move(animation));
    } catch (...) {
        return nullptr;
    }
}

void LottieComposition::renderInto(int frame, QImage& target) const {
    if (frames_ <= 0 || target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    // In C++ the remainder keeps the sign of the dividend, hence the second step: with 60 frames,
    // -1 gives -1, then 59, while 125 gives 5.
    const int f = ((frame % frames_) + frames_) % frames_;
    rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(target.bits()), static_cast<std::size_t>(target.width()),
                             static_cast<std::size_t>(target.height()), static_cast<std::size_t>(target.bytesPerLine()));
    animation_->renderSync(static_cast<std::size_t>(f), surface);
}

QImage LottieComposition::render(int frame, QSize size) const {
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, and renderInto may return without drawing.
    image.fill(Qt::transparent);
    renderInto(frame, image);
    return image;
}

LottieLibrary::LottieLibrary(Parse parse, int capacity, QObject* parent)
    : QObject(parent), parse_(std::move(parse)), capacity_(capacity), worker_(QStringLiteral("lottie")) {}

LottieLibrary::~LottieLibrary() = default;

// True also for a buffer whose parse gave null, because finish stores that result too; ready alone
// can't tell the two cases apart.
bool LottieLibrary::known(const QByteArray& bytes) const { return index_.count(idOf(bytes)) > 0; }

LottieRef LottieLibrary::ready(const QByteArray& bytes) {
    const auto found = index_.find(idOf(bytes));
    if (found == index_.end())
        return nullptr;
    // Splicing moves the node to the newest end without invalidating the iterator held in index_.
    entries_.splice(entries_.end(), entries_, found->second);
    return found->second->composition;
}

void LottieLibrary::load(const QByteArray& bytes, std::function<bool()> stillWanted,
                         std::function<void(LottieRef)> done) {
    const void* id = idOf(bytes);
    if (known(bytes)) {
        done(ready(bytes));
        return;
    }
    // Requests for a buffer that already waits join its entry: three calls give one parse and
    // three answers.
    auto [it, fresh] = asked_.try_emplace(id);
    it->second.stillWanted.push_back(std::move(stillWanted));
    it->second.done.push_back(std::move(done));
    if (fresh) {
        // This shared copy keeps the buffer alive, so its address stays a unique key until finish.
        it->second.bytes = bytes;
        queue_.push_back(id);
        pump();
    }
}

void LottieLibrary::pump() {
    while (!busy_ && !queue_.empty()) {
        const void* id = queue_.front();
        queue_.pop_front();
        Asked& asked = asked_.at(id);
        bool wanted = false;
        // An empty check counts as wanted, and after the first yes the others are not called.
        for (const auto& check : asked.stillWanted)
            wanted = wanted || !check || check();
        if (!wanted) {
            // Callers get null but no entry is stored, so a later load starts again.
            finish(id, nullptr, false);
            continue;
        }
        busy_ = true;
        // The worker is drained before this object goes (it is the last
        // member), and Qt drops the queued answer of an object that is gone.
        LottieLibrary* self = this;
        const QByteArray bytes = asked.bytes;
        const Parse parse = parse_;
        worker_.post([self, id, bytes, parse] {
            LottieRef result = parse(bytes);
            QMetaObject::invokeMethod(
                self,
                [self, id, result] {
                    // Cleared before finish, so that a callback which calls load can start the
                    // next parse itself; the pump below then finds the library busy and returns.
                    self->busy_ = false;
                    self->finish(id, result, true);
                    self->pump();
                },
                Qt::QueuedConnection);
        });
    }
}

void LottieLibrary::finish(const void* id, LottieRef result, bool parsed) {
    // Taken out of the map before the callbacks run: one that asks for the same buffer again makes
    // a new request instead of changing the lists being walked.
    auto node = asked_.extract(id);
    if (node.empty())
        return;
    Asked asked = std::move(node.mapped());
    if (parsed) {
        entries_.push_back(Entry{asked.bytes, result});
        index_[id] = std::prev(entries_.end());
        // With capacity 0 this drops the new entry at once, yet the callers still get the
        // composition, since result holds its own reference.
        keepWithinCapacity();
    }
    for (const auto& done : asked.done)
        if (done)
            done(result);
}

// Evicts the oldest first, held or not; holds count only in trim. A view that has the composition
// keeps it alive through its own reference.
void LottieLibrary::keepWithinCapacity() {
    while (int(entries_.size()) > std::max(capacity_, 0)) {
        index_.erase(idOf(entries_.front().bytes));
        entries_.pop_front();
    }
}

int LottieLibrary::hold(const QByteArray& bytes) { return ++holds_[idOf(bytes)]; }

void LottieLibrary::letGo(const QByteArray& bytes) {
    const auto it = holds_.find(idOf(bytes));
    if (it == holds_.end())
        return;
    // The last hold removes the key, because trim tests for the key and not for its count.
    if (it->second < 2)
        holds_.erase(it);
    else
        --it->second;
}

int LottieLibrary::trim() {
    int dropped = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (holds_.count(idOf(it->bytes))) {
            ++it;
            continue;
        }
        index_.erase(idOf(it->bytes));
        it = entries_.erase(it);
        ++dropped;
    }
    return dropped;
}

void LottieLibrary::setCapacity(int capacity) {
    capacity_ = capacity;
    keepWithinCapacity();
}

// Players of one composition share a place: with a limit of 24 and 24 compositions moving, another
// view of one of them is admitted, but a 25th composition is refused.
bool AnimationBudget::take(const LottieComposition* composition) {
    if (const auto it = playing_.find(composition); it != playing_.end()) {
        ++it->second;
        return true;
    }
    if (int(playing_.size()) >= max_)
        return false;
    playing_[composition] = 1;
    return true;
}

void AnimationBudget::give(const LottieComposition* composition) {
    const auto it = playing_.find(composition);
    if (it == playing_.end())
        return;
    if (it->second < 2) {
        // Erased before the signal, so a listener that calls take at once finds the place free.
        playing_.erase(it);
        Q_EMIT placeFreed();
    } else {
        --it->second;
    }
}

void AnimationBudget::setMax(int max) {
    const bool rose = max > max_;
    // Set before the signal for the same reason. A lower limit stops nothing that moves; it only
    // refuses new compositions until enough have ended.
    max_ = max;
    if (rose)
        Q_EMIT placeFreed();
}

} // namespace tolm
