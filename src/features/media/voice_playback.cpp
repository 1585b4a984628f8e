/*
 * Plays one message sound at a time and publishes it as a state that is empty when nothing plays.
 * A start sets a loading state, claims the sound, fetches the file, gives it to the player and
 * then marks the state as playing, while the player's position, duration and end reports flow back
 * into that state. Coroutines compare the current event id again after an await, since another
 * start or a stop may have replaced the playback meanwhile. At the end of a sound, voice notes
 * chain through the lent messages, and music follows the queue, the shuffled order and the repeat
 * mode. The providers at the bottom join the controller to the player, downloads, settings and
 * modes.
 */
#include "features/media/voice_playback.h"

#include "data/chat_exception.h"
#include "data/settings_controller.h"
#include "features/media/attachment_downloads.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/voice_player.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tolm {

using std::chrono::microseconds;

VoicePlayback VoicePlayback::withPlaying(bool value) const {
    VoicePlayback out = *this;
    out.playing = value;
    return out;
}
VoicePlayback VoicePlayback::withPosition(microseconds value) const {
    VoicePlayback out = *this;
    out.position = value;
    return out;
}
VoicePlayback VoicePlayback::withProgress(std::optional<double> value) const {
    VoicePlayback out = *this;
    out.progress = value;
    return out;
}
VoicePlayback VoicePlayback::withDuration(std::optional<microseconds> value) const {
    VoicePlayback out = *this;
    out.duration = value;
    return out;
}

// ---- speeds

double playerSpeed(double speed) { return std::round(speed * 10) / 10; }

// Rounds first, so 1.26 gives "1.3" and 1.04 gives "1"; whole speeds lose their decimals.
QString speedNumber(double speed) {
    const double rounded = playerSpeed(speed);
    if (rounded == std::floor(rounded)) return QString::number(qint64(rounded));
    return QString::number(rounded, 'g', 6);
}

QString voiceSpeedLabel(double speed) { return speedNumber(speed) + QLatin1Char('X'); }

// Tests the unrounded speed: 1.04 is not plain here, although playerSpeed turns it into 1.0.
bool isPlainSpeed(double speed) { return std::abs(speed - 1) <= 0.001; }

// The 0.1 of slack lets a speed slightly above a step still match that step. For 1.0 the bound is
// 0.9, step 1.0 matches and 1.5 is returned. For 1.2 the bound is 1.1, so 1.5 matches and 2.0 is
// returned. For 2.0 the index wraps round to 1.0.
double nextSpeed(double speed) {
    static constexpr double steps[] = {1.0, 1.5, 2.0};
    for (std::size_t i = 0; i < std::size(steps); ++i)
        if (steps[i] >= speed - 0.1) return steps[(i + 1) % std::size(steps)];
    return steps[0];
}

// ---- queues

namespace {

// Messages still being sent or failed stay out of both the music queue and the chain of voice
// notes.
bool playbackKeeps(const ChatMessage& m) {
    return m.status != MessageStatus::sending && m.status != MessageStatus::failed;
}

// Null entries are skipped; nullptr means that the id is not in the list.
ChatMessagePtr findInList(const MessageList& messages, const QString& eventId) {
    for (const auto& m : messages)
        if (m && m->id == eventId) return m;
    return nullptr;
}

} // namespace

std::vector<PlayTrack> musicTracks(const MessageList& messages) {
    std::vector<PlayTrack> out;
    // Walking the newest-first list backwards makes a higher queue index a newer file, which is
    // why a step of +1 in neighbour moves forward in time.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const ChatMessage* m = it->get();
        if (!m || m->kind != MessageKind::audio || !playbackKeeps(*m)) continue;
        // An audio message without an attachment still gets its place, with an empty title and no
        // duration.
        out.push_back({m->id, m->attachment ? m->attachment->name : QString(), m->senderName,
                       m->attachment ? m->attachment->duration : std::nullopt});
    }
    return out;
}

// With the message at index 3, indexes 2, 1 and 0 are tried in that order, so the nearest newer
// match wins. A message at index 0 has nothing after it and gives nullptr.
ChatMessagePtr nextVoiceAfter(const MessageList& messages, const QString& eventId) {
    // The list's size stands for "not found"; the second loop tests for it and then looks at
    // nothing.
    std::size_t at = messages.size();
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (messages[i] && messages[i]->id == eventId) {
            at = i;
            break;
        }
    // Newer messages stand before it.
    for (std::size_t i = at; i-- > 0 && at < messages.size();) {
        const ChatMessagePtr& m = messages[i];
        if (m && (m->kind == MessageKind::voice || m->kind == MessageKind::roundVideo) && playbackKeeps(*m)) return m;
    }
    return nullptr;
}

// ---- the sound and the modes

void SoundOwner::claim(const QString& eventId, bool ear) {
    // Set before the state, so whoever reacts to the new owner already reads the right forEar.
    ear_ = ear;
    setState(eventId);
}

// Does nothing unless the id still owns the sound, so a late release by a displaced playback
// cannot clear the new owner's claim.
void SoundOwner::release(const QString& eventId) {
    if (state() == eventId) setState(std::nullopt);
}

// ear_ is not part of the state, so the unchanged owner is set once more after the flag has
// flipped.
void SoundOwner::leftChat() {
    if (!state() || !ear_) return;
    ear_ = false;
    setState(state());
}

// Changes a copy, so the other modes keep their values; the new modes are returned as well as
// published. The other setters work the same way.
PlayModes PlayModesController::setRepeat(PlayRepeat repeat) {
    PlayModes next = state();
    next.repeat = repeat;
    setState(next);
    return next;
}

// Cycles none, all, one and back to none.
PlayModes PlayModesController::nextRepeat() {
    switch (state().repeat) {
    case PlayRepeat::none: return setRepeat(PlayRepeat::all);
    case PlayRepeat::all: return setRepeat(PlayRepeat::one);
    case PlayRepeat::one: break;
    }
    return setRepeat(PlayRepeat::none);
}

PlayModes PlayModesController::setShuffle(bool shuffle) {
    PlayModes next = state();
    next.shuffle = shuffle;
    setState(next);
    return next;
}

PlayModes PlayModesController::setMusicSpeed(double speed) {
    PlayModes next = state();
    next.musicSpeed = speed;
    setState(next);
    return next;
}

// ---- the controller

VoicePlaybackController::VoicePlaybackController(Parts parts) : parts_(std::move(parts)) {
    VoicePlayer& player = *parts_.player;
    // Positions that arrive while a file loads are dropped; start sets the position to zero itself
    // when loading ends.
    positionSub_ = player.position().listen([this](microseconds at) {
        if (state() && !state()->loading) setState(state()->withPosition(at));
    });
    // Unlike positions, lengths are taken during loading too, because the player can report one
    // before start has left its loading phase. Zero counts as unknown.
    durationSub_ = player.duration().listen([this](microseconds length) {
        if (state() && length.count() > 0) setState(state()->withDuration(length));
    });
    endSub_ = player.completed().listen([this](VoiceEnd) { ended(); });
}

VoicePlaybackController::~VoicePlaybackController() = default;

// Each lending is held by its own shared pointer, so ending it removes exactly that one, even when
// two screens lend the same chat. The token is tested before anything of the controller is
// touched, because a subscription may outlive it.
Subscription VoicePlaybackController::watchChat(const QString& chatId, std::function<const MessageList*()> messages) {
    auto held = std::make_shared<std::function<const MessageList*()>>(std::move(messages));
    chats_[chatId].push_back(held);
    const CancelToken token = tasks_.token();
    return Subscription([this, token, chatId, held] {
        if (token.cancelled()) return;
        auto it = chats_.find(chatId);
        if (it == chats_.end()) return;
        std::erase(it->second, held);
        if (it->second.empty()) chats_.erase(it);
    });
}

Subscription VoicePlaybackController::lendFetch(std::function<bool(const QString&)> answers, Fetch fetch) {
    auto held = std::make_shared<LentFetch>(LentFetch{std::move(answers), std::move(fetch)});
    lentFetches_.push_back(held);
    const CancelToken token = tasks_.token();
    return Subscription([this, token, held] {
        if (!token.cancelled()) std::erase(lentFetches_, held);
    });
}

// The latest lender of a chat answers, and it is asked anew on each call. The list belongs to the
// lender, so don't keep the pointer across an await: start asks after its first one and is
// finished with the list before the next.
const MessageList* VoicePlaybackController::messagesOf(const QString& chatId) const {
    const auto it = chats_.find(chatId);
    if (it == chats_.end() || it->second.empty()) return nullptr;
    return (*it->second.back())();
}

// A claim by this controller passes without effect, because start sets the state to the same id
// first. An empty owner compares unequal to the id, so it stops the playback as well.
void VoicePlaybackController::ownerChanged(const std::optional<QString>& owner) {
    if (state() && owner != state()->eventId) tasks_.spawn(stop());
}

// Skipped while loading, because start reads the speed itself once the file plays. Music is left
// alone here, as voice notes are in musicSpeedChanged.
void VoicePlaybackController::voiceSpeedChanged(double speed) {
    if (state() && !state()->music && !state()->loading) tasks_.spawn(tell(speed));
}

void VoicePlaybackController::musicSpeedChanged(double speed) {
    if (state() && state()->music && !state()->loading) tasks_.spawn(tell(speed));
}

// The next call of order draws a new one or uses the plain one, depending on the mode.
void VoicePlaybackController::shuffleChanged() { order_.reset(); }

// Compares rounded speeds: after 1.5, a change to 1.52 sends nothing. lastSpeed_ is written before
// the await, so an equal request made meanwhile is dropped too.
QCoro::Task<void> VoicePlaybackController::tell(double speed) {
    const double rounded = playerSpeed(speed);
    if (rounded == lastSpeed_) co_return;
    lastSpeed_ = rounded;
    co_await tasks_.run(parts_.player->setSpeed(rounded));
}

QCoro::Task<void> VoicePlaybackController::toggle(QString chatId, QString eventId, bool music) {
    if (!isCurrent(eventId)) {
        co_await start(std::move(chatId), std::move(eventId), music);
        co_return;
    }
    if (state()->loading) co_return;
    // Remembered before the await, so the new state is the opposite of what was asked of the
    // player, and it is written only if the same message is still current.
    const bool playing = state()->playing;
    if (playing) co_await tasks_.run(parts_.player->pause());
    else co_await tasks_.run(parts_.player->resume());
    if (isCurrent(eventId)) setState(state()->withPlaying(!playing));
}

// Replaces whatever plays with this message. The state goes from loading to playing, or to empty
// on failure; if another start takes over during an await, this one leaves without touching the
// newer state.
QCoro::Task<void> VoicePlaybackController::start(QString chatId, QString eventId, bool music) {
    if (state()) co_await tasks_.run(parts_.player->stop());
    const MessageList* messages = messagesOf(chatId);
    const ChatMessagePtr found = messages ? findInList(*messages, eventId) : nullptr;
    if (music) {
        // Without a lent list the fresh queue is empty. If the old queue of the same chat holds
        // the track, it then stays, so music goes on to the next file after the chat's screen has
        // closed.
        std::vector<PlayTrack> fresh = messages ? musicTracks(*messages) : std::vector<PlayTrack>{};
        const auto holds = [&](const std::vector<PlayTrack>& q) {
            return std::any_of(q.begin(), q.end(), [&](const PlayTrack& t) { return t.eventId == eventId; });
        };
        const bool sameChat = queueChat_ == chatId;
        // The old queue stays while the new one lacks a track the old one has.
        if (!sameChat || holds(fresh) || !holds(queue_)) {
            // order_ holds indexes into queue_, so it cannot outlive a change of length or of
            // chat.
            if (fresh.size() != queue_.size() || !sameChat) order_.reset();
            queue_ = std::move(fresh);
        }
    } else {
        queue_.clear();
        order_.reset();
    }
    // Looked up after the queue has settled. It supplies title and sender when the message itself
    // is not in a lent list.
    const auto entry = std::find_if(queue_.begin(), queue_.end(), [&](const PlayTrack& t) { return t.eventId == eventId; });
    VoicePlayback next;
    next.eventId = eventId;
    next.chatId = chatId;
    if (music) {
        if (found && found->attachment) next.title = found->attachment->name;
        else if (entry != queue_.end()) next.title = entry->title;
    }
    if (found) next.sender = found->senderName;
    else if (entry != queue_.end()) next.sender = entry->sender;
    next.music = music;
    next.loading = true;
    queueChat_ = chatId;
    // Forgets the former file, so that repeating one song cannot replay it under the new id.
    path_.reset();
    // The state must be set before the claim: the claim leads to ownerChanged, which stops a
    // playback whose id differs from the owner's.
    setState(next);
    parts_.sound->claim(eventId, !music);

    // The download may report after the controller is gone or has moved on, so the callback tests
    // the token before it reads any state.
    const CancelToken token = tasks_.token();
    auto progress = [this, token, eventId](double fraction) {
        if (token.cancelled() || !isCurrent(eventId) || !state()->loading) return;
        setState(state()->withProgress(std::clamp(fraction, 0.0, 1.0)));
    };
    // Copied into this coroutine, so a lender may end its lending while the file is still being
    // fetched.
    Fetch fetch = parts_.fetch;
    for (auto it = lentFetches_.rbegin(); it != lentFetches_.rend(); ++it)
        if ((*it)->answers && (*it)->answers(eventId)) {
            fetch = (*it)->fetch;
            break;
        }
    QString path;
    try {
        path = co_await tasks_.run(fetch(chatId, eventId, progress));
    } catch (const TaskCancelled&) {
        // Passed on ahead of the general handler, which would touch the controller's state.
        throw;
    } catch (...) {
        // A failed fetch clears the state only if its message is still current, but the error
        // reaches the caller either way.
        if (isCurrent(eventId)) done();
        throw;
    }
    if (!isCurrent(eventId)) co_return;
    path_ = path;
    try {
        co_await tasks_.run(parts_.player->play(path));
    } catch (const VoicePlayFailed& e) {
        // A player that was stopped for another file fails its play too.
        if (!isCurrent(eventId)) co_return;
        // Clears the state and frees the sound before throwing, so the caller that handles the
        // error already finds nothing playing.
        done();
        if (dynamic_cast<const NoSoundOutput*>(&e)) throw NoSoundOutputFailure(QString::fromStdString(e.what()));
        throw ChatException(ChatError::unknown, QString::fromStdString(e.what()));
    }
    if (!isCurrent(eventId)) co_return;
    // Read this late, so a speed chosen during the download still counts.
    co_await tell(music ? parts_.modes().musicSpeed : parts_.voiceSpeed());
    if (!isCurrent(eventId)) co_return;
    // Built from the present state and not from next, which would lose a duration reported during
    // loading.
    VoicePlayback playing = *state();
    playing.playing = true;
    playing.loading = false;
    playing.position = microseconds(0);
    playing.progress.reset();
    setState(playing);
}

// Copies the state first, because the release needs its id, and empties it before the release, so
// ownerChanged finds nothing left to stop. The player itself is not stopped here, and queueChat_
// is kept.
void VoicePlaybackController::done() {
    const std::optional<VoicePlayback> was = state();
    setState(std::nullopt);
    queue_.clear();
    order_.reset();
    path_.reset();
    if (was) parts_.sound->release(was->eventId);
}

QCoro::Task<void> VoicePlaybackController::stop() {
    if (!state()) co_return;
    // Comes before the await: a start still waiting on the player then sees that it is no longer
    // current and returns quietly when its play fails.
    done();
    co_await tasks_.run(parts_.player->stop());
}

void VoicePlaybackController::ended() {
    if (!state()) return;
    if (state()->music) {
        songEnded();
        return;
    }
    const QString id = state()->eventId;
    // Emptied first, so that toggle takes the next note through start and the release below does
    // not trigger a stop.
    setState(std::nullopt);
    // Precedes the release on purpose: if the next note has claimed the sound by then, the release
    // finds another owner and does nothing.
    if (queueChat_) playAfter(*queueChat_, id);
    parts_.sound->release(id);
}

// True means that a start was spawned, not that the note is already audible. A round video as the
// next message ends the chain, even if voice notes follow it.
bool VoicePlaybackController::playAfter(const QString& chatId, const QString& eventId) {
    const MessageList* messages = messagesOf(chatId);
    if (!messages) return false;
    const ChatMessagePtr next = nextVoiceAfter(*messages, eventId);
    // A round video would take the sound itself; none plays with sound here.
    if (!next || next->kind != MessageKind::voice) return false;
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda.
    tasks_.spawn([](VoicePlaybackController* self, QString chat, QString id) -> QCoro::Task<void> {
        try {
            co_await self->toggle(chat, id);
        } catch (const ChatException&) {
            // The chain of notes stops at one that cannot be had.
        }
    }(this, chatId, next->id));
    return true;
}

void VoicePlaybackController::songEnded() {
    const PlayModes modes = parts_.modes();
    // Repeats from the path already fetched, without a new download or a loading phase.
    if (modes.repeat == PlayRepeat::one && path_) {
        setState(state()->withPosition(microseconds(0)).withPlaying(true));
        tasks_.spawn(replay(*path_));
        return;
    }
    const QString id = state()->eventId;
    // Asks without wrapping first, to tell the end of the lap from a step within it. In a plain
    // queue of three, the song at place 2 has no neighbour at 3; with repeat all, the second call
    // wraps to place 0. A queue of one then starts its own track again.
    std::optional<QString> next = neighbour(id, 1, false);
    if (!next && modes.repeat == PlayRepeat::all) {
        // A new lap draws a new shuffle.
        order_.reset();
        next = neighbour(id, 1, true);
    }
    if (!next) {
        done();
        return;
    }
    tasks_.spawn(startSong(*next));
}

QCoro::Task<void> VoicePlaybackController::replay(QString path) {
    const QString id = state()->eventId;
    try {
        co_await tasks_.run(parts_.player->play(std::move(path)));
    } catch (const VoicePlayFailed&) {
        // Another start or a stop also makes this play fail, and then the newer state must stay.
        if (isCurrent(id)) done();
    }
}

QCoro::Task<void> VoicePlaybackController::startSong(QString eventId) {
    if (!queueChat_) co_return;
    try {
        co_await start(*queueChat_, std::move(eventId), true);
    } catch (const ChatException&) {
        // The queue stops at a track that cannot be had.
    }
}

// Returns queue indexes in playing order. When shuffled, the current track comes first, so the
// others all lie ahead of it: with four tracks and index 2 current, the result may be 2, 3, 0, 1.
std::vector<std::size_t> VoicePlaybackController::order(const QString& eventId) {
    std::vector<std::size_t> plain(queue_.size());
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = i;
    if (!parts_.modes().shuffle) return plain;
    // A drawn order is reused while the length fits, so going back and forth retraces the same
    // tracks; eventId matters only for a new draw.
    if (order_ && order_->size() == queue_.size()) return *order_;
    std::vector<std::size_t> rest;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        // Just the first match counts as current; a repeated id goes to the rest, so each index
        // appears once.
        if (!current && queue_[i].eventId == eventId) current = i;
        else rest.push_back(i);
    }
    std::shuffle(rest.begin(), rest.end(), random_);
    std::vector<std::size_t> out;
    if (current) out.push_back(*current);
    out.insert(out.end(), rest.begin(), rest.end());
    order_ = out;
    return out;
}

// Steps through places in the playing order, not through queue indexes. Empty when the id is not
// queued, or when the step leaves the order and wrap is false.
std::optional<QString> VoicePlaybackController::neighbour(const QString& eventId, int step, bool wrap) {
    if (queue_.empty()) return std::nullopt;
    const std::vector<std::size_t> places = order(eventId);
    const auto at = std::find_if(places.begin(), places.end(), [&](std::size_t i) { return queue_[i].eventId == eventId; });
    if (at == places.end()) return std::nullopt;
    const auto n = std::ptrdiff_t(places.size());
    std::ptrdiff_t place = (at - places.begin()) + step;
    if (place < 0 || place >= n) {
        if (!wrap) return std::nullopt;
        // The remainder of a negative number is negative in C++, so n is added: with three tracks,
        // place -1 becomes -1, then 2, the last one.
        place = ((place % n) + n) % n;
    }
    return queue_[places[std::size_t(place)]].eventId;
}

// The current track is paused or resumed; another one goes through startSong, which swallows the
// ChatException of a track that cannot be had.
QCoro::Task<void> VoicePlaybackController::playTrack(QString eventId) {
    if (!queueChat_) co_return;
    if (isCurrent(eventId)) co_await toggle(*queueChat_, std::move(eventId), true);
    else co_await startSong(std::move(eventId));
}

QCoro::Task<void> VoicePlaybackController::seek(QString eventId, microseconds position) {
    if (!isCurrent(eventId) || state()->loading) co_return;
    co_await tasks_.run(parts_.player->seek(position));
    if (isCurrent(eventId)) setState(state()->withPosition(position));
}

// Wraps whatever the repeat mode is: after the last track comes the first.
QCoro::Task<void> VoicePlaybackController::next() {
    if (!state() || !state()->music) co_return;
    if (const auto id = neighbour(state()->eventId, 1, true)) co_await startSong(*id);
}

QCoro::Task<void> VoicePlaybackController::previous() {
    if (!state() || !state()->music) co_return;
    // Past ten seconds the song restarts; at exactly ten or less the track before it plays. A
    // loading track stands at zero and so steps back.
    if (state()->position > microseconds(10'000'000)) {
        co_await seek(state()->eventId, microseconds(0));
        co_return;
    }
    if (const auto id = neighbour(state()->eventId, -1, true)) co_await startSong(*id);
}

// ---- the providers

QCoro::Task<QString> fetchThroughDownloads(std::shared_ptr<AttachmentDownloads> downloads, QString chatId,
                                           QString eventId, std::function<void(double)> progress) {
    // The registry's entry carries the fraction for every view of the message.
    Subscription reports = downloads->state().listen([eventId, progress](const AttachmentDownloads::State& s) {
        // The state covers all downloads, so this message's entry is picked out. A fraction of
        // zero is not passed on, which leaves the progress unset until something has arrived.
        const auto it = s.find(eventId);
        if (it != s.end() && it->second.progress > 0 && progress) progress(it->second.progress);
    });
    // The listener is in place before the load begins and lives in this coroutine until it ends.
    const std::optional<QString> path = co_await downloads->load(chatId, eventId, true);
    if (path) co_return *path;
    // Without a recorded failure, a missing path counts as cancelled.
    throw ChatException(downloads->failure(eventId).value_or(ChatError::cancelled),
                        QStringLiteral("voice: the file could not be fetched"));
}

const NotifierProvider<SoundOwner> soundOwnerProvider(QStringLiteral("soundOwnerProvider"),
                                                      [](Ref&) { return std::make_shared<SoundOwner>(); });

const NotifierProvider<PlayModesController> playModesProvider(
    QStringLiteral("playModesProvider"), [](Ref&) { return std::make_shared<PlayModesController>(); });

const NotifierProvider<VoicePlaybackController> voicePlaybackProvider(
    QStringLiteral("voicePlaybackProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        VoicePlaybackController::Parts parts;
        parts.player = ref.watch(voicePlayerProvider);
        auto downloads = ref.watch(attachmentDownloadsProvider);
        parts.fetch = [downloads](QString chatId, QString eventId, std::function<void(double)> progress) {
            return fetchThroughDownloads(downloads, std::move(chatId), std::move(eventId), std::move(progress));
        };
        parts.sound = ref.notifier(soundOwnerProvider);
        // Speed and modes are read at the moment of the call; later changes arrive through the
        // listeners below.
        parts.voiceSpeed = [container] { return container->read(settingsProvider).voiceSpeed; };
        parts.modes = [container] { return container->read(playModesProvider); };
        auto controller = std::make_shared<VoicePlaybackController>(std::move(parts));
        // The listeners hold the controller weakly, so they neither keep it alive nor call into
        // one that is gone.
        std::weak_ptr<VoicePlaybackController> weak = controller;
        ref.listen<std::optional<QString>>(soundOwnerProvider, [weak](const std::optional<QString>& owner) {
            if (auto c = weak.lock()) c->ownerChanged(owner);
        });
        // Selecting a single field keeps other changes of the settings from reaching the
        // controller.
        ref.listen(select(settingsProvider, [](const AppSettings& s) { return s.voiceSpeed; }),
                   std::function<void(const double&)>([weak](const double& speed) {
                       if (auto c = weak.lock()) c->voiceSpeedChanged(speed);
                   }));
        ref.listen(select(playModesProvider, [](const PlayModes& m) { return m.musicSpeed; }),
                   std::function<void(const double&)>([weak](const double& speed) {
                       if (auto c = weak.lock()) c->musicSpeedChanged(speed);
                   }));
        ref.listen(select(playModesProvider, [](const PlayModes& m) { return m.shuffle; }),
                   std::function<void(const bool&)>([weak](const bool&) {
                       if (auto c = weak.lock()) c->shuffleChanged();
                   }));
        // A controller made again leaves no sound behind.
        ref.onDispose([weak] {
            if (auto c = weak.lock()) c->ownerChanged(std::nullopt);
        });
        return controller;
    });

} // namespace tolm
