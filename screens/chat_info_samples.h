/*
 * Builds chat info widgets that can be pictured with no live backend. One service object answers
 * the groups, contacts, profile, shared media and directory calls with fixed data, and a provider
 * container hands that service and a stopped clock to the screens. Two such pairs, one for a
 * direct chat and one for a group, are made on first use and kept in function statics, so later
 * pictures read the same objects. The widget functions pick a pair, build a screen or section over
 * it and, where answers arrive through the event loop, run the loop a few times before returning.
 */
#pragma once
// Fixtures of the chat info pages: a direct chat with a known profile and
// directory entry, a group with members of every role, their shared media,
// and the contact editor.

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/edit_contact_screen.h"
#include "features/chat_info/shared_media_section.h"
#include "still_clock.h"
#include "widgets/settings_kit/grouped_list.h"
#include "support/not_built.h"

#include <QApplication>

#include <memory>

namespace tolm::screens {

class InfoSampleService final : public NotBuiltGroup,
                                public NotBuiltContact,
                                public NotBuiltProfile,
                                public NotBuiltSharedMedia,
                                public NotBuiltDirectory,
                                public NotBuiltChatService {
public:
    // links says whether this chat has any links to show: the direct sample passes false, the
    // group sample true. The details feed is made by its member initializer before this body runs,
    // so the chat can be emitted here and is in place before a screen subscribes.
    explicit InfoSampleService(ChatDetails chat, bool links) : links_(links) {
        Answers a;
        a.groups = this;
        a.contacts = this;
        a.profile = this;
        a.sharedMedia = this;
        a.directory = this;
        answerWith(a);
        details->emit(std::move(chat));
    }
    FeedPtr<std::optional<ChatDetails>> details = std::make_shared<Feed<std::optional<ChatDetails>>>();
    // Ignores the chat id and gives out the one feed, so a service stands for a single chat.
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString) override { return details; }
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override {
        return std::make_shared<Feed<std::map<QString, ContactName>>>(std::map<QString, ContactName>{});
    }
    QCoro::Task<UserProfile> getProfile(QString userId) override {
        co_return UserProfile{userId, QStringLiteral("Ann Lee"), std::nullopt,
                              QStringLiteral("Photographer in Riga. Mountains, film cameras and good coffee.")};
    }
    FeedPtr<std::optional<UserPresence>> watchPresence(QString) override {
        return std::make_shared<Feed<std::optional<UserPresence>>>(UserPresence::onlineNow());
    }
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> ids) override {
        std::map<QString, UserIdentity> out;
        // Whatever ids are asked for, each gets the same handle and number. A repeated id fills
        // one entry, and an empty list gives an empty map.
        for (const QString& id : ids) out[id] = UserIdentity{id, 100482, QStringLiteral("ann_lee"), false, false};
        co_return out;
    }
    // The parameter links says which kind of page is asked for, while links_ says whether the chat
    // has links at all. With links true and links_ false the page comes back empty, as in the
    // direct sample. The first two arguments are not read, so a repeated call gives the same items
    // again.
    QCoro::Task<SharedPage> loadShared(QString, std::optional<QString>, bool links) override {
        SharedPage page;
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
        auto make = [&](int n, MessageKind kind, QString text) {
            auto m = std::make_shared<ChatMessage>();
            m->id = QStringLiteral("$s%1").arg(n);
            m->kind = kind;
            m->text = std::move(text);
            // A larger n is an older message, seven hours a step: n = 1 falls at 05:00 on 5 March
            // and n = 40 at 20:00 on 21 February.
            m->time = now.addSecs(-3600 * 7 * n);
            // Anything but text gets the whole attachment, so images carry a file name and a
            // duration too. For n = 20 that is "Report 20.pdf", a size of 204320 and 32 seconds.
            if (kind != MessageKind::text) {
                Attachment a;
                a.name = QStringLiteral("Report %1.pdf").arg(n);
                a.size = 184320 + n * 1000;
                a.duration = std::chrono::seconds(12 + n);
                m->attachment = a;
            }
            page.items.push_back(m);
        };
        if (links) {
            if (links_) {
                make(40, MessageKind::text, QStringLiteral("https://tolm.chat/blog/release-notes the new version"));
                make(41, MessageKind::text, QStringLiteral("Tickets: https://trains.example/riga-tallinn"));
                make(42, MessageKind::text, QStringLiteral("https://maps.example/place/old-town"));
            }
        } else {
            // Items 1, 4 and 7 become videos, the other five images. The file and the voice
            // message take 20 and 21, clear of the loop's numbers, because n also makes the
            // message id.
            for (int i = 0; i < 8; ++i) make(i, i % 3 == 1 ? MessageKind::video : MessageKind::image, {});
            make(20, MessageKind::file, {});
            make(21, MessageKind::voice, {});
        }
        co_return page;
    }

private:
    bool links_;
};

inline ChatMember infoSampleMember(QString id, QString name, std::int64_t level, bool invited = false) {
    return ChatMember{std::move(id), std::move(name), std::nullopt, level, invited};
}

// Keeps the service beside its container because some samples take their operations straight from
// the service.
struct InfoSample {
    std::shared_ptr<InfoSampleService> service;
    std::unique_ptr<ProviderContainer> container;
    explicit InfoSample(ChatDetails chat, bool links) {
        service = std::make_shared<InfoSampleService>(std::move(chat), links);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>()))});
    }
};

inline InfoSample& directInfoSample() {
    static InfoSample sample = [] {
        ChatDetails d;
        d.chatId = QStringLiteral("!ann:vantor.chat");
        d.title = QStringLiteral("Ann Lee");
        d.isDirect = true;
        d.ownUserId = QStringLiteral("@me:vantor.chat");
        d.partnerId = QStringLiteral("@ann:vantor.chat");
        return InfoSample(d, false);
    }();
    return sample;
}

inline InfoSample& groupInfoSample() {
    static InfoSample sample = [] {
        ChatDetails d;
        d.chatId = QStringLiteral("!trip:vantor.chat");
        d.title = QStringLiteral("Weekend trip");
        d.ownUserId = QStringLiteral("@me:vantor.chat");
        // Repeats the level of the own row in the members below; the two are set separately, so
        // change them together.
        d.ownLevel = 100;
        d.canRename = true;
        d.members = {infoSampleMember(QStringLiteral("@me:vantor.chat"), QStringLiteral("Maria Ivanova"), 100),
                     infoSampleMember(QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann Lee"), 50),
                     infoSampleMember(QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob Stone"), 0),
                     infoSampleMember(QStringLiteral("@chen:vantor.chat"), QStringLiteral("Chen Wei"), 0),
                     infoSampleMember(QStringLiteral("@dana:vantor.chat"), QStringLiteral("Dana Kim"), 0),
                     infoSampleMember(QStringLiteral("@eli:vantor.chat"), QStringLiteral("Eli Novak"), 0, true)};
        return InfoSample(d, true);
    }();
    return sample;
}

inline QWidget* chatInfoSample(QWidget* parent, bool group) {
    InfoSample& sample = group ? groupInfoSample() : directInfoSample();
    const QString id = group ? QStringLiteral("!trip:vantor.chat") : QStringLiteral("!ann:vantor.chat");
    auto* screen = new ChatInfoScreen(chatInfoUsesOf(*sample.container, id), id, parent);
    // One pass may not be enough, since handling an event can post another. Six is a fixed count,
    // not a wait for a finished state.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

// The shared media section alone, on its links tab, in a page list of its own.
inline QWidget* sharedLinksSample(QWidget* parent) {
    InfoSample& sample = groupInfoSample();
    auto* list = new GroupedList(parent);
    auto shared = groupRef<SharedMediaOps>(sample.service, &ChatService::sharedMedia);
    auto* section = list->add(new SharedMediaSection(std::move(shared), std::make_shared<StillClock>(),
                                                     QStringLiteral("!trip:vantor.chat"), list, list));
    // The section is started and given its passes first, then moved to links and given three more,
    // so the picture shows the tab after the switch.
    section->start();
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    section->select(SharedKind::links);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return list;
}

inline QWidget* editContactSample(QWidget* parent) {
    return new EditContactScreen(groupRef<ContactOps>(directInfoSample().service, &ChatService::contacts),
                                 QStringLiteral("@ann:vantor.chat"),
                                 ContactName{QStringLiteral("Ann"), QStringLiteral("Lee")}, true, parent);
}

} // namespace tolm::screens
