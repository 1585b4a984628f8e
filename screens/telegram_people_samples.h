/*
 * Fixed data goes in and ready widgets come out: two helpers make a member and a chat, and the
 * sample functions adjust them and hand them to a screen. Each screen gets its uses from
 * groupsContainer() and is created with the given parent, which owns it as usual in Qt. The
 * samples differ only in the role, rights and chat kind they pass.
 */
#pragma once
// The person page of a Telegram member and of an own-network person, and
// the admin rights and restrict pages of a supergroup's member, over the
// group screens' stand-in service.

#include "features/telegram_manage/admin_rights_screen.h"
#include "features/telegram_manage/restrict_screen.h"
#include "features/telegram_manage/telegram_person_screen.h"
#include "groups_samples.h"

namespace tolm::screens {

// Only the role varies. Rights, rank, promoter and end date stay at their defaults, so a caller
// that needs them sets them on the returned copy. The peer 4242 comes back inside the mxid, and
// the two must change together.
inline tolm::TelegramMember telegramPeopleMember(tolm::TelegramMemberRole role) {
    tolm::TelegramMember m;
    m.peer = QStringLiteral("4242");
    m.mxid = QStringLiteral("@telegram=_4242:vantor.example");
    m.name = QStringLiteral("Anna Petrova");
    m.username = QStringLiteral("anna_p");
    m.role = role;
    m.status = tolm::TelegramMemberStatus::recently;
    return m;
}

inline tolm::TelegramChatInfo telegramPeopleChat(tolm::TelegramChatKind kind) {
    tolm::TelegramChatInfo info;
    info.kind = kind;
    info.can.promote = true;
    info.can.ban = true;
    info.manage = true;
    // Five rights for the whole chat. restrictSample leaves its member just send and invite, so
    // media, stickers and links are where chat and member differ.
    info.permissions = tolm::TelegramMemberRights{tolm::TelegramMemberRight::send, tolm::TelegramMemberRight::media,
                                                  tolm::TelegramMemberRight::stickers, tolm::TelegramMemberRight::links,
                                                  tolm::TelegramMemberRight::invite};
    return info;
}

inline QWidget* telegramPersonSample(QWidget* parent, bool own) {
    tolm::TelegramPersonOpen open;
    if (own) {
        open.member.peer = QStringLiteral("@boris:vantor.example");
        // Here the peer already is the full id, so one string serves as peer, mxid and profile id.
        open.member.mxid = open.member.peer;
        open.member.name = QStringLiteral("Boris Orlov");
        open.member.level = 0;
        open.profile.mxid = open.member.peer;
        open.profile.name = open.member.name;
    } else {
        open.member = telegramPeopleMember(tolm::TelegramMemberRole::member);
        // The dereference needs an mxid to be present; telegramPeopleMember sets it for every
        // role.
        open.profile.mxid = *open.member.mxid;
        open.profile.name = open.member.name;
        open.listed = true;
    }
    open.canWrite = true;
    return new tolm::TelegramPersonScreen(tolm::telegramPersonUses(groupsContainer()), open, parent);
}

// A plain member with no admin rights, rank or promoter filled in, in contrast to adminEditSample.
inline QWidget* adminRightsSample(QWidget* parent) {
    return new tolm::TelegramAdminRightsScreen(tolm::telegramAdminRightsUses(groupsContainer()),
                                               QStringLiteral("!tg:vantor.example"),
                                               telegramPeopleChat(tolm::TelegramChatKind::supergroup),
                                               telegramPeopleMember(tolm::TelegramMemberRole::member), parent);
}

// An admin already: the title, who promoted them and the dismiss row.
inline QWidget* adminEditSample(QWidget* parent) {
    tolm::TelegramMember admin = telegramPeopleMember(tolm::TelegramMemberRole::admin);
    admin.adminRights = tolm::TelegramAdminRights{tolm::TelegramAdminRight::changeInfo,
                                                  tolm::TelegramAdminRight::deleteMessages,
                                                  tolm::TelegramAdminRight::pin};
    admin.rank = QStringLiteral("Editor");
    admin.promotedBy = QStringLiteral("Boris Orlov");
    return new tolm::TelegramAdminRightsScreen(tolm::telegramAdminRightsUses(groupsContainer()),
                                               QStringLiteral("!tg:vantor.example"),
                                               telegramPeopleChat(tolm::TelegramChatKind::supergroup), admin, parent);
}

inline QWidget* restrictSample(QWidget* parent) {
    tolm::TelegramMember member = telegramPeopleMember(tolm::TelegramMemberRole::restricted);
    member.memberRights = tolm::TelegramMemberRights{tolm::TelegramMemberRight::send, tolm::TelegramMemberRight::invite};
    // Three days counted from StillClock, not from the system time, so the end date does not
    // depend on the day of the run.
    member.until = StillClock::at().addDays(3);
    return new tolm::TelegramRestrictScreen(tolm::telegramRestrictUses(groupsContainer()),
                                            QStringLiteral("!tg:vantor.example"),
                                            telegramPeopleChat(tolm::TelegramChatKind::forum), member, parent);
}

} // namespace tolm::screens
