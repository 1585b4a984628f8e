// Renders every screen and shared element built so far offscreen into PNG
// files, so anyone can look at the app without signing in:
//   render_screens OUT_DIR          writes the pictures
//   render_screens --check OUT_DIR  checks that each expected picture exists
//                                   and is not one uniform colour
#include "account_samples.h"
#include "location_samples.h"
#include "account_page_samples.h"
#include "sticker_panel_samples.h"
#include "telegram_sticker_samples.h"
#include "bot_key_samples.h"
#include "story_overlay_samples.h"
#include "bubble_samples.h"
#include "kind_samples.h"
#include "conversation_samples.h"
#include "chat_search_samples.h"
#include "viewer_samples.h"
#include "video_samples.h"
#include "story_viewer_samples.h"
#include "chat_list_samples.h"
#include "forward_samples.h"
#include "menu_samples.h"
#include "chat_menu_samples.h"
#include "inline_bot_samples.h"
#include "panel_samples.h"
#include "tabbed_samples.h"
#include "element_gallery.h"
#include "input_samples.h"
#include "whatsapp_samples.h"
#include "emoji_samples.h"
#include "settings_samples.h"
#include "chat_info_samples.h"
#include "story_ring_samples.h"
#include "bot_request_samples.h"
#include "story_posting_samples.h"
#include "contacts_samples.h"
#include "call_samples.h"
#include "bot_chat_samples.h"
#include "stories_row_samples.h"
#include "story_samples.h"

#include "app/startup_failed.h"
#include "base/registry/registry.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/auth/login_screen.h"
#include "features/connection/connection_screen.h"
#include "features/passcode/passcode_lock_view.h"
#include "features/passcode/passcode_screens.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"
#include "features/desktop/main_menu.h"
#include "features/home/home_page.h"
#include "features/home/home_screen.h"
#include "features/chat_list/archive_help_sheet.h"
#include "data/folder_changes_provider.h"
#include "features/chat_list/archive_settings_screen.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/new_message_screen.h"
#include "groups_samples.h"
#include "telegram_manage_samples.h"
#include "telegram_people_samples.h"
#include "features/chat_list/folder_chats_screen.h"
#include "features/chat_list/folder_edit_screen.h"
#include "features/chat_list/folders_screen.h"
#include "features/accounts/instagram_web_login.h"
#include "features/accounts/instagram_web_login_frame.h"
#include "ftv_samples.h"
#include "pins_samples.h"
#include "player_samples.h"
#include "comments_samples.h"
#include "poll_samples.h"
#include "rates_samples.h"
#include "agent_samples.h"
#include "photo_samples.h"
#include "shell_samples.h"
#include "suggestion_samples.h"
#include "telegram_edit_samples.h"
#include "widgets/desktop_box.h"
#include "widgets/theme/app_style.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace tolm;

namespace {

// A picture size and the word that ends its file name. The width also picks the look: main takes
// 600 px and more as the desktop, so 1200 gives the desktop look and 390 the phone look.
struct Width {
    const char* name;
    int width;
    int height;
};
// Both the writing loops and expectedFiles go through this table, so a size added here is drawn
// and also checked. Its numbers are repeated as literals for the viewers in main and for the grown
// round video, which must be changed along with it.
constexpr Width kWidths[] = {{"desktop", 1200, 800}, {"phone", 390, 844}};

// Draws one finished screen into a file. The size is set before the widget is shown, so its first
// layout is already the one in the picture. The caller keeps the widget; nothing here deletes it.
bool save(QWidget& screen, const QDir& out, const QString& name, const Width& size) {
    screen.resize(size.width, size.height);
    // Has to be set before show(). The widget then goes through the same layout and show events as
    // a visible one, but no window appears on the screen.
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.show();
    // Lets posted work run, such as layout requests and calls queued while the screen was being
    // built. No event loop runs in this program, so without it that work would still be waiting
    // when the picture is taken.
    QApplication::processEvents();
    // Map tiles decode on a worker: their pictures are waited for.
    for (auto* map : screen.findChildren<location::TileMap*>()) map->awaitDecoder();
    // A second round, for what the finished map tiles posted in turn. A screen without a map finds
    // little or nothing to do here.
    QApplication::processEvents();
    // The size's name goes last: "login-night" at the phone size becomes login-night-phone.png.
    // expectedFiles puts the same name together on its own, so a change of the pattern is needed
    // in both.
    const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(name, QLatin1String(size.name)));
    // grab() renders the widget with its children into a pixmap, and save() takes the format from
    // the .png ending. A false result, for example for a folder that cannot be written, is
    // reported and passed on, and the run goes on with the next picture.
    const bool ok = screen.grab().save(file);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

// Names drawn once for each size with no light or night in the file name:
// startup-failed-desktop.png and startup-failed-phone.png.
const char* const kScreenNames[] = {"startup-failed"};
// Screens that read the theme: light and night, each width in its own look.
const char* const kThemedScreens[] = {"login",        "passcode-lock",          "connection",   "desktop-home",
                                      "phone-home",   "conversation", "conversation-selection", "jump-to-date", "schedule-picker",
                                      "chat-list",    "chat-list-bot-search", "attach-sheet", "scheduled-messages", "chat-list-networks",
                                      "chat-list-telegram",     "new-message",  "conversation-ended", "folders",
                                      "folder-edit",  "folder-chats", "main-menu", "new-group-box", "archive-settings",
                                      "archive-help", "passcode-settings", "settings", "telegram-intro",
                                      "telegram-account", "telegram-accounts", "telegram-ended",
                                      "telegram-login-phone", "telegram-login-code", "telegram-login-code-wrong",
                                      "telegram-login-password", "telegram-login-password-wrong",
                                      "whatsapp-intro", "whatsapp-account",
                                      "whatsapp-ended", "whatsapp-login-phone", "whatsapp-login-code",
                                      "whatsapp-login-expired", "instagram-intro", "instagram-account", "instagram-web-login",
                                      "instagram-web-login-failed",
                                      "telegram-stickers", "telegram-stickers-done", "telegram-stickers-error",
                                      "telegram-stickers-none", "image-viewer", "video-viewer", "message-menu",
                                      "message-menu-reactions", "message-menu-reacted", "message-menu-seen",
                                      "delete-messages-dialog", "clear-history-dialog", "clear-history-note",
                                      "delete-chat-bridged", "delete-chat-own", "leave-group",
                                      "chat-header", "chat-search", "chat-search-list",
                                      "pinned-bar", "pinned-list", "forum-topics", "mute-menu", "player-bar", "player-sheet",
                                      "chat-notify", "chat-sound",
                                      "send-files-box", "conversation-text-selection", "chat-preview",
                                      "telegram-export-sheet", "sponsored-row", "chat-more-menu", "chat-mute-menu", "translation-sheet-chat",
                                      "message-menu-phone", "quote-picker", "bot-reply-keyboard",
                                      "message-menu-phone", "quote-picker", "inline-results-list", "inline-results-gallery",
                                      "desktop-settings", "update-card", "update-card-downloading", "update-card-failed",
                                      "update-card-ready", "update-card-installed", "drop-zones",
                                      "tabbed-panel", "third-column", "desktop-emoji-list",
                                      "new-group-members", "new-group", "add-member", "people-search",
                                      "group-rights", "group-invite-link", "group-join-sheet",
                                      "chat-info-direct", "chat-info-group", "chat-info-links", "edit-contact",
                                      "sticker-page", "gif-page", "sticker-pack-sheet",
                                      "tg-new-group", "tg-new-group-chat", "tg-new-channel", "tg-add-members",
                                      "tg-edit", "tg-edit-channel", "tg-chat-type-public", "tg-chat-type-private",
                                      "tg-permissions", "tg-invite-link", "tg-join-sheet", "tg-admins", "tg-blacklist",
                                      "desktop-home-150", "conversation-150",
                                      "desktop-emoji-list-groups", "emoji-panel-packs", "desktop-emoji-list-packs",
                                      "desktop-settings-150", "settings-power-150", "delete-messages-dialog-150",
                                      "main-menu-150", "send-files-box-150", "forward-box-150", "chat-info-direct-150",
                                      "chat-info-group-150", "new-group-members-150", "new-group-150",
                                      "telegram-account-150", "tg-admins-150", "chat-list-150",
                                      "message-menu-150", "message-menu-reactions-150", "third-column-150",
                                      "desktop-emoji-list-150", "attach-sheet-150", "sticker-page-150",
                                      "sticker-page-trending-150", "telegram-only-sheet", "bot-login-dialog",
                                      "stories-archive", "my-stories", "shared-media-stories",
                                      "story-views-sheet", "new-poll", "poll-voters", "rates-panel",
                                      "rate-detail", "coin-sheet", "agent-tab", "agent-chat", "agent-queue",
                                      "avatar-crop", "photo-editor", "photo-editor-draw"};
// Screens whose whole window renders at 150 %: what floats on the window
// (the main menu) reads the window's theme.
const char* const kWindowAt150[] = {"main-menu-150", "message-menu-150", "message-menu-reactions-150"};
// Sheets of message rows, as tall as their rows.
const char* const kBubbleSheets[] = {"bubbles", "albums", "media", "transfers", "voice", "saved-empty", "kinds",
                                     "videos", "channel", "rounds", "bot-keys", "bubbles-150", "kinds-150", "videos-150",
                                     "rounds-150", "stories", "polls", "transcripts"};

// The list of pictures that --check looks for, built from the name tables and the sample lists. It
// is worked out without drawing any screen, so a name has to be in one of these tables to be
// checked; adding a sample to main alone does not put it here.
std::vector<QString> expectedFiles() {
    std::vector<QString> files;
    for (const char* name : kScreenNames)
        for (const Width& size : kWidths)
            files.push_back(QStringLiteral("%1-%2.png").arg(QLatin1String(name), QLatin1String(size.name)));
    // The gallery gives its file names itself, complete with their ending, so they are taken as
    // they are.
    for (const QString& file : elementGalleryFiles()) files.push_back(file);
    // One name stands for four files. "login" gives login-light-desktop.png,
    // login-light-phone.png, login-night-desktop.png and login-night-phone.png, the same names
    // main makes by adding the theme and save() by adding the size.
    auto themed = [&](const char* name) {
        for (const char* variant : {"light", "night"})
            for (const Width& size : kWidths)
                files.push_back(QStringLiteral("%1-%2-%3.png").arg(QLatin1String(name), QLatin1String(variant),
                                                                   QLatin1String(size.name)));
    };
    for (const char* sheet : kBubbleSheets) themed(sheet);
    for (const char* screen : kThemedScreens) themed(screen);
    for (const char* page : screens::kAccountPageSamples) themed(page);
    // These names are QStrings, while the helper takes a C string. The Latin-1 copy lives until
    // the end of the call, which is long enough because the helper copies the text into the file
    // names at once. A name must keep to Latin-1 characters to come through unchanged.
    for (const auto& [name, make] : screens::settingsSamples()) themed(name.toLatin1().constData());
    for (const auto& [name, make] : screens::storyRingSamples()) themed(name.toLatin1().constData());
    return files;
}

// The web login's frame with a blank page where the web view goes (the
// login program's; its pages are Instagram's): loading, or failed.
QWidget* instagramWebLoginSample(QWidget* parent, bool failed) {
    // Fixed answers to what the request asks of a proxy; close() has nothing to close, as none was
    // opened. The object is local to this function and is gone when the frame is returned.
    struct NoProxy final : InstagramProxy {
        std::uint16_t port() const override { return 1; }
        QString user() const override { return QStringLiteral("u"); }
        QString password() const override { return QStringLiteral("p"); }
        void close() override {}
    } proxy;
    InstagramStep step;
    // The step names the one field the login is meant to bring back, so the request is built as
    // for a real step.
    step.fieldIds = {QStringLiteral("sessionid")};
    const instagramweb::Request request = instagramWebLoginRequest(parent, step, proxy);
    // An empty widget takes the place of the web view. Its background is filled, so the area shows
    // as a plain surface in the picture.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* frame = new instagramweb::WebLoginFrame(request, page, {}, parent);
    instagramweb::PageState state;
    state.ready = true;
    // The failed picture stops at 0.3 of the way, the loading one stands at its start. Both have
    // ready set, so the two pictures differ in the progress and the failure alone.
    state.progress = failed ? 0.3 : 0;
    state.failed = failed;
    frame->showState(state);
    return frame;
}

// Compares every pixel with the top left one and stops at the first that differs. A drawn screen
// is therefore usually settled early, and only a picture of one colour is read to its end. One
// differing pixel is enough, so this tells that something was drawn, not that it is right.
bool notBlank(const QImage& image) {
    // A null image has no pixel (0, 0) to compare with, so it has to be ruled out before the next
    // line.
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

// Goes through the whole list and names each bad picture, without stopping at the first. The
// result is the program's exit code: 0 when every expected picture passed, 1 otherwise. Files in
// the folder that are not expected are not looked at.
int check(const QDir& out) {
    int failures = 0;
    for (const QString& file : expectedFiles()) {
        const QString path = out.filePath(file);
        const QImage image(path);
        // The order of the tests decides the word that is printed. A missing file also gives a
        // null image, so it is asked about first, or it would be called unreadable; notBlank comes
        // last, as it is false for a null image too.
        const char* problem = !QFileInfo::exists(path) ? "missing" : image.isNull() ? "unreadable" : !notBlank(image) ? "blank" : nullptr;
        if (problem) {
            std::fprintf(stderr, "%s: %s\n", problem, qPrintable(path));
            ++failures;
        }
    }
    // The list is built a second time just for its length; it comes from the same tables, so the
    // count fits the loop above.
    std::printf("%d of %zu pictures failed\n", failures, expectedFiles().size());
    return failures == 0 ? 0 : 1;
}

// The counterpart of save() for a shared element. The sheet is not resized, so it is drawn at the
// size it takes for itself, and the file name carries the theme but no window size, as in
// element-NAME-light.png.
bool saveElement(const GalleryEntry& entry, const Theme& theme, const char* variant, const QDir& out) {
    // Made with the theme passed in, so the caller decides about light or night and about the
    // scale. The sheet belongs to this function and goes away at its end.
    auto sheet = entry.make(theme);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    QApplication::processEvents();
    const QString file = out.filePath(QStringLiteral("element-%1-%2.png").arg(entry.name, QLatin1String(variant)));
    const bool ok = sheet->grab().save(file);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

} // namespace

namespace tolm::screens {

// A few chats for the homes' lists, and the signed-in user the main menu shows.
class SampleChats final : public NotBuiltSession,
                          public NotBuiltChatList,
                          public NotBuiltProfile,
                          public NotBuiltChatService {
public:
    // Fills the feeds at once, so the chats and the user are there before any home asks for them.
    // The object answers for the session, the chat list and the profile itself; the pointers it
    // gives out lead back to it and are valid only while it lives.
    SampleChats() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answers.profile = this;
        answerWith(answers);
        // own and feed have initializers in the class, so they already exist when this body runs,
        // although they are declared further down.
        own->emit(UserProfile{QStringLiteral("@anna:vantor.chat"), QStringLiteral("Anna Petrova"), std::nullopt, {}});
        struct Row {
            const char* title;
            const char* text;
            int unread;
        };
        // The order here is the order in the list. Unread counts of 0, 1, 2 and 5 give rows with
        // and without a badge to draw.
        const Row rows[] = {{"Anna Petrova", "See you at seven!", 2},
                            {"Design team", "Boris: the new icons are in the folder", 5},
                            {"Tolm news", "Version 2.1 is out", 0},
                            {"Mother", "Call me when you land", 1},
                            {"Kirill", "ok", 0}};
        ChatRows list;
        // Serves as the row's number and as its age in minutes, and is counted up only where the
        // time is set.
        int minute = 0;
        for (const Row& row : rows) {
            auto chat = std::make_shared<ChatSummary>();
            // Uses the counter before it moves on, so the ids run from !0:sample to !4:sample.
            // They have to differ, because the feed takes the id as the key of a row.
            chat->id = QStringLiteral("!%1:sample").arg(minute);
            chat->title = QString::fromUtf8(row.title);
            chat->unreadCount = row.unread;
            chat->isDirect = true;
            // Each row is a minute older than the one before: 12:59, 12:58 and so on to 12:55. The
            // list is thus newest first, also for code that sorts it by last activity. The minute
            // would go below 0 with more than 60 rows.
            chat->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(12, 59 - minute++));
            LastMessage last;
            last.text = QString::fromUtf8(row.text);
            chat->lastMessage = last;
            list.push_back(chat);
        }
        // Sent once, when the list is complete, so nobody sees it half filled.
        feed->emit(list);
    }
    // Hands out the same feed to each caller, so both homes and the menu read one list.
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    FeedPtr<UserProfile> watchOwnProfile() override { return own; }
    // The function tells the feed which field identifies a row, here the chat's id.
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    FeedPtr<UserProfile> own = std::make_shared<Feed<UserProfile>>();
};

} // namespace tolm::screens

int main(int argc, char** argv) {
    // Qt needs the application object before any widget or pixmap is made, so it comes first. It
    // is declared in main and thus outlives the containers and widgets declared after it.
    QApplication app(argc, argv);
    // Qt's own controls in the app's style, as the program shows them.
    applyAppLook(Theme::light(true));
    // The mode is told by the number of arguments and the first one together. With --check nothing
    // is drawn: main returns right after the folder is known.
    const bool checkOnly = argc == 3 && QByteArray(argv[1]) == "--check";
    // --scale PERCENT: every screen that reads the theme, under that interface
    // scale (the "-150" samples, already scaled, are left out).
    const bool scaledRun = argc == 4 && QByteArray(argv[1]) == "--scale";
    // 150 becomes 1.5. Text that is no number is read as 0, which the range test below turns away.
    // Without --scale the factor is 1.
    const double runScale = scaledRun ? QByteArray(argv[2]).toDouble() / 100 : 1;
    // Accepts a folder alone, --check with a folder, or --scale with 50 to 300 and a folder. The
    // range is written as a negated "within", so a value that is not a number fails it too, since
    // both comparisons are false for it. This comes before the folder is made, so a wrong call
    // leaves nothing behind and ends with 2.
    if ((argc != 2 && !checkOnly && !scaledRun) || (scaledRun && !(runScale >= 0.5 && runScale <= 3))) {
        std::fprintf(stderr, "usage: %s [--check | --scale PERCENT] OUT_DIR\n", argv[0]);
        return 2;
    }
    // Applies the run's scale to a theme, with 1 in a plain run. File names do not carry the
    // scale: a scaled run into the folder of a plain one writes over its pictures.
    const auto atRunScale = [runScale](const Theme& theme) { return scaledTheme(theme, runScale); };
    // The machine's locale must not pick the language of the pictures.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The folder is the last argument in each of the three forms.
    QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    // Before mkpath, so checking does not create a folder that is not there; its pictures are then
    // reported as missing.
    if (checkOnly) return check(out);
    // Makes the folder itself with the parents it lacks, and is content when it exists already.
    // Without a folder no picture could be saved, so the program ends here.
    if (!out.mkpath(QStringLiteral("."))) return 1;

    // The screens read their providers only when used, so an empty container serves.
    ProviderContainer container;
    // The homes list a few sample chats.
    ProviderContainer homes({chatServiceProvider.overrideWithValue(
        std::shared_ptr<ChatService>(std::make_shared<screens::SampleChats>()))});
    // Screens drawn without a theme scope around them. A maker gets the width, which the text
    // samples need to build themselves, and returns a widget that the loop below owns. Where such
    // a sample has a light and a night form, that is part of its name.
    const std::pair<QString, std::function<std::unique_ptr<QWidget>(int width)>> screens[] = {
        {QStringLiteral("startup-failed"), [](int) {
             // The screen is built from callbacks that do nothing: a start that would give an
             // empty widget, a second action that ends at once and a report that is dropped. Only
             // the error is real, so the picture has a text to show.
             return std::make_unique<StartupFailed>(
                 []() -> QCoro::Task<std::unique_ptr<QWidget>> { co_return std::make_unique<QWidget>(); },
                 []() -> QCoro::Task<void> { co_return; }, [](std::exception_ptr, const QString&) {},
                 std::make_exception_ptr(std::runtime_error("The database could not be opened")));
         }},
        {QStringLiteral("formatted-text-light"), [](int width) { return screens::formattedTextSample(false, width); }},
        {QStringLiteral("formatted-text-night"), [](int width) { return screens::formattedTextSample(true, width); }},
        {QStringLiteral("wallpaper-preview-light"), [](int) { return screens::wallpaperPreviewSample(false); }},
        {QStringLiteral("wallpaper-preview-night"), [](int) { return screens::wallpaperPreviewSample(true); }},
    };
    // Turns false with the first picture that fails and stays so. It becomes the exit code at the
    // end.
    bool ok = true;
    for (const auto& [name, make] : screens)
        for (const Width& size : kWidths) {
            if (scaledRun) break;  // these read no theme
            // Made anew for each size, so the second picture does not start from a widget that was
            // laid out for the first.
            auto screen = make(size.width);
            // The call stands left of &&, so it runs even after a failure. With ok in front, one
            // failed picture would keep all later ones from being written.
            ok = save(*screen, out, name, size) && ok;
        }
    // The containers from here on are made once, before the table, and the makers in the table
    // refer to them by reference. They have to stay declared above it, so that they still live
    // while the screens are made, drawn and destroyed.
    ProviderContainer conversations(screens::conversationOverrides());
    ProviderContainer suggesting(screens::suggestionOverrides());
    // The chat's scope with Telegram's emoji groups at hand.
    ProviderContainer grouping([] {
        // Starts from the overrides of the plain conversation and adds one. A container takes its
        // overrides when it is built, so the list has to be finished first, which is why it is
        // made in a function called on the spot.
        std::vector<Override> overrides = screens::conversationOverrides();
        overrides.push_back(panels::emojiGroupsProvider.overrideWith(
            [](Ref&) -> QCoro::Task<std::vector<EmojiGroup>> { co_return screens::sampleEmojiGroups(); }));
        return overrides;
    }());
    // Scheduled messages, a chat whose network login has ended, a search and a channel with a
    // sponsored row each need other data behind the same providers, so each has a container of its
    // own.
    ProviderContainer scheduled(screens::scheduledOverrides());
    ProviderContainer endedConversations(screens::conversationOverrides(ChatNetwork::telegram));
    ProviderContainer searchedChat(screens::chatSearchOverrides());
    ProviderContainer adChannel(screens::sponsoredOverrides());
    // The network account pages and the Telegram login.
    screens::AccountSample noAccount({});
    // The samples differ in the logins they hold: none, one, two, or one that has ended. The same
    // TelegramScreen draws its intro, its account or its list from them, with no flag passed to
    // it.
    screens::AccountSample oneAccount(screens::oneTelegramLogin());
    screens::AccountSample twoAccounts(screens::twoTelegramLogins());
    screens::AccountSample endedAccount(screens::oneTelegramLogin(BridgeLoginState::ended));
    using Step = TelegramStepKind;
    // Screens under a theme scope that paints the theme's background.
    // The desktop home with its main menu open over it.
    const auto mainMenuOverHome = [&](QWidget* parent, bool) {
        // A plain frame holds both the home and the menu, because the menu lies over the home and
        // cannot be part of its layout.
        auto* frame = new QWidget(parent);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        // The home goes into the layout and fills the frame. The menu is made after it and gets no
        // place in the layout. finishSlide() is called at once, because the picture is taken after
        // a few events and not after the time an animation would need.
        auto* home = new DesktopHome(desktopHomeUsesOf(homes, homes.read(chatServiceProvider)), frame);
        column->addWidget(home);
        (new MainMenu(mainMenuUsesOf(homes, homes.read(chatServiceProvider)), frame, home))->finishSlide();
        return frame;
    };
    // Screens that read the theme. A maker gets the scope to use as parent and whether the look is
    // the desktop's, and returns a new widget which the scope then owns and deletes. It is called
    // four times, for light and night at both sizes, so it must build from scratch on each call.
    // The name is the start of the file name, and the ending "-150" has a meaning of its own: a
    // run with --scale leaves such a sample out.
    const std::pair<QString, std::function<QWidget*(QWidget* parent, bool desktopLook)>> themed[] = {
        {QStringLiteral("settings"),
         [&](QWidget* parent, bool) { return new SettingsScreen(settingsScreenUses(*twoAccounts.container), parent); }},
        {QStringLiteral("telegram-intro"),
         [&](QWidget* parent, bool) { return new TelegramScreen(telegramScreenUsesOf(*noAccount.container), parent); }},
        {QStringLiteral("telegram-account"),
         [&](QWidget* parent, bool) { return new TelegramScreen(telegramScreenUsesOf(*oneAccount.container), parent); }},
        {QStringLiteral("telegram-accounts"),
         [&](QWidget* parent, bool) { return new TelegramScreen(telegramScreenUsesOf(*twoAccounts.container), parent); }},
        {QStringLiteral("telegram-ended"),
         [&](QWidget* parent, bool) { return new TelegramScreen(telegramScreenUsesOf(*endedAccount.container), parent); }},
        {QStringLiteral("telegram-login-phone"),
         [&](QWidget* parent, bool) { return screens::telegramLoginSample(noAccount, Step::phone, false, parent); }},
        {QStringLiteral("telegram-stickers"),
         [&](QWidget* parent, bool) { return screens::telegramStickersSample(screens::StickerSample::loaded, parent); }},
        {QStringLiteral("sticker-page"), [&](QWidget* parent, bool desktop) { return screens::stickerPageSample(parent, desktop); }},
        {QStringLiteral("gif-page"), [&](QWidget* parent, bool desktop) { return screens::gifPageSample(parent, desktop); }},
        {QStringLiteral("sticker-pack-sheet"),
         [&](QWidget* parent, bool desktop) { return screens::packSheetSample(parent, desktop); }},
        {QStringLiteral("telegram-stickers-done"),
         [&](QWidget* parent, bool) { return screens::telegramStickersSample(screens::StickerSample::afterRun, parent); }},
        {QStringLiteral("telegram-stickers-error"),
         [&](QWidget* parent, bool) { return screens::telegramStickersSample(screens::StickerSample::failed, parent); }},
        {QStringLiteral("telegram-stickers-none"),
         [&](QWidget* parent, bool) { return screens::telegramStickersSample(screens::StickerSample::none, parent); }},
        {QStringLiteral("telegram-login-code"),
         [&](QWidget* parent, bool) { return screens::telegramLoginSample(noAccount, Step::code, false, parent); }},
        {QStringLiteral("telegram-login-code-wrong"),
         [&](QWidget* parent, bool) { return screens::telegramLoginSample(noAccount, Step::code, true, parent); }},
        {QStringLiteral("telegram-login-password"),
         [&](QWidget* parent, bool) { return screens::telegramLoginSample(noAccount, Step::password, false, parent); }},
        {QStringLiteral("telegram-login-password-wrong"),
         [&](QWidget* parent, bool) { return screens::telegramLoginSample(noAccount, Step::password, true, parent); }},
        {QStringLiteral("login"),
         [&](QWidget* parent, bool) { return new LoginScreen(LoginScreen::Uses{{}, container.read(googleSignInProvider)}, parent); }},
        {QStringLiteral("passcode-lock"),
         [&](QWidget* parent, bool desktopLook) { return new PasscodeLockView(PasscodeLockView::usesOf(container), desktopLook, parent); }},
        {QStringLiteral("connection"), [&](QWidget* parent, bool) { return new ConnectionScreen(connectionScreenUses(container), parent); }},
        {QStringLiteral("conversation"),
         [&](QWidget* parent, bool) { return screens::conversationSample(conversations, parent, false); }},
        {QStringLiteral("image-viewer"), [](QWidget* parent, bool desktopLook) {
             // The viewer is told its size when it is built. The two sizes are those of kWidths,
             // so it fits the window that save() sets.
             return screens::imageViewerSample(parent, desktopLook ? QSize(1200, 800) : QSize(390, 844));
         }},
        {QStringLiteral("video-viewer"), [](QWidget* parent, bool desktopLook) {
             return screens::videoViewerSample(parent, desktopLook ? QSize(1200, 800) : QSize(390, 844));
         }},
        {QStringLiteral("story-viewer-photo"), [](QWidget* parent, bool desktopLook) {
             // Sized as the image viewer above; this entry and the next differ only in the kind of
             // story.
             return screens::storyViewerSample(parent, desktopLook ? QSize(1200, 800) : QSize(390, 844),
                                               StoryMedia::photo);
         }},
        {QStringLiteral("story-viewer-video"), [](QWidget* parent, bool desktopLook) {
             return screens::storyViewerSample(parent, desktopLook ? QSize(1200, 800) : QSize(390, 844),
                                               StoryMedia::video);
         }},
        {QStringLiteral("conversation-selection"),
         [&](QWidget* parent, bool) { return screens::conversationSample(conversations, parent, true); }},
        {QStringLiteral("jump-to-date"), [&](QWidget* parent, bool) { return screens::jumpToDateSample(parent); }},
        {QStringLiteral("schedule-picker"), [&](QWidget* parent, bool desktopLook) { return screens::schedulePickerSample(parent, desktopLook); }},
        {QStringLiteral("chat-header"), [](QWidget* parent, bool) { return screens::chatHeaderSample(parent); }},
        {QStringLiteral("chat-search"),
         [&](QWidget* parent, bool) { return screens::chatSearchSample(searchedChat, parent, false); }},
        {QStringLiteral("chat-search-list"),
         [&](QWidget* parent, bool) { return screens::chatSearchSample(searchedChat, parent, true); }},
        {QStringLiteral("conversation-ended"),
         [&](QWidget* parent, bool) { return screens::conversationEndedSample(endedConversations, parent); }},
        {QStringLiteral("desktop-home"),
         [&](QWidget* parent, bool) {
             // Drawn at both sizes like any entry, so there is also a desktop home at phone width.
             // homes is the container with the sample chats; the empty one has no chats to list.
             return new DesktopHome(desktopHomeUsesOf(homes, homes.read(chatServiceProvider)), parent);
         }},
        // The interface scale at 150 %: the rail, the columns, the composer.
        {QStringLiteral("desktop-home-150"),
         [&](QWidget* parent, bool) {
             // A second scope inside the one the loop made. It starts from the parent's theme, so
             // light or night and the look are kept and just the scale changes. Widgets below it
             // find the scaled theme, while the outer scope stays at its normal scale.
             auto* scope = new ThemeScope(scaledTheme(Theme::of(parent), 1.5), parent);
             auto* column = new QVBoxLayout(scope);
             column->setContentsMargins(0, 0, 0, 0);
             column->addWidget(new DesktopHome(desktopHomeUsesOf(homes, homes.read(chatServiceProvider)), scope));
             return scope;
         }},
        {QStringLiteral("conversation-150"),
         [&](QWidget* parent, bool) {
             auto* scope = new ThemeScope(scaledTheme(Theme::of(parent), 1.5), parent);
             auto* column = new QVBoxLayout(scope);
             column->setContentsMargins(0, 0, 0, 0);
             // The screen gets the inner scope as its parent. With the outer one it would be built
             // under the unscaled theme.
             column->addWidget(screens::conversationSample(conversations, scope, false));
             return scope;
         }},
        {QStringLiteral("phone-home"),
         [&](QWidget* parent, bool) {
             // The phone's home over the same sample chats as the desktop's, so the two can be
             // compared row by row.
             return new HomeScreen(homeUsesOf(homes, homes.read(chatServiceProvider)), parent);
         }},
        // Secondary screens at 150 %: a settings page of the desktop, one of the
        // settings subpages and a dialog.
        {QStringLiteral("desktop-settings-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::desktopSettingsSample); }},
        {QStringLiteral("settings-power-150"),
         [](QWidget* parent, bool desktop) {
             // scaledSample calls the function with a scope of its own making, which has to be the
             // parent of what is built. The look is captured by value, since the inner function
             // gets only that scope.
             return screens::scaledSample(parent, 1.5, [desktop](QWidget* scope) {
                 return new PowerSavingScreen(PowerSavingScreen::usesOf(screens::settingsSampleContainer(desktop, false)), scope);
             });
         }},
        {QStringLiteral("delete-messages-dialog-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::deleteMessagesSample); }},
        // The rest of the screens under the scale: the boxes, chat info, a new group.
        {QStringLiteral("send-files-box-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::sendFilesBoxSample); }},
        {QStringLiteral("forward-box-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::forwardBoxSample); }},
        {QStringLiteral("chat-info-direct-150"),
         [](QWidget* parent, bool) {
             // Wrapped in a function because chatInfoSample needs a second argument. Samples that
             // take a parent alone are passed by address, as with the boxes above.
             return screens::scaledSample(parent, 1.5, [](QWidget* scope) { return screens::chatInfoSample(scope, false); });
         }},
        {QStringLiteral("chat-info-group-150"),
         [](QWidget* parent, bool) {
             return screens::scaledSample(parent, 1.5, [](QWidget* scope) { return screens::chatInfoSample(scope, true); });
         }},
        {QStringLiteral("new-group-members-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::newGroupMembersSample); }},
        {QStringLiteral("new-group-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::newGroupSample); }},
        // The window itself at 150 % (kWindowAt150): the menu floats on it.
        {QStringLiteral("main-menu-150"), mainMenuOverHome},
        {QStringLiteral("main-menu"), mainMenuOverHome},
        // The desktop home with the new group's member picker in a box over it.
        {QStringLiteral("new-group-box"),
         [&](QWidget* parent, bool) {
             auto* frame = new QWidget(parent);
             auto* column = new QVBoxLayout(frame);
             column->setContentsMargins(0, 0, 0, 0);
             // Same arrangement as the main menu: the home fills the frame, and the box is added
             // over it outside the layout.
             auto* home = new DesktopHome(desktopHomeUsesOf(homes, homes.read(chatServiceProvider)), frame);
             column->addWidget(home);
             auto* box = new DesktopBox(frame, home);
             // The picker's parent is the box's page stack, which has to exist before the picker
             // can be made. It is therefore built inside the call that pushes it.
             box->pages()->push(screens::newGroupMembersSample(box->pages()), QStringLiteral("box"));
             return frame;
         }},
        {QStringLiteral("chat-list"), [](QWidget* parent, bool desktopLook) {
             // The look is passed on as an option of the list, so the phone's picture is not just
             // a narrow desktop list.
             return new chatlist::ChatListScreen(chatlist::chatListUsesOf(screens::chatListContainer()), {desktopLook, {}}, parent);
         }},
        // The list's header, folder tabs and rows at 150 %.
        {QStringLiteral("chat-list-150"), [](QWidget* parent, bool desktopLook) {
             return screens::scaledSample(parent, 1.5, [desktopLook](QWidget* scope) {
                 // The list is built inside the scaled scope; its uses and options are those of
                 // the plain "chat-list", so the two pictures differ by the scale alone.
                 return new chatlist::ChatListScreen(chatlist::chatListUsesOf(screens::chatListContainer()), {desktopLook, {}}, scope);
             });
         }},
        {QStringLiteral("attach-sheet"), [](QWidget* parent, bool) { return screens::attachSheetSample(parent); }},
        {QStringLiteral("forward-box"), [](QWidget* parent, bool) { return screens::forwardBoxSample(parent); }},
        {QStringLiteral("message-menu"), [&](QWidget* parent, bool desktopLook) {
             // The four menu entries share one builder and one conversation. The last argument
             // picks what is open: the menu, the reaction grid, the people who reacted or the
             // readers.
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::menu);
         }},
        {QStringLiteral("message-menu-reactions"), [&](QWidget* parent, bool desktopLook) {
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::reactions);
         }},
        {QStringLiteral("message-menu-reacted"), [&](QWidget* parent, bool desktopLook) {
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::people);
         }},
        {QStringLiteral("message-menu-seen"), [&](QWidget* parent, bool desktopLook) {
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::readers);
         }},
        // The menu and its reaction grid over a window at 150 % (kWindowAt150).
        {QStringLiteral("message-menu-150"), [&](QWidget* parent, bool desktopLook) {
             // The call is the same as for "message-menu". What differs is the name, which
             // kWindowAt150 lists, so the loop below gives the whole window the scaled theme. A
             // scope around the sample would not reach a menu that floats on the window.
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::menu);
         }},
        {QStringLiteral("message-menu-reactions-150"), [&](QWidget* parent, bool desktopLook) {
             return screens::messageMenuSample(conversations, parent, desktopLook, MenuShowing::reactions);
         }},
        {QStringLiteral("delete-messages-dialog"), [](QWidget* parent, bool) { return screens::deleteMessagesSample(parent); }},
        {QStringLiteral("clear-history-dialog"), [](QWidget* parent, bool) { return screens::clearHistorySample(parent); }},
        {QStringLiteral("clear-history-note"), [](QWidget* parent, bool) { return screens::clearHistoryNoteSample(parent); }},
        {QStringLiteral("delete-chat-bridged"), [](QWidget* parent, bool) {
             // One builder serves the three ways to remove a chat. The network and the flag choose
             // the dialog: a direct chat of a bridged network here, one of the app's own network
             // next, and a group to leave after that, where the flag is false.
             return screens::deleteChatSample(parent, ChatNetwork::whatsapp, true, QStringLiteral("Ann Lee"));
         }},
        {QStringLiteral("delete-chat-own"), [](QWidget* parent, bool) {
             return screens::deleteChatSample(parent, ChatNetwork::vantor, true, QStringLiteral("Bob Stone"));
         }},
        {QStringLiteral("leave-group"), [](QWidget* parent, bool) {
             return screens::deleteChatSample(parent, ChatNetwork::telegram, false, QStringLiteral("Weekend trip"));
         }},
        {QStringLiteral("not-sent-dialog"), [](QWidget* parent, bool) { return screens::notSentSample(parent); }},
        {QStringLiteral("send-files-box"), [](QWidget* parent, bool) { return screens::sendFilesBoxSample(parent); }},
        {QStringLiteral("conversation-text-selection"),
         [&](QWidget* parent, bool) { return screens::textSelectionSample(conversations, parent); }},
        {QStringLiteral("chat-preview"), [](QWidget* parent, bool) { return screens::chatPreviewSample(parent); }},
        {QStringLiteral("telegram-export-sheet"), [](QWidget* parent, bool) { return screens::exportSheetSample(parent); }},
        {QStringLiteral("sponsored-row"),
         [&](QWidget* parent, bool) { return screens::sponsoredRowSample(adChannel, parent); }},
        {QStringLiteral("scheduled-messages"),
         [&](QWidget* parent, bool) { return new ScheduledScreen(*scheduled.read(chatServiceProvider), scheduled.read(clockProvider),
                                                             QStringLiteral("!sample:vantor.chat"), false, parent); }},
        {QStringLiteral("chat-list-bot-search"),
         [](QWidget* parent, bool desktopLook) { return screens::botSearchSample(parent, desktopLook); }},
        {QStringLiteral("chat-list-networks"), [](QWidget* parent, bool desktopLook) {
             // The flag of chatListContainer is all that sets this entry apart from "chat-list".
             return new chatlist::ChatListScreen(chatlist::chatListUsesOf(screens::chatListContainer(true)), {desktopLook, {}}, parent);
         }},
        {QStringLiteral("chat-list-telegram"), [](QWidget* parent, bool desktopLook) {
             auto* list = new chatlist::ChatListScreen(chatlist::chatListUsesOf(screens::chatListContainer()), {desktopLook, {}}, parent);
             // Picks the tab first and then the sub-tab within it. Both are named by id, and
             // "tg-2" has to be one the sample container knows.
             list->selectTab(QStringLiteral("telegram"));
             list->selectTelegramSubTab(QStringLiteral("tg-2"));
             return list;
         }},
        {QStringLiteral("new-message"), [](QWidget* parent, bool) {
             return new chatlist::NewMessageScreen(chatlist::newMessageUsesOf(screens::chatListContainer()), parent);
         }},
        {QStringLiteral("folders"),
         [](QWidget* parent, bool) {
             return new chatlist::FoldersScreen(chatlist::foldersUsesOf(screens::chatListContainer()), parent);
         }},
        {QStringLiteral("archive-settings"),
         [](QWidget* parent, bool) {
             // The braces make the screen's uses, here just the folder changes read from the
             // sample container.
             return new chatlist::ArchiveSettingsScreen({screens::chatListContainer().read(folderChangesProvider)},
                                                        parent);
         }},
        {QStringLiteral("archive-help"), [](QWidget* parent, bool) {
             auto* sheet = new chatlist::ArchiveHelpSheet(screens::chatListContainer().read(folderChangesProvider), parent);
             sheet->setWindowFlags(Qt::Widget);  // drawn in the picture, not as a window of its own
             return sheet;
         }},
        {QStringLiteral("whatsapp-intro"), [](QWidget* parent, bool) {
             // No login state means no account, which leads to the intro. The next two entries
             // pass connected and ended to the same screen.
             return new accounts::WhatsAppScreen(accounts::whatsappScreenUsesOf(screens::accountContainer(ChatNetwork::whatsapp, std::nullopt)), parent);
         }},
        {QStringLiteral("whatsapp-account"), [](QWidget* parent, bool) {
             return new accounts::WhatsAppScreen(accounts::whatsappScreenUsesOf(screens::accountContainer(ChatNetwork::whatsapp, BridgeLoginState::connected)), parent);
         }},
        {QStringLiteral("whatsapp-ended"), [](QWidget* parent, bool) {
             return new accounts::WhatsAppScreen(accounts::whatsappScreenUsesOf(screens::accountContainer(ChatNetwork::whatsapp, BridgeLoginState::ended)),
                                                 parent);
         }},
        {QStringLiteral("whatsapp-login-phone"), [](QWidget* parent, bool) {
             return new accounts::WhatsAppLoginScreen(accounts::whatsappLoginUses(screens::loginContainer()),
                                                      screens::samplePhoneStep(), QString(), std::nullopt, parent);
         }},
        {QStringLiteral("whatsapp-login-code"), [](QWidget* parent, bool) {
             return new accounts::WhatsAppLoginScreen(accounts::whatsappLoginUses(screens::loginContainer()),
                                                      screens::sampleCodeStep(), QString(), std::nullopt, parent);
         }},
        {QStringLiteral("whatsapp-login-expired"), [](QWidget* parent, bool) {
             // The step is the one of "whatsapp-login-code". The expiry comes from the container,
             // which is made with true here.
             return new accounts::WhatsAppLoginScreen(accounts::whatsappLoginUses(screens::loginContainer(true)),
                                                      screens::sampleCodeStep(), QString(), std::nullopt, parent);
         }},
        {QStringLiteral("instagram-intro"), [](QWidget* parent, bool) {
             return new accounts::InstagramScreen(accounts::instagramScreenUsesOf(screens::accountContainer(ChatNetwork::instagram, std::nullopt)), parent);
         }},
        {QStringLiteral("instagram-account"), [](QWidget* parent, bool) {
             // The account waits for a confirmation, where the WhatsApp account above is
             // connected.
             return new accounts::InstagramScreen(accounts::instagramScreenUsesOf(screens::accountContainer(ChatNetwork::instagram, BridgeLoginState::confirm)), parent);
         }},
        {QStringLiteral("instagram-web-login"),
         [](QWidget* parent, bool) { return instagramWebLoginSample(parent, false); }},
        {QStringLiteral("instagram-web-login-failed"),
         [](QWidget* parent, bool) { return instagramWebLoginSample(parent, true); }},
        {QStringLiteral("passcode-settings"),
         [&](QWidget* parent, bool desktopLook) { return new PasscodeScreen(passcodeUses(container), desktopLook, parent); }},
        {QStringLiteral("folder-edit"), [](QWidget* parent, bool) {
             // Edits the first of the default folders. The set is kept in a variable while the
             // folder is taken from it, and front() needs at least one folder in it.
             const ChatFolders set = ChatFolders::defaults();
             return new chatlist::FolderEditScreen(chatlist::folderEditUsesOf(screens::chatListContainer()), set.folders.front(), {},
                                                   parent);
         }},
        {QStringLiteral("folder-chats"), [](QWidget* parent, bool) {
             // The chats page wants two of the uses the folder editor has. They are taken from the
             // editor's set, so both pictures read the same sample data.
             const chatlist::FolderEditScreen::Uses uses = chatlist::folderEditUsesOf(screens::chatListContainer());
             return new chatlist::FolderChatsScreen({uses.chatList, uses.folders}, true, {QStringLiteral("groups")}, {},
                                                    parent);
         }},
        {QStringLiteral("pinned-bar"), [](QWidget* parent, bool) { return screens::pinnedBarSample(parent); }},
        {QStringLiteral("player-bar"), [](QWidget* parent, bool) { return screens::playerBarSample(parent); }},
        {QStringLiteral("player-sheet"), [](QWidget* parent, bool) { return screens::playerSheetSample(parent); }},
        {QStringLiteral("bot-command-panel"), [](QWidget* parent, bool) { return screens::commandPanelSample(parent); }},
        {QStringLiteral("bot-start-bar"), [](QWidget* parent, bool) { return screens::botStartBarSample(parent); }},
        {QStringLiteral("stories-row"), [](QWidget* parent, bool) { return screens::storiesRowSamples(parent); }},
        {QStringLiteral("bot-profile"), [](QWidget* parent, bool) { return screens::botProfileSample(parent); }},
        {QStringLiteral("bot-help-card"), [](QWidget* parent, bool) { return screens::botHelpCardSample(parent); }},
        {QStringLiteral("bot-start-screen"), [](QWidget* parent, bool) { return screens::botStartScreenSample(parent); }},
        {QStringLiteral("bot-menu-button"), [](QWidget* parent, bool) { return screens::botMenuButtonSample(parent); }},
        {QStringLiteral("story-reply-bar"), [](QWidget* parent, bool) { return screens::storyReplyBarSample(parent); }},
        {QStringLiteral("story-reactions-bar"),
         [](QWidget* parent, bool) { return screens::storyReactionsBarSample(parent); }},
        {QStringLiteral("story-menu"), [](QWidget* parent, bool) { return screens::storyMenuSample(parent); }},
        {QStringLiteral("stories-archive"),
         [](QWidget* parent, bool desktopLook) { return screens::storiesArchiveSample(parent, desktopLook); }},
        {QStringLiteral("my-stories"),
         [](QWidget* parent, bool desktopLook) { return screens::ownStoriesSample(parent, false, desktopLook); }},
        {QStringLiteral("shared-media-stories"),
         [](QWidget* parent, bool desktopLook) { return screens::sharedStoriesSample(parent, desktopLook); }},
        {QStringLiteral("story-views-sheet"), [](QWidget* parent, bool) { return screens::storyViewsSheetSample(parent); }},
        {QStringLiteral("pinned-list"), [](QWidget* parent, bool) { return screens::pinnedListSample(parent); }},
        {QStringLiteral("post-comments"), [](QWidget* parent, bool) { return screens::postCommentsSample(parent); }},
        {QStringLiteral("post-comments-pending-photo"),
         [](QWidget* parent, bool) { return screens::postCommentsPendingPhotoSample(parent); }},
        {QStringLiteral("new-poll"), [](QWidget* parent, bool) { return screens::newPollSample(parent); }},
        {QStringLiteral("poll-voters"), [](QWidget* parent, bool) { return screens::pollVotersSample(parent); }},
        {QStringLiteral("rates-panel"), [](QWidget* parent, bool) { return screens::ratesPanelSample(parent); }},
        {QStringLiteral("rate-detail"), [](QWidget* parent, bool) { return screens::rateDetailSample(parent); }},
        {QStringLiteral("coin-sheet"), [](QWidget* parent, bool) { return screens::coinSheetSample(parent); }},
        {QStringLiteral("agent-tab"), [](QWidget* parent, bool) { return screens::agentTabSample(parent); }},
        {QStringLiteral("agent-chat"), [](QWidget* parent, bool) { return screens::agentChatSample(parent, false); }},
        {QStringLiteral("agent-queue"), [](QWidget* parent, bool) { return screens::agentChatSample(parent, true); }},
        {QStringLiteral("avatar-crop"), [](QWidget* parent, bool) { return screens::avatarCropSample(parent); }},
        {QStringLiteral("photo-editor"),
         [](QWidget* parent, bool) { return screens::photoEditorSample(parent, EditorTab::crop); }},
        {QStringLiteral("photo-editor-draw"),
         [](QWidget* parent, bool) { return screens::photoEditorSample(parent, EditorTab::draw); }},
        {QStringLiteral("forum-topics"), [](QWidget* parent, bool) { return screens::forumSample(parent); }},
        {QStringLiteral("mute-menu"),
         [](QWidget* parent, bool desktopLook) { return screens::muteMenuSample(parent, desktopLook); }},
        {QStringLiteral("chat-notify"), [](QWidget* parent, bool) { return screens::chatNotifySample(parent); }},
        {QStringLiteral("chat-sound"), [](QWidget* parent, bool) { return screens::chatSoundSample(parent); }},
        {QStringLiteral("translation-sheet-chat"), [&](QWidget* parent, bool desktopLook) {
             return screens::translationSheetSample(conversations, parent, desktopLook);
         }},
        {QStringLiteral("chat-more-menu"), [&](QWidget* parent, bool desktopLook) {
             // The last argument tells the two entries apart: false for the chat's menu itself,
             // true for its mute menu.
             return screens::chatMoreMenuSample(conversations, parent, desktopLook, false);
         }},
        {QStringLiteral("chat-mute-menu"), [&](QWidget* parent, bool desktopLook) {
             return screens::chatMoreMenuSample(conversations, parent, desktopLook, true);
         }},
        {QStringLiteral("message-menu-phone"), [&](QWidget* parent, bool desktopLook) {
             return screens::phoneMessageMenuSample(conversations, parent, desktopLook);
         }},
        {QStringLiteral("quote-picker"), [](QWidget* parent, bool) { return screens::quotePickerSample(parent); }},
        {QStringLiteral("bot-reply-keyboard"), [](QWidget* parent, bool) { return screens::botReplyKeyboardSample(parent); }},
        {QStringLiteral("inline-results-list"),
         [](QWidget* parent, bool desktop) { return screens::inlineResultsListSample(parent, desktop); }},
        {QStringLiteral("inline-results-gallery"),
         [](QWidget* parent, bool desktop) { return screens::inlineResultsGallerySample(parent, desktop); }},
        {QStringLiteral("desktop-settings"), [](QWidget* parent, bool) { return screens::desktopSettingsSample(parent); }},
        {QStringLiteral("update-card"),
         [](QWidget* parent, bool) { return screens::updateCardSample(parent, screens::CardState::idle); }},
        {QStringLiteral("update-card-downloading"),
         [](QWidget* parent, bool) { return screens::updateCardSample(parent, screens::CardState::downloading); }},
        {QStringLiteral("update-card-failed"),
         [](QWidget* parent, bool) { return screens::updateCardSample(parent, screens::CardState::failed); }},
        {QStringLiteral("update-card-ready"),
         [](QWidget* parent, bool) { return screens::updateCardSample(parent, screens::CardState::ready); }},
        {QStringLiteral("update-card-installed"),
         [](QWidget* parent, bool) { return screens::updateCardSample(parent, screens::CardState::installed); }},
        {QStringLiteral("drop-zones"), [](QWidget* parent, bool) { return screens::dropZonesSample(parent); }},
        {QStringLiteral("emoji-panel"), [](QWidget* parent, bool) { return screens::emojiPanelSample(parent); }},
        {QStringLiteral("emoji-panel-search"),
         [](QWidget* parent, bool) { return screens::emojiPanelSample(parent, QStringLiteral("heart")); }},
        {QStringLiteral("update-card-in-bubble"), [](QWidget* parent, bool) { return screens::updateInBubbleSample(parent); }},
        {QStringLiteral("link-tooltip"),
         [](QWidget* parent, bool desktopLook) { return screens::linkTooltipSample(parent, desktopLook); }},
        {QStringLiteral("tabbed-panel"),
         [&](QWidget* parent, bool) { return screens::tabbedPanelSample(conversations, parent); }},
        {QStringLiteral("third-column"), [&](QWidget* parent, bool desktopLook) {
             return screens::thirdColumnSample(conversations, parent, desktopLook);
         }},
        {QStringLiteral("desktop-emoji-list"),
         [&](QWidget* parent, bool) { return screens::desktopEmojiListSample(conversations, parent); }},
        {QStringLiteral("desktop-emoji-list-groups"),
         [&](QWidget* parent, bool) { return screens::desktopEmojiListSample(grouping, parent); }},
        {QStringLiteral("desktop-emoji-list-packs"), [&](QWidget* parent, bool) {
             // The pack is named by an id with the prefix "pack:". It has to be one the suggesting
             // container offers, just as the next entry's pack has to be in the overrides passed
             // with it.
             return screens::desktopEmojiListPacksSample(suggesting, parent, QStringLiteral("pack:thumbs"));
         }},
        {QStringLiteral("emoji-panel-packs"), [](QWidget* parent, bool) {
             return screens::emojiPanelPacksSample(screens::emojiPanelPacksOverrides(), parent, QStringLiteral("pack:hearts"));
         }},
        {QStringLiteral("emoji-suggestions"),
         [&](QWidget* parent, bool desktopLook) {
             return screens::emojiSuggestionsSample(suggesting, parent, desktopLook);
         }},
        {QStringLiteral("new-group-members"), [](QWidget* parent, bool) { return screens::newGroupMembersSample(parent); }},
        {QStringLiteral("new-group"), [](QWidget* parent, bool) { return screens::newGroupSample(parent); }},
        {QStringLiteral("tg-new-group"), [](QWidget* parent, bool) { return screens::telegramNewGroupSample(parent); }},
        {QStringLiteral("tg-new-group-chat"),
         [](QWidget* parent, bool) { return screens::telegramNewGroupChatSample(parent); }},
        {QStringLiteral("tg-new-channel"), [](QWidget* parent, bool) { return screens::telegramNewChannelSample(parent); }},
        {QStringLiteral("tg-add-members"), [](QWidget* parent, bool) { return screens::telegramAddMembersSample(parent); }},
        {QStringLiteral("add-member"), [](QWidget* parent, bool) { return screens::addMemberSample(parent); }},
        {QStringLiteral("people-search"), [](QWidget* parent, bool) { return screens::peopleSearchSample(parent); }},
        {QStringLiteral("group-rights"), [](QWidget* parent, bool) { return screens::groupRightsSample(parent); }},
        {QStringLiteral("group-invite-link"),
         [](QWidget* parent, bool) { return screens::groupInviteLinkSample(parent); }},
        {QStringLiteral("group-join-sheet"), [](QWidget* parent, bool) { return screens::groupJoinSheetSample(parent); }},
        {QStringLiteral("chat-info-direct"), [](QWidget* parent, bool) { return screens::chatInfoSample(parent, false); }},
        {QStringLiteral("chat-info-group"), [](QWidget* parent, bool) { return screens::chatInfoSample(parent, true); }},
        {QStringLiteral("chat-info-links"), [](QWidget* parent, bool) { return screens::sharedLinksSample(parent); }},
        {QStringLiteral("edit-contact"), [](QWidget* parent, bool) { return screens::editContactSample(parent); }},
        {QStringLiteral("tg-person"), [](QWidget* parent, bool) { return screens::telegramPersonSample(parent, false); }},
        {QStringLiteral("tg-person-own"), [](QWidget* parent, bool) { return screens::telegramPersonSample(parent, true); }},
        {QStringLiteral("tg-admin-rights"), [](QWidget* parent, bool) { return screens::adminRightsSample(parent); }},
        {QStringLiteral("tg-admin-edit"), [](QWidget* parent, bool) { return screens::adminEditSample(parent); }},
        {QStringLiteral("tg-restrict"), [](QWidget* parent, bool) { return screens::restrictSample(parent); }},
        {QStringLiteral("call-incoming"), [](QWidget* parent, bool) { return screens::callScreenSample(QStringLiteral("incoming"), parent); }},
        {QStringLiteral("call-connecting"), [](QWidget* parent, bool) { return screens::callScreenSample(QStringLiteral("connecting"), parent); }},
        {QStringLiteral("call-video"), [](QWidget* parent, bool) { return screens::callScreenSample(QStringLiteral("video"), parent); }},
        {QStringLiteral("call-ended"), [](QWidget* parent, bool) { return screens::callScreenSample(QStringLiteral("ended"), parent); }},
        {QStringLiteral("call-bar"), [](QWidget* parent, bool) { return screens::callBarSample(parent); }},
        {QStringLiteral("contacts"), [](QWidget* parent, bool) { return screens::contactsSample(parent); }},
        {QStringLiteral("contact-picker"), [](QWidget* parent, bool) { return screens::contactPickerSample(parent); }},
        {QStringLiteral("location-view"), [](QWidget* parent, bool) { return screens::locationViewSample(parent); }},
        {QStringLiteral("location-picker"), [](QWidget* parent, bool) { return screens::locationPickerSample(parent); }},
        {QStringLiteral("location-picker-current"),
         [](QWidget* parent, bool) { return screens::locationPickerSample(parent, GeoPoint{48.8584, 2.2945}); }},
        {QStringLiteral("contact-share-sheet"),
         [](QWidget* parent, bool) { return screens::contactShareSheetSample(parent); }},
        {QStringLiteral("contact-number-sheet"),
         [](QWidget* parent, bool) { return screens::contactNumberSheetSample(parent); }},
        {QStringLiteral("telegram-only-sheet"),
         [](QWidget* parent, bool) { return screens::telegramOnlySheetSample(parent); }},
        {QStringLiteral("bot-login-dialog"), [](QWidget* parent, bool) { return screens::botLoginDialogSample(parent); }},
        {QStringLiteral("story-privacy-sheet"),
         [](QWidget* parent, bool) { return screens::storyPrivacySheetSample(parent, false); }},
        {QStringLiteral("story-privacy-list"),
         [](QWidget* parent, bool) { return screens::storyPrivacySheetSample(parent, true); }},
        {QStringLiteral("story-composer"), [](QWidget* parent, bool) { return screens::storyComposerSample(parent); }},
        {QStringLiteral("tg-members"), [](QWidget* parent, bool) { return screens::telegramMembersSample(parent); }},
        {QStringLiteral("own-group-members"),
         [](QWidget* parent, bool) { return screens::ownGroupMembersSample(parent); }},
        {QStringLiteral("tg-members-section"),
         [](QWidget* parent, bool) { return screens::telegramMembersSectionSample(parent); }},
        {QStringLiteral("tg-edit"), [](QWidget* parent, bool) { return screens::tgEditSample(parent, false); }},
        {QStringLiteral("tg-edit-channel"), [](QWidget* parent, bool) { return screens::tgEditSample(parent, true); }},
        {QStringLiteral("tg-chat-type-public"),
         [](QWidget* parent, bool) { return screens::tgChatTypeSample(parent, true); }},
        {QStringLiteral("tg-chat-type-private"),
         [](QWidget* parent, bool) { return screens::tgChatTypeSample(parent, false); }},
        {QStringLiteral("tg-permissions"), [](QWidget* parent, bool) { return screens::tgPermissionsSample(parent); }},
        {QStringLiteral("tg-invite-link"), [](QWidget* parent, bool) { return screens::tgInviteLinkSample(parent); }},
        {QStringLiteral("tg-join-sheet"), [](QWidget* parent, bool) { return screens::telegramJoinSheetSample(parent); }},
        {QStringLiteral("tg-admins"), [](QWidget* parent, bool) { return screens::tgAdminsSample(parent); }},
        // At 150 %: the badged avatar of an account page, the management rows.
        {QStringLiteral("telegram-account-150"),
         [&](QWidget* parent, bool) {
             // Reads the same account as "telegram-account", so the two pictures can be laid side
             // by side to judge the scale.
             return screens::scaledSample(parent, 1.5,
                                          [&](QWidget* scope) { return new TelegramScreen(telegramScreenUsesOf(*oneAccount.container), scope); });
         }},
        {QStringLiteral("tg-admins-150"),
         [](QWidget* parent, bool) { return screens::scaledSample(parent, 1.5, &screens::tgAdminsSample); }},
        {QStringLiteral("tg-blacklist"), [](QWidget* parent, bool) { return screens::tgBlacklistSample(parent); }},
        // The emoji panel of the third column and the phone attach sheet at 150 %.
        {QStringLiteral("third-column-150"), [&](QWidget* parent, bool desktopLook) {
             return screens::scaledSample(parent, 1.5, [&](QWidget* scope) {
                 // The panel's parent is the inner scope. desktopLook still comes from the real
                 // window width and not from the scaled one.
                 return screens::thirdColumnSample(conversations, scope, desktopLook);
             });
         }},
        {QStringLiteral("desktop-emoji-list-150"), [&](QWidget* parent, bool) {
             return screens::scaledSample(parent, 1.5,
                                          [&](QWidget* scope) { return screens::desktopEmojiListSample(conversations, scope); });
         }},
        {QStringLiteral("attach-sheet-150"), [](QWidget* parent, bool) {
             return screens::scaledSample(parent, 1.5, [](QWidget* scope) { return screens::attachSheetSample(scope); });
         }},
        // The panel's sticker page at 150 %: its top, and scrolled to the trending packs.
        {QStringLiteral("sticker-page-150"), [](QWidget* parent, bool desktop) {
             return screens::scaledSample(parent, 1.5, [desktop](QWidget* scope) {
                 // The factor is given twice, to scaledSample for the theme and to the sample
                 // itself. The two must stay the same.
                 return screens::stickerPageScaledSample(scope, desktop, 1.5);
             });
         }},
        {QStringLiteral("sticker-page-trending-150"), [](QWidget* parent, bool desktop) {
             return screens::scaledSample(parent, 1.5, [desktop](QWidget* scope) {
                 // The extra argument names the section to scroll to. Without it, as in the entry
                 // above, the page stays at its top.
                 return screens::stickerPageScaledSample(scope, desktop, 1.5, trendingSectionId());
             });
         }},
    };
    // A list that can grow, started as a copy of the table. The copied functions still refer to
    // the containers above by reference.
    std::vector<std::pair<QString, std::function<QWidget*(QWidget* parent, bool desktopLook)>>> allThemed(std::begin(themed),
                                                                                                       std::end(themed));
    // Settings and story rings bring their own names and makers. They run through the same loop as
    // the table, and expectedFiles reads the same two lists, so a sample added there is drawn and
    // checked without a change here.
    for (auto& sample : screens::settingsSamples()) allThemed.emplace_back(sample.first, sample.second);
    for (auto& sample : screens::storyRingSamples()) allThemed.emplace_back(sample.first, sample.second);
    // Four pictures for each name, in the order light desktop, light phone, night desktop, night
    // phone. Each one gets a new scope and a new screen.
    for (const auto& [name, make] : allThemed)
        for (const bool night : {false, true})
            for (const Width& size : kWidths) {
                // Leaves only the loop over the sizes. The loop over light and night goes on and
                // ends here again, so nothing of the sample is made.
                if (scaledRun && name.endsWith(QLatin1String("-150"))) break;
                // Taken from the picture's width: 1200 gives the desktop look, 390 the phone look.
                const bool desktopLook = size.width >= 600;
                const Theme& base = night ? Theme::dark(desktopLook) : Theme::light(desktopLook);
                // An exact comparison with the few names whose window itself is scaled. Each of
                // them ends in "-150" and was left out above in a scaled run, so the 1.5 here
                // never meets another run scale.
                const bool windowScaled = std::any_of(std::begin(kWindowAt150), std::end(kWindowAt150),
                                                      [&name](const char* n) { return name == QLatin1String(n); });
                // The scope lives on the stack and is the window of the picture. The layout and
                // the screen are its children, so they are deleted with it at the end of each
                // pass, before the next scope is made.
                ThemeScope scope(windowScaled ? scaledTheme(base, 1.5) : atRunScale(base));
                // As the app: its theme, at the scale, is the one outside every scope.
                if (scaledRun) ThemeScope::setAppTheme(scope.theme());
                // The background fill uses the palette's Window colour, so that colour is set to
                // the theme's background. The palette is changed as a copy and set again, because
                // palette() gives no way to write to the widget's own.
                QPalette palette = scope.palette();
                palette.setColor(QPalette::Window, scope.theme().colors.background);
                scope.setPalette(palette);
                scope.setAutoFillBackground(true);
                auto* column = new QVBoxLayout(&scope);
                // Without margins the screen covers the window from edge to edge, as it does in
                // the app.
                column->setContentsMargins(0, 0, 0, 0);
                // The screen is made with the scope as its parent, so it can read the theme while
                // it is being built. Only then does it join the layout.
                column->addWidget(make(&scope, desktopLook));
                // Passes on the name with the theme in it, such as "login-night"; save() adds the
                // size and the ending. It stands before ok, so it runs whatever happened earlier.
                ok = save(scope, out, QStringLiteral("%1-%2").arg(name, QLatin1String(night ? "night" : "light")), size) &&
                     ok;
            }
    // The account pages, each over the same sample account.
    for (const char* page : screens::kAccountPageSamples)
        for (const bool night : {false, true})
            for (const Width& size : kWidths) {
                // The same rule for the look as in the loop above. The two have to agree, or the
                // account pages would change their look at another width than the other screens.
                const bool desktopLook = size.width >= 600;
                // There is no test for a "-150" name and no scaled window here: these pages take
                // the run's scale and nothing else.
                ThemeScope scope(atRunScale(night ? Theme::dark(desktopLook) : Theme::light(desktopLook)));
                if (scaledRun) ThemeScope::setAppTheme(scope.theme());
                scope.setAutoFillBackground(true);
                auto* column = new QVBoxLayout(&scope);
                column->setContentsMargins(0, 0, 0, 0);
                // One builder makes all the account pages and chooses by name. The names come from
                // kAccountPageSamples, which expectedFiles reads as well.
                column->addWidget(screens::accountPageSample(QString::fromLatin1(page), &scope, desktopLook));
                ok = save(scope, out, QStringLiteral("%1-%2").arg(QLatin1String(page), QLatin1String(night ? "night" : "light")),
                          size) &&
                     ok;
            }
    // Message rows: each sheet in light and night, at both widths, each width in its own look.
    for (const char* sheet : kBubbleSheets) {
        // Only a view of the table's string, which lives for the whole run, so nothing is copied.
        const QLatin1String name(sheet);
        // A "-150" sheet holds its plain sheet's rows.
        const QString rows = name.endsWith(QLatin1String("-150")) ? QString(name).chopped(4) : QString(name);
        // Picks the function that puts the rows into the list: "kinds-150" was cut to "kinds" and
        // gets fillKinds. The last branch takes whatever is left, which is "saved-empty" today, so
        // a new sheet needs a branch of its own or it shows the saved messages. All these
        // functions must have the same signature, as fillPolls does, for the choice to have one
        // type.
        auto fill = rows == QLatin1String("bubbles") ? &screens::fillBubbles
                    : rows == QLatin1String("albums") ? &screens::fillAlbums
                    : rows == QLatin1String("media")  ? &screens::fillMedia
                    : rows == QLatin1String("kinds")  ? &screens::fillKinds
                    : rows == QLatin1String("transfers") ? &screens::fillTransfers
                    : rows == QLatin1String("voice")  ? &screens::fillVoice
                    : rows == QLatin1String("videos") ? &screens::fillVideos
                    : rows == QLatin1String("channel") ? &screens::fillChannel
                    : rows == QLatin1String("rounds") ? &screens::fillRounds
                    : rows == QLatin1String("transcripts") ? &screens::fillTranscripts
                    : rows == QLatin1String("bot-keys") ? &screens::fillBotKeys
                    : rows == QLatin1String("stories") ? &screens::fillStories
                    : rows == QLatin1String("polls") ? &screens::fillPolls
                                                      : &screens::fillSaved;
        for (const bool night : {false, true})
            for (const Width& size : kWidths) {
                const bool desktopLook = size.width >= 600;
                const Theme& base = night ? Theme::dark(desktopLook) : Theme::light(desktopLook);
                // A "-150" sheet: the same rows at the interface scale of 150 %.
                const Theme theme = name.endsWith(QLatin1String("-150")) ? scaledTheme(base, 1.5) : atRunScale(base);
                // The function fills a new list for each picture. What a fill function keeps for
                // longer, such as the states in fillPolls, has to be reset by that function
                // itself.
                auto widget = screens::bubbleSheet(theme, size.width, size.height, fill);
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                widget->show();
                // Lets the rows' queued work run before the picture is taken. save() is not used
                // here because it would resize the sheet to the window's height, and a sheet is as
                // tall as its rows.
                QApplication::processEvents();
                // Put together as save() and expectedFiles do it, for example
                // polls-night-phone.png.
                const QString file = out.filePath(QStringLiteral("%1-%2-%3.png")
                                                      .arg(name, QLatin1String(night ? "night" : "light"),
                                                           QLatin1String(size.name)));
                const bool saved = widget->grab().save(file);
                std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
                // The picture was already written above, so the order of the two has no effect
                // here, unlike in the loops that call save() within the expression.
                ok = saved && ok;
            }
    }
    // A round video grown while it plays with sound: a phone look alone.
    for (const bool night : {false, true}) {
        // Light and night only, with the size written out and no loop over kWidths. The false asks
        // for the phone look, which fits the 390 px.
        auto widget = screens::bubbleSheet(atRunScale(night ? Theme::dark(false) : Theme::light(false)), 390, 844,
                                           &screens::fillGrownRound);
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        QApplication::processEvents();
        // The size is part of the text here, since there is just one: round-grown-light-phone.png
        // and round-grown-night-phone.png.
        const QString file =
            out.filePath(QStringLiteral("round-grown-%1-phone.png").arg(QLatin1String(night ? "night" : "light")));
        const bool saved = widget->grab().save(file);
        std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
        ok = saved && ok;
    }
    // Shared elements in the desktop look, light and night.
    for (const GalleryEntry& entry : elementGallery()) {
        // Samples with a scale of their own are skipped in a scaled run, or they would be scaled
        // twice.
        if (scaledRun && entry.name.endsWith(QLatin1String("-150"))) continue;
        // The true asks for the desktop look in both themes; the elements have no phone picture.
        // Each call makes its own sheet, so the night picture does not reuse the light one.
        ok = saveElement(entry, atRunScale(Theme::light(true)), "light", out) && ok;
        ok = saveElement(entry, atRunScale(Theme::dark(true)), "night", out) && ok;
    }
    // 0 only if each picture of the run was written. The pictures that did not fail are in the
    // folder either way.
    return ok ? 0 : 1;
}
