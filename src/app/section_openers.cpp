/*
 * Joins the feature screens to the slots through which other code opens them. A request arrives as
 * a Section, whose kind picks a function from the table, and that function unpacks the id, values
 * and flag into the arguments its screen takes. The override functions put this table, the shared
 * media section, the agent page and the photo openers into the registry, each built from the
 * container that reads it.
 */
#include "app/section_openers.h"

#include "base/clock.h"
#include "content/model_enums.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "features/photo_editor/avatar_crop_screen.h"
#include "features/photo_editor/photo_editor_screen.h"
#include "features/accounts/account_pages.h"
#include "features/agent/agent_openers.h"
#include "features/bots/bot_start_screen.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_info/chat_info_screen.h"
#include "features/chat_info/edit_contact_screen.h"
#include "features/comments/comments_screen.h"
#include "features/chat_info/shared_media_section.h"
#include "features/contacts/contacts_screen.h"
#include "features/groups/group_rights_screen.h"
#include "features/groups/new_group_screens.h"
#include "features/polls/new_poll_screen.h"
#include "features/polls/poll_voters_screen.h"
#include "features/profile/profile_photos_screen.h"
#include "features/profile/profile_screen.h"
#include "features/settings/settings_screen.h"
#include "features/stories/own_stories_screen.h"
#include "features/telegram_manage/group_links.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_new_chat.h"
#include "features/telegram_manage/telegram_person_screen.h"

#include <set>

namespace tolm {

namespace {

// The flag, not the text, says whether an id is given, so an empty id with the flag set stays
// distinct from no id at all.
std::optional<QString> accountOf(const Section& section) {
    return section.flag ? std::optional<QString>(section.id) : std::nullopt;
}

// The folder a section names, when its flag says it names one.
std::optional<QString> folderOf(const Section& section) { return accountOf(section); }

} // namespace

// Each function holds the container by reference, so the table must not outlive it. What a
// function reads from the container is read when the section opens, not when the table is made.
SectionOpeners sectionOpeners(ProviderContainer& c) {
    return {
        {SectionKind::chatInfo,
         [&c](QWidget* from, const Section& s) { openChatInfo(from, c, s.id); }},
        {SectionKind::editContact,
         [&c](QWidget* from, const Section& s) {
             // value() gives an empty string for a missing entry, so a section with fewer than two
             // values opens with blank name parts instead of reading past the end of the list.
             const ContactName initial{s.values.value(0), s.values.value(1)};
             openEditContact(from, c, groupRef<ContactOps>(c.read(chatServiceProvider), &ChatService::contacts), s.id,
                             initial, s.flag);
         }},
        {SectionKind::groupRights,
         [&c](QWidget* from, const Section& s) { openGroupRights(from, c, s.id); }},
        {SectionKind::groupInviteLink,
         [&c](QWidget* from, const Section& s) { openGroupInviteLink(from, c, s.id); }},
        {SectionKind::addMember,
         [&c](QWidget* from, const Section& s) {
             // The set drops repeats and order: the values "b", "a", "b" arrive as "a" and "b".
             openAddMember(from, c, s.id, std::set<QString>(s.values.begin(), s.values.end()));
         }},
        {SectionKind::newGroup, [&c](QWidget* from, const Section&) { openNewGroup(from, c); }},
        {SectionKind::accountPage,
         [&c](QWidget* from, const Section& s) {
             // The section carries the network as a name. One that chatNetworkByName does not know
             // opens nothing.
             if (const auto network = chatNetworkByName(s.id)) openAccountPage(from, c, *network);
         }},
        {SectionKind::telegramEdit,
         [&c](QWidget* from, const Section& s) { openTelegramEdit(from, c, s.id); }},
        {SectionKind::telegramNewGroup,
         [&c](QWidget* from, const Section& s) { openTelegramNewGroup(from, c, accountOf(s)); }},
        {SectionKind::telegramNewChannel,
         [&c](QWidget* from, const Section& s) {
             openTelegramNewChannel(from, c, accountOf(s));
         }},
        {SectionKind::settings, [&c](QWidget* from, const Section&) { openSettingsScreen(from, c); }},
        {SectionKind::profilePhotos,
         [&c](QWidget* from, const Section& s) {
             // The emptiness check has to come first, since first() needs a non-empty list.
             // value(0) would not do here: it would turn a missing avatar into an empty string,
             // and the screen could no longer tell the two apart.
             const std::optional<QString> avatar = s.values.isEmpty() ? std::nullopt : std::optional(s.values.first());
             openProfilePhotos(from, c, avatar, s.id);
         }},
        {SectionKind::archive,
         [&c](QWidget* from, const Section& s) { chatlist::openArchive(from, c, folderOf(s)); }},
        {SectionKind::forum,
         [&c](QWidget* from, const Section& s) { openForum(from, c, s.id, s.values.value(0)); }},
        {SectionKind::folders,
         [&c](QWidget* from, const Section& s) {
             chatlist::openFolderScreens(from, c, folderOf(s));
         }},
        {SectionKind::ownProfile,
         [&c](QWidget* from, const Section&) {
             // The screen is made inside the maker, once the parent it belongs to is known;
             // profileUsesOf also runs then, so each opening gets uses of its own.
             openSection(from, c, [&c](QWidget* parent) -> QWidget* { return new ProfileScreen(profileUsesOf(c), parent); });
         }},
        {SectionKind::contacts,
         [&c](QWidget* from, const Section&) { contacts::openContacts(from, c); }},
        {SectionKind::botStart,
         [&c](QWidget* from, const Section& s) { openBotStartScreen(from, c, s); }},
        {SectionKind::ownStories,
         [&c](QWidget* from, const Section& s) { openOwnStoriesScreen(from, c, s.flag); }},
        {SectionKind::postComments,
         [&c](QWidget* from, const Section& s) { openPostComments(from, c, s); }},
        {SectionKind::newPoll,
         [&c](QWidget* from, const Section& s) { openNewPoll(from, c, s.id, newPollReplyOf(s)); }},
        {SectionKind::pollVoters,
         [&c](QWidget* from, const Section& s) { openPollVoters(from, c, s); }},
        {SectionKind::agentChat,
         [&c](QWidget* from, const Section& s) { openAgentChat(from, c, s.id, s.values.value(0)); }},
        {SectionKind::agentSettings, [&c](QWidget* from, const Section&) { openAgentSettings(from, c); }},
    };
}

Override personSharedMediaOverride() {
    return personSharedMediaProvider.overrideWith([](Ref& ref) {
        ProviderContainer& c = ref.container();
        return PersonSharedMedia([&c](const std::optional<StoryAuthorKey>& author, QScrollArea* list,
                                      QWidget* parent) -> QWidget* {
            // Without an author there are no stories to show, so the caller gets null and has to
            // cope with having no section.
            if (!author) return nullptr;
            // No chat: the section reads no history, it shows the stories tab alone.
            auto* section = new SharedMediaSection({}, c.read(clockProvider), std::nullopt, list, parent);
            // The grid is handed over before start, so the section already has its stories when it
            // starts. The author and the false flag go both to the grid and to the uses made for
            // it; keep the two in step.
            section->setStories(new ProfileStoriesGrid(profileStoriesGridUsesOf(c, *author, false), *author, false));
            section->start();
            return section;
        });
    });
}

Override agentPageOverride() {
    return chatlist::agentPageMakerProvider.overrideWith([](Ref& ref) {
        ProviderContainer& c = ref.container();
        // The slot holds a maker, not a page: each call builds a new page under the given parent
        // with the given top and bottom.
        return chatlist::AgentPageMaker([&c](int top, int bottom, QWidget* parent) {
            return makeAgentTabPage(c, top, bottom, parent);
        });
    });
}

Override photoOpenersOverride() {
    return photoOpenersProvider.overrideWith([](Ref& ref) {
        ProviderContainer& c = ref.container();
        PhotoOpeners openers;
        // The editor and the crop screen get the same edited photos object from the registry. from
        // is a QPointer, which turns null when its widget is destroyed, so it must stay one on the
        // way through: a raw pointer would dangle if the widget went before it was used.
        openers.editor = [&c](QPointer<QWidget> from, PhotoEditorRequest request) {
            return openPhotoEditor(std::move(from), c.read(editedPhotosProvider), std::move(request));
        };
        openers.avatarCrop = [&c](QPointer<QWidget> from, QString name, QString path) {
            return openAvatarCrop(std::move(from), c.read(editedPhotosProvider), std::move(name), std::move(path));
        };
        return openers;
    });
}

Override sectionOpenersOverride() {
    // The table is built when the provider is, from the container that holds it, so the openers
    // read that container's overrides.
    return sectionOpenersProvider.overrideWith([](Ref& ref) { return sectionOpeners(ref.container()); });
}

} // namespace tolm
