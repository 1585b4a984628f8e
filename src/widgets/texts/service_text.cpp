/*
 * Turns a service event of a chat, such as a join, a pin or a call, into one localized line. The
 * main function first settles who acted, whom the event concerns and whether either is the user; a
 * switch on the event's kind then picks the wording from these facts. The helpers above it prepare
 * names, pinned text and album counts, and all names go through the same look-up, so a person
 * reads alike as actor, subject or invitee. Nothing is kept between calls.
 */
#include "widgets/texts/service_text.h"

#include "data/bridges/bridge.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/call_text.h"
#include "widgets/texts/chat_text.h"

#include <QLocale>
#include <QStringList>

namespace tolm {

namespace {

using Kind = TelegramServiceKind;

QString shownName(const ServiceTextOptions& options, const TelegramServicePerson& person) {
    // A person without a shown name is named by the id rather than a blank.
    const QString name = person.name.isEmpty() ? person.id : person.name;
    // The id fallback is applied before the bridge look-up, so both paths start from the same
    // name.
    return options.bridges ? personName(*options.bridges, person.id, name) : name;
}

// Joins the names in the order given, without removing duplicates; an empty list gives an empty
// string.
QString personNames(const ServiceTextOptions& options, const std::vector<TelegramServicePerson>& people) {
    QStringList out;
    for (const auto& person : people) out << shownName(options, person);
    return out.join(QStringLiteral(", "));
}

// At most 20 code points, else the first 20 and three full stops.
QString pinnedStart(const QString& text) {
    qsizetype end = 0;
    // points counts characters while end counts UTF-16 units. A surrogate pair moves end by 2, so
    // an emoji is never cut in half: 20 such emoji take 40 units and are kept whole. A surrogate
    // without its partner counts as one character.
    for (int points = 0; points < 20 && end < text.size(); ++points)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    // The end was reached within 20 points, so nothing was cut. A text of 21 letters does not get
    // here and becomes 20 letters and the stops.
    if (end >= text.size()) return text;
    return text.left(end) + QStringLiteral("...");
}

// Kinds with a count of zero are left out: 3 photos and no videos name the photos alone. With
// neither, the album has its own sentence, so the list is never empty.
QString albumText(const AppLocalizations& l10n, const TelegramService& s) {
    QStringList parts;
    if (s.imageCount > 0) parts << l10n.plural("serviceAlbumPhotos", s.imageCount);
    if (s.videoCount > 0) parts << l10n.plural("serviceAlbumVideos", s.videoCount);
    if (parts.isEmpty()) return l10n.text("serviceAlbumEmpty");
    return l10n.textWith("serviceAlbum", {{"parts", parts.join(QStringLiteral(", "))}});
}

// A missing, zero or negative duration all count as none. Callers may read the value only after
// this returns true.
bool positive(const std::optional<std::chrono::seconds>& d) { return d && d->count() > 0; }

} // namespace

QString telegramServiceText(const AppLocalizations& l10n, const TelegramService& s,
                            const ServiceTextOptions& options) {
    // A network without a label leaves this empty, and the sentences that use it then have an
    // empty place.
    const QString label = networkLabel(s.network).value_or(QString());
    const bool telegram = s.network == ChatNetwork::telegram;
    QString sender = options.sender;
    bool mine = options.mine;
    // The event's own actor replaces the caller's sender and mine together, since the two must
    // describe the same person. Without an actor both stay as the caller gave them.
    if (s.actor) {
        sender = shownName(options, *s.actor);
        mine = s.mine;
    }
    // The person the event happened to. With no people listed, the sender is the subject: a join
    // without a list means the sender joined. The flag below follows the same rule, so name and
    // flag stay in step.
    const QString who = s.people.empty() ? sender : personNames(options, s.people);
    const bool subjectIsMe = s.people.empty() ? mine : s.targetIsMe;
    const bool hasActor = s.actor.has_value();
    const bool longForm = !options.shortForm;
    // These helpers capture the locals above by reference, so they see the final sender and who,
    // and must not outlive this call.
    const auto withSender = [&](std::string_view key) { return l10n.textWith(key, {{"sender", sender}}); };
    const auto withWho = [&](std::string_view key) { return l10n.textWith(key, {{"who", who}}); };
    const auto withLabel = [&](std::string_view key) { return l10n.textWith(key, {{"label", label}}); };
    const auto withText = [&](std::string_view key) { return l10n.textWith(key, {{"text", s.text}}); };
    // For events whose wording depends only on whether the user acted. The user's own form takes
    // no name.
    const auto mineOr = [&](std::string_view mineKey, std::string_view key) {
        return mine ? l10n.text(mineKey) : withSender(key);
    };

    switch (s.kind) {
    case Kind::joined: return subjectIsMe ? l10n.text("serviceJoinedMe") : withWho("serviceJoined");
    case Kind::joinedByLink: return subjectIsMe ? l10n.text("serviceJoinedByLinkMe") : withWho("serviceJoinedByLink");
    case Kind::joinedByRequest:
        return subjectIsMe ? l10n.text("serviceJoinedByRequestMe") : withWho("serviceJoinedByRequest");
    case Kind::added:
        // The actor is tested before the subject. If the user added Anna, only Anna is named; if
        // Bob added the user, only Bob is; otherwise both are. When the user is both actor and
        // subject, the first form wins. Removal below follows the same order.
        if (mine) return withWho("serviceAddedMine");
        if (subjectIsMe) return withSender("serviceAddedMe");
        return l10n.textWith("serviceAdded", {{"sender", sender}, {"who", who}});
    case Kind::left: return subjectIsMe ? l10n.text("serviceLeftMe") : withWho("serviceLeft");
    case Kind::removed:
        if (mine) return withWho("serviceRemovedMine");
        if (subjectIsMe) return withSender("serviceRemovedMe");
        return l10n.textWith("serviceRemoved", {{"sender", sender}, {"who", who}});
    case Kind::titleChanged:
        // Without an actor the change is told as the channel's own, even when the caller gave a
        // sender. The photo events below do the same.
        if (!hasActor) return withText("serviceTitleChangedChannel");
        if (mine) return withText("serviceTitleChangedMine");
        return l10n.textWith("serviceTitleChanged", {{"sender", sender}, {"text", s.text}});
    case Kind::photoChanged:
        if (!hasActor) return l10n.text("servicePhotoChangedChannel");
        return mineOr("servicePhotoChangedMine", "servicePhotoChanged");
    case Kind::photoRemoved:
        if (!hasActor) return l10n.text("servicePhotoRemovedChannel");
        return mineOr("servicePhotoRemovedMine", "servicePhotoRemoved");
    case Kind::topicCreated:
        // Only the short form adds the topic's name, and only if there is one.
        if (options.shortForm && !s.text.isEmpty()) return withText("serviceTopicCreatedNamed");
        return l10n.text("serviceTopicCreated");
    case Kind::topicEdited:
        // closed has three outcomes: true, false, and neither, which is read as a rename. Both
        // comparisons are needed, since a plain truth test would mix up reopened and renamed.
        if (s.closed == true) return longForm ? withSender("serviceTopicClosed") : l10n.text("serviceTopicClosedShort");
        if (s.closed == false)
            return longForm ? withSender("serviceTopicReopened") : l10n.text("serviceTopicReopenedShort");
        return longForm ? l10n.textWith("serviceTopicRenamed", {{"sender", sender}, {"text", s.text}})
                        : l10n.text("serviceTopicRenamedShort");
    case Kind::boost:
        // A count of 0 or 1 uses the sentence without a number; from 2 on the number is shown.
        if (s.count < 2) return subjectIsMe ? l10n.text("serviceBoostMe") : withWho("serviceBoost");
        return subjectIsMe ? l10n.serviceBoostCountYou(s.count) : l10n.serviceBoostCount(s.count, who);
    case Kind::pinned:
        // A pin with an actor always names the actor, the user included.
        if (hasActor) {
            // The pinned text is quoted only when the actor is known; without text the sentence
            // just says that something was pinned.
            if (s.text.isEmpty()) return withSender("servicePinned");
            return l10n.textWith("servicePinnedText", {{"sender", sender}, {"text", pinnedStart(s.text)}});
        }
        return mineOr("servicePinnedMine", "servicePinned");
    case Kind::unpinned: return mineOr("serviceUnpinnedMine", "serviceUnpinned");
    case Kind::kept: return mineOr("serviceKeptMine", "serviceKept");
    case Kind::unkept: return mineOr("serviceUnkeptMine", "serviceUnkept");
    case Kind::groupCreated:
        // Without an actor, a channel is tested before a titled group, so a channel with a title
        // still reads as a channel. With an actor both tests are skipped and the creator is named.
        if (!hasActor && s.channel) return l10n.text("serviceChannelCreated");
        if (!hasActor && !s.text.isEmpty()) return l10n.text("serviceGroupCreatedTitled");
        return mineOr("serviceGroupCreatedMine", "serviceGroupCreated");
    case Kind::upgraded: return l10n.text("serviceUpgraded");
    case Kind::autoDelete: {
        // No positive duration means that the timer was turned off. The period is formatted only
        // when there is one, so the duration is not read when missing.
        const bool period = positive(s.duration);
        const QString shown = period ? autoDeleteTime(l10n, *s.duration) : QString();
        // A channel event without an actor names nobody, so this comes before the forms that use
        // the sender.
        if (!hasActor && s.channel)
            return period ? l10n.textWith("serviceAutoDeleteChannel", {{"period", shown}})
                          : l10n.text("serviceAutoDeleteChannelOff");
        if (!period) return mineOr("serviceAutoDeleteOffMine", "serviceAutoDeleteOff");
        if (mine) return l10n.textWith("serviceAutoDeleteMine", {{"period", shown}});
        return l10n.textWith("serviceAutoDelete", {{"sender", sender}, {"period", shown}});
    }
    case Kind::poll:
        if (!telegram) return l10n.textWith("servicePoll", {{"text", s.text}, {"label", label}});
        if (s.quiz) return withText("serviceQuizTelegram");
        // The name is written out here, so this sentence does not depend on the label look-up.
        return l10n.textWith("servicePoll", {{"text", s.text}, {"label", QStringLiteral("Telegram")}});
    case Kind::call:
        // Instagram calls get one fixed sentence with the label; calls of other networks are
        // worded by callText.
        if (s.network == ChatNetwork::instagram) return withLabel("serviceCallInstagram");
        return callText(l10n, s);
    case Kind::videoChatScheduled: {
        if (!s.startTime) return l10n.text("serviceVideoChat");
        // The start is turned into the device's local time, but the month name follows the app's
        // language, not the system's. In English it looks like "5 March, 18:30"; the year is not
        // shown.
        const QString start =
            QLocale(l10n.localeName()).toString(s.startTime->toLocalTime(), QStringLiteral("d MMMM, HH:mm"));
        return l10n.textWith("serviceVideoChatScheduled", {{"start", start}});
    }
    case Kind::videoChatInvited: {
        if (s.invited.empty()) return l10n.text("serviceVideoChat");
        const QString invited = personNames(options, s.invited);
        // As with added, the user's own action is tested before the user being invited. An empty
        // list was already answered with the general sentence, so invited names at least one entry
        // here.
        if (mine) return l10n.textWith("serviceVideoChatInvitedMine", {{"invited", invited}});
        if (s.invitedIsMe) return withSender("serviceVideoChatInvitedMe");
        return l10n.textWith("serviceVideoChatInvited", {{"sender", sender}, {"invited", invited}});
    }
    case Kind::videoChatStarted: return mineOr("serviceVideoChatStartedMine", "serviceVideoChatStarted");
    case Kind::videoChatEnded: {
        // Without a positive duration there is no length to tell, so the general video chat
        // sentence stands in, with no sender.
        if (!positive(s.duration)) return l10n.text("serviceVideoChat");
        const QString d = groupCallDuration(l10n, *s.duration);
        if (mine) return l10n.textWith("serviceVideoChatEndedMine", {{"duration", d}});
        return l10n.textWith("serviceVideoChatEnded", {{"sender", sender}, {"duration", d}});
    }
    case Kind::videoChat: return l10n.text(telegram ? "serviceVideoChat" : "serviceGroupCall");
    case Kind::game: return withText("serviceGame");
    case Kind::viewOnce:
        if (!telegram) return withLabel(s.outgoing ? "serviceViewOnceSent" : "serviceViewOnce");
        // Missing media is taken as a photo. On Telegram only the media decides the wording,
        // whereas other networks tell sent from received and do not look at the media.
        switch (s.media.value_or(TelegramMedia::photo)) {
        case TelegramMedia::video: return l10n.text("serviceViewOnceVideo");
        case TelegramMedia::voice: return l10n.text("serviceViewOnceVoice");
        case TelegramMedia::file: return l10n.text("serviceViewOnceFile");
        case TelegramMedia::photo: break;
        }
        return l10n.text("serviceViewOncePhoto");
    case Kind::tooLarge: return l10n.text("serviceTooLarge");
    case Kind::mediaFailed: {
        // Telegram returns here, before the caption is considered.
        if (telegram) return l10n.textWith("serviceMediaFailed", {{"label", QStringLiteral("Telegram")}});
        const QString text = withLabel("serviceMediaFailed");
        // Other networks carry the caption along.
        return s.text.isEmpty() ? text : text + QLatin1Char('\n') + s.text;
    }
    case Kind::empty:
    case Kind::unsupported:
        return l10n.textWith("serviceUnsupported", {{"label", telegram ? QStringLiteral("Telegram") : label}});
    case Kind::story: return l10n.text("serviceStory");
    case Kind::storyMention:
        if (s.outgoing) return withText("serviceStoryMentionMine");
        // An incoming mention uses the event's text as the name and falls back to the sender when
        // it is empty.
        return l10n.textWith("serviceStoryMention", {{"name", s.text.isEmpty() ? sender : s.text}});
    case Kind::otp: return withLabel("serviceOtp");
    case Kind::album: return albumText(l10n, s);
    case Kind::liveLocation: return withLabel("serviceLiveLocation");
    case Kind::historySent: return mineOr("serviceHistorySentMine", "serviceHistorySent");
    case Kind::event:
        // An event without a title gets a sentence of its own, so no empty title is put into the
        // text. Cancelled events below do likewise.
        if (s.text.isEmpty()) return withLabel("serviceEventUntitled");
        return l10n.textWith("serviceEvent", {{"text", s.text}, {"label", label}});
    case Kind::eventCanceled:
        return s.text.isEmpty() ? l10n.text("serviceEventCanceledUntitled") : withText("serviceEventCanceled");
    case Kind::undecryptable: return l10n.text("serviceUndecryptable");
    case Kind::invite: return withLabel("serviceInvite");
    }
    // Every case above returns, so this is reached only by a kind outside the enumerators. Leaving
    // out a default lets compilers that check enum switches warn when a new kind is not handled.
    return l10n.textWith("serviceUnsupported", {{"label", label}});
}

} // namespace tolm
