/*
 * Carries one mute choice to the server first, then to the user's settings and Telegram.
 * ChatMuting::mute awaits the server, so an exception there leaves before either of the others is
 * touched. The Telegram step is spawned on the task scope, with its errors caught in loggedMute.
 * MuteOps::muteChat takes the same path through a short-lived ChatMuting, and muteEachChat repeats
 * muteChat over a list.
 */
#include "data/chat_muting.h"

#include "base/async_errors.h"
#include "data/ops/mute_ops.h"
#include "data/ops/telegram_group_ops.h"

namespace tolm {

namespace {

// Telegram's own mute follows the one here; whatever it fails with goes to
// the error log, since the mute here stands either way.
QCoro::Task<void> loggedMute(CancelToken token, QCoro::Task<void> task) {
    try {
        co_await token.run(std::move(task));
    } catch (const TaskCancelled&) {
        // Cancellation is passed on, so it is not logged as a failure.
        throw;
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace

// A service that answers only the server's mute: no settings, no Telegram.
QCoro::Task<void> MuteOps::muteChat(QString chatId, MuteChoice choice, bool direct) {
    ChatMuting muting({[this]() -> MuteOps& { return *this; }, {}, {}, {}, {}});
    auto mute = muting.mute(std::move(chatId), choice, direct);
    co_await std::move(mute);
}

ChatMuting::ChatMuting(Links links) : links_(std::move(links)) {}

MuteSettings* ChatMuting::settings() const { return links_.settings ? links_.settings() : nullptr; }

QCoro::Task<void> ChatMuting::mute(QString chatId, MuteChoice choice, bool direct) {
    if (choice.kind == MuteChoice::Kind::forPeriod) {
        // Read before the request, so the server's delay does not move Telegram's end: 3600000 ms
        // chosen at 12:00:00 ends at 13:00:00 even if the answer comes at 12:00:05.
        const QDateTime now = links_.now ? links_.now() : QDateTime::currentDateTimeUtc();
        auto timed = tasks_.run(links_.server().muteFor(chatId, choice.period));
        co_await std::move(timed);
        muteOnTelegram(chatId, true, now.addMSecs(choice.period.count()));
        if (MuteSettings* s = settings(); s && choice.remember) s->rememberMutePeriod(choice.period);
        co_return;
    }
    const bool muted = choice.kind == MuteChoice::Kind::forever;
    const bool channel = !direct && links_.isChannel && links_.isChannel(chatId);
    const MuteSettings* before = settings();
    const bool kindOn = !before || before->notifyRules().of(channel, direct).enabled;
    // With the kind off, both forever and unmute send false; the exception set below tells them
    // apart.
    auto mute = tasks_.run(links_.server().setMuted(chatId, muted && kindOn));
    co_await std::move(mute);
    // Fetched anew, since the settings may have gone during the wait.
    if (MuteSettings* s = settings()) s->setAlwaysNotify(chatId, !muted && !kindOn);
    muteOnTelegram(chatId, muted, std::nullopt);
}

QCoro::Task<int> muteEachChat(MuteOps& mutes, std::vector<MuteTarget> chats, MuteChoice choice,
                              std::optional<CancelToken> stop) {
    int done = 0;
    for (const MuteTarget& chat : chats) {
        auto step = mutes.muteChat(chat.chatId, choice, chat.direct);
        if (stop) co_await stop->run(std::move(step));
        else co_await std::move(step);
        ++done;
    }
    co_return done;
}

void ChatMuting::muteOnTelegram(const QString& chatId, bool muted, std::optional<QDateTime> until) {
    TelegramGroupOps* telegram = links_.telegram ? links_.telegram() : nullptr;
    if (!telegram) return;
    tasks_.spawn(loggedMute(tasks_.token(), telegram->telegramMuteChat(chatId, muted, std::move(until))));
}

} // namespace tolm
