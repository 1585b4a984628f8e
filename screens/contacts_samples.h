/*
 * Every builder here returns a widget parented to the caller's parent and ready to be pictured.
 * The screens of contacts and of the own group read from the container of the group samples, while
 * both Telegram builders share one static container whose chat service hands out the fixed members
 * of TelegramSampleGroups. Builders of screens then turn the event loop a few times, so that what
 * was queued during construction is handled before the widget is returned; the two sheets skip
 * this. A QApplication must exist before the calls.
 */
#pragma once
// Fixtures of the contacts: the contacts screen, the contact picker and its
// confirmation sheet, an own group's member list and a Telegram group's
// members section with its administrators and count row.

#include "features/telegram_manage/telegram_members.h"
#include "features/contacts/contact_picker.h"
#include "features/contacts/contacts_screen.h"
#include "features/conversation/contact_number_sheet.h"
#include "groups_samples.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"

#include <QApplication>
#include <QPainter>

namespace tolm::screens {

class TelegramSampleGroups final : public NotBuiltTelegramGroup {
public:
    // The creator and the administrator are added first, because the admins filter returns early
    // with just these two and a total of 2. Other filters are not told apart: they get all six
    // rows, cut to limit, so a limit of 4 leaves Olga, Pavel, the bot and Rita. The unnamed
    // parameters have no effect, so the same call gives the same page again.
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString, int limit, TelegramMemberFilter filter,
                                                                    int, std::optional<QString>,
                                                                    std::optional<QString>) override {
        TelegramMembers page;
        const auto add = [&](const char* peer, const char* name, TelegramMemberRole role, TelegramMemberStatus status,
                             std::optional<QString> rank = std::nullopt, bool bot = false) {
            TelegramMember m;
            m.peer = QString::fromUtf8(peer);
            m.name = QString::fromUtf8(name);
            m.role = role;
            m.status = status;
            m.rank = std::move(rank);
            m.bot = bot;
            page.members.push_back(m);
        };
        add("101", "Olga Smirnova", TelegramMemberRole::creator, TelegramMemberStatus::online);
        add("102", "Pavel Egorov", TelegramMemberRole::admin, TelegramMemberStatus::recently, QStringLiteral("editor"));
        if (filter == TelegramMemberFilter::admins) {
            page.total = 2;
            co_return page;
        }
        add("103", "Hiking bot", TelegramMemberRole::member, TelegramMemberStatus::offline, std::nullopt, true);
        add("104", "Rita Gold", TelegramMemberRole::member, TelegramMemberStatus::lastWeek);
        add("105", "Sam Novak", TelegramMemberRole::member, TelegramMemberStatus::online);
        add("106", "Tom Berg", TelegramMemberRole::member, TelegramMemberStatus::longAgo);
        // The size is compared first because resize would otherwise pad a short page with empty
        // members. limit has to be zero or more, as it is cast to an unsigned size.
        if (static_cast<int>(page.members.size()) > limit) page.members.resize(static_cast<std::size_t>(limit));
        // The total is far above the rows sent, as in a group of which only the first page is
        // loaded. The section sample below puts the same 12345 into its chat info; keep the two
        // equal.
        page.total = 12345;
        co_return page;
    }
};

class TelegramSampleService final : public NotBuiltChatService {
public:
    TelegramSampleService() {
        Answers a;
        // Only the address of groups_ is handed on, so the service must stay where it was built
        // for as long as its answers are in use.
        a.telegramGroups = &groups_;
        answerWith(a);
    }

private:
    TelegramSampleGroups groups_;
};

inline ProviderContainer& telegramSampleContainer() {
    // Built on the first call and kept until the program ends, so later samples reuse the same
    // service, clock and account ids.
    static auto container = std::make_unique<ProviderContainer>(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<TelegramSampleService>())),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<AtOnceClock>())),
        serviceAccountsProvider.overrideWithValue(ServiceAccountIds::forDomain(QStringLiteral("vantor.example"))),
    });
    return *container;
}

inline QWidget* contactsSample(QWidget* parent) {
    auto* screen = new contacts::ContactsScreen(contacts::contactsUses(groupsContainer()), false, parent);
    // The number of turns is fixed, with no check that loading is over. A step that queues further
    // work may need another turn, so a screen that comes to load in more steps may need a higher
    // count here.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

inline QWidget* contactPickerSample(QWidget* parent) {
    auto* screen = new contacts::ContactPickerScreen(contacts::contactPickerUses(groupsContainer()), true, parent);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

// The confirmation at the bottom of a dimmed window, as it shows.
inline QWidget* contactShareSheetSample(QWidget* parent) {
    // The sheet is made in a callback because its parent is the frame, which does not exist until
    // SheetFrame is being constructed.
    return new SheetFrame(parent, [](QWidget* frame) -> QWidget* {
        return new contacts::ContactShareSheet(QStringLiteral("@anna:vantor.example"), QStringLiteral("Anna Petrova"),
                                               QStringLiteral("Anna"), QStringLiteral("Petrova"),
                                               QStringLiteral("@anna:vantor.example"), frame);
    });
}

// The sheet a tap on a shared contact's number opens.
inline QWidget* contactNumberSheetSample(QWidget* parent) {
    return new SheetFrame(parent, [](QWidget* frame) -> QWidget* {
        return new ContactNumberSheet(QStringLiteral("+7 912 345-67-89"), frame);
    });
}

inline QWidget* ownGroupMembersSample(QWidget* parent) {
    // This is the same screen class as in the Telegram sample below; here the container and the
    // chat id make it the own group's list.
    auto* screen = new TelegramMembersScreen(telegramMembersUses(groupsContainer()), QStringLiteral("!grp:vantor.example"),
                                             {}, parent);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

inline QWidget* telegramMembersSample(QWidget* parent) {
    TelegramMembersOptions options;
    auto* screen = new TelegramMembersScreen(telegramMembersUses(telegramSampleContainer()),
                                             QStringLiteral("!tg:vantor.example"), std::move(options), parent);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return screen;
}

// The section on a page of its own, past its first page.
inline QWidget* telegramMembersSectionSample(QWidget* parent) {
    // The list is a child of the page and the section a child of the list, so deleting the
    // returned page frees them all. The section has its info and its place in the body before the
    // event loop is turned.
    auto* page = new GroupedScaffold(QStringLiteral("Info"), parent);
    auto* list = new GroupedList(page);
    auto* section = list->add(new TelegramMembersSection(telegramMembersUses(telegramSampleContainer()),
                                                         QStringLiteral("!tg:vantor.example"), list));
    TelegramChatInfo info;
    info.kind = TelegramChatKind::supergroup;
    info.memberCount = 12345;
    section->setInfo(info);
    page->setBody(list);
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return page;
}

} // namespace tolm::screens
