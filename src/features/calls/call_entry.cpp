/*
 * Decides whether a chat offers calls and runs the questions and permission steps before a call is
 * placed or answered. startCall() and answerCall() both pass through callAllowed() before they
 * reach the call service. The coroutines take the entry by value and the widget as a QPointer,
 * because either may go away at the caller while a question or request is pending.
 */
#include "features/calls/call_entry.h"

#include "data/host_settings.h"
#include "data/providers.h"
#include "data/rates.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"

#include <QRegularExpression>

#include <utility>

namespace tolm {

namespace {

bool shownOnScreen(const QPointer<QWidget>& context) { return context && context->isVisible(); }

// A Telegram ghost on this home server: "@telegram=_" + digits + ":" + the server name.
bool isTelegramGhost(const QString& userId, const QString& serverName) {
    // The server name is captured and compared as plain text, so its dots need no escaping. With
    // server "srv", "@telegram=_42:srv" matches, while "@telegram=_x42:srv" and
    // "@telegram=_42:other" do not.
    static const QRegularExpression ghost(QStringLiteral("^@telegram=_[0-9]+:(.+)$"));
    const QRegularExpressionMatch m = ghost.match(userId);
    return m.hasMatch() && m.captured(1) == serverName;
}

} // namespace

QCoro::Task<bool> askCallQuestion(QWidget* context, CallQuestion question) {
    ConfirmOptions options;
    options.confirmKey = question.yesKey;
    // Without a title the text is the whole content.
    if (!question.title.isEmpty()) options.detail = question.text;
    auto* dialog = new ConfirmDialog(question.yes, question.title.isEmpty() ? question.text : question.title,
                                     options, context);
    dialog->cancelButton()->setText(question.no);
    return openAndWait(dialog, [](ConfirmDialog& d) { return d.result() == QDialog::Accepted; }, false);
}

// The partner is read only after the first line has ruled out a missing one. Networks not named in
// the switch offer no calls.
bool chatCanCall(const ChatSummary& summary, bool isBotChat, bool telegramCalls, const QString& serverName,
                 const ServiceAccountIds& accounts) {
    if (!summary.isDirect || summary.isSaved || summary.isTelegramSaved || !summary.partnerId) return false;
    const QString& partner = *summary.partnerId;
    switch (summary.network) {
    case ChatNetwork::telegram:
        // The service account has the form of an ordinary ghost, digits and all, so it needs its
        // own exclusion after the ghost test.
        return telegramCalls && !isBotChat && !summary.isBroadcast && isTelegramGhost(partner, serverName) &&
               partner != QStringLiteral("@telegram=_777000:") + serverName;
    case ChatNetwork::vantor:
        return !summary.isOfficial(accounts) && !summary.isAgent(accounts) && !isRatesAccount(partner, serverName);
    default: return false;
    }
}

// A bound NoCallService counts as no service, so a non-null pointer alone is not enough to show
// call buttons.
bool CallEntry::offered() const { return calls && !dynamic_cast<const NoCallService*>(calls.get()); }

bool CallEntry::canCall(const ChatSummary& summary, bool isBotChat) const {
    return offered() && chatCanCall(summary, isBotChat, telegramCalls, serverName, accounts);
}

// Takes the values as they are now; a later change in the container does not reach an entry
// already made.
CallEntry callEntryOf(ProviderContainer& container) {
    CallEntry entry;
    entry.calls = container.read(callServiceProvider);
    entry.permissions = container.read(callPermissionsProvider);
    entry.telegramCalls = container.read(telegramCallsProvider);
    entry.serverName = activeHosts().serverName;
    entry.accounts = container.read(serviceAccountsProvider);
    return entry;
}

QCoro::Task<bool> callAllowed(QPointer<QWidget> context, CallEntry entry, bool video) {
    if (!entry.permissions) co_return false;
    const CallPermission answer = co_await entry.permissions->request(video);
    if (answer == CallPermission::granted) co_return true;
    // A plain refusal ends here without a question. Only a refusal for good leads to the settings,
    // since asking the system again would not help.
    if (answer == CallPermission::deniedForGood && shownOnScreen(context) && entry.ask) {
        const AppLocalizations& l10n = AppLocalizations::of(context);
        CallQuestion question{l10n.text("callPermissionTitle"),
                              l10n.text(video ? "callPermissionVideo" : "callPermissionVoice"),
                              l10n.text("callPermissionNotNow"), l10n.text("callPermissionSettings"),
                              QStringLiteral("call-permission-settings")};
        const bool yes = co_await entry.ask(context, std::move(question));
        // Opening the settings still returns false: the call does not go on by itself, and the
        // user has to start or answer it again.
        if (yes) co_await entry.permissions->openSettings();
    }
    co_return false;
}

// A live call in the same chat makes this a no-op. One in another chat is hung up only after a
// yes, and before the permission step, so a refused permission then leaves no call at all. If the
// question cannot be shown, the running call stays.
QCoro::Task<void> startCall(QPointer<QWidget> context, CallEntry entry, QString chatId, QString name, bool video) {
    if (!entry.calls) co_return;
    if (const CallInfoPtr running = entry.calls->call(); running && running->phase != CallPhase::ended) {
        if (running->chatId == chatId) co_return;
        if (!shownOnScreen(context) || !entry.ask) co_return;
        const AppLocalizations& l10n = AppLocalizations::of(context);
        CallQuestion question{l10n.text("callReplaceTitle"),
                              l10n.textWith("callReplaceText", {{"peer", running->peerName}, {"name", name}}),
                              l10n.text("callReplaceCancel"), l10n.text("callReplaceEnd"),
                              QStringLiteral("call-replace")};
        const bool yes = co_await entry.ask(context, std::move(question));
        if (!yes) co_return;
        co_await entry.calls->hangUp();
    }
    // Checked again because the widget may have been hidden or deleted while the question or the
    // hang-up was awaited.
    if (!shownOnScreen(context)) co_return;
    const bool allowed = co_await callAllowed(context, entry, video);
    if (allowed) co_await entry.calls->start(chatId, video);
}

QCoro::Task<void> answerCall(QPointer<QWidget> context, CallEntry entry) {
    if (!entry.calls) co_return;
    const CallInfoPtr current = entry.calls->call();
    // Only a call that rings here can be answered; a tap that comes after it ended or was answered
    // does nothing.
    if (!current || current->phase != CallPhase::incoming) co_return;
    const bool allowed = co_await callAllowed(context, entry, current->video);
    if (allowed) co_await entry.calls->answer();
}

} // namespace tolm
