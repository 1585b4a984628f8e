/*
 * Carries a story from the first tap to an open composer as a chain of coroutines: startStory asks
 * for permission, a source and a file, then hands over to composeStory, which checks the file and
 * opens the composer. Services and dialogs reach both through StoryStartUses, which storyStartUses
 * fills from the providers. Those functions hold a bare pointer to the container, so it has to
 * outlive every running flow.
 */
#include "features/stories/story_start.h"

#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/stories/story_uploads.h"
#include "features/stories/story_composer.h"
#include "features/stories/story_frame.h"
#include "features/stories/story_privacy_sheet.h"
#include "features/stories/story_start_entry.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/scaled_layout.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tolm {

// Does nothing until startStoryOverride replaces it.
const Provider<StoryStarter> startStoryProvider(QStringLiteral("startStoryProvider"), [](Ref&) {
    return StoryStarter([](QWidget*, std::optional<QString>) {});
});

// The image flag wins over both other signs. A MIME type that isn't video doesn't settle the
// matter, so "a.mkv" sent as application/octet-stream still counts as a video, whereas
// "clip.mp4.txt" fails because the pattern is tied to the end of the name.
bool pickedIsVideo(const PickedMedia& picked) {
    if (picked.image) return false;
    if (picked.mimeType && picked.mimeType->startsWith(QLatin1String("video/"))) return true;
    static const QRegularExpression videoName(QStringLiteral("\\.(mp4|mov|m4v|3gp|webm|mkv)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return videoName.match(picked.name).hasMatch();
}

StorySourceSheet::StorySourceSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("story-source-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 20, 0, 12));
    column->setSpacing(0);
    auto add = [&](const char* key, const char* name, bool camera) {
        auto* row = new SheetRowButton(l10n.text(key), {}, this);
        row->setObjectName(QString::fromLatin1(name));
        connect(row, &QPushButton::clicked, this, [this, camera] { choose(camera); });
        column->addWidget(row);
    };
    add("storyFromCamera", "story-from-camera", true);
    add("storyFromGallery", "story-from-gallery", false);
    setScaledMinimumWidth(this, 300);
}

void StorySourceSheet::choose(bool camera) {
    // Stored before accept, so that the waiting flow finds the answer when the sheet closes; a
    // dismissed sheet leaves it empty.
    chosen_ = camera;
    accept();
}

void StorySourceSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

namespace {

QCoro::Task<std::optional<bool>> askSourceSheet(QWidget* from) {
    auto asking = openAndWait(new StorySourceSheet(from), [](StorySourceSheet& s) { return s.chosen(); });
    std::optional<bool> chosen = co_await std::move(asking);
    co_return chosen;
}

} // namespace

QCoro::Task<void> startStory(QWidget* from, std::optional<QString> account, StoryStartUses uses) {
    // Becomes null when the widget is destroyed during a wait, which is why it is tested again
    // after the waits instead of using from.
    QPointer<QWidget> screen = from;
    if (uses.canSend) {
        std::optional<ChatException> failed;
        StoryCanSend can;
        try {
            auto asking = uses.canSend(account);
            can = co_await std::move(asking);
        } catch (const ChatException& e) {
            failed = e;
        }
        // A missing route isn't a refusal, so the flow falls through with can left at its
        // defaults; the limit test below therefore also requires that nothing failed.
        if (failed && failed->error() != ChatError::telegramNoRoute) {
            if (screen) showChatError(screen, *failed);
            co_return;
        }
        if (!failed && can.limit) {
            if (screen) showChatError(screen, ChatError::storiesLimit);
            co_return;
        }
    }
    if (!screen) co_return;
    bool camera = false;
    if (uses.camera) {
        auto asking = uses.askSource ? uses.askSource(screen) : askSourceSheet(screen);
        // Three outcomes: true takes a photo, false picks a file, and none ends the flow without a
        // message.
        const std::optional<bool> chosen = co_await std::move(asking);
        if (!chosen || !screen) co_return;
        camera = *chosen;
    }
    if (!uses.picker) co_return;
    std::optional<PickedMedia> picked;
    try {
        auto picking = camera ? uses.picker->takePhoto() : uses.picker->pickFile();
        picked = co_await std::move(picking);
    } catch (const std::exception&) {
        if (screen) showChatError(screen, ChatError::unknown);
        co_return;
    }
    // An empty result is a quiet stop, unlike an exception from the picker, which is shown as an
    // unknown error.
    if (!picked || !screen) co_return;
    auto composing = composeStory(screen, std::move(*picked), std::move(account), std::move(uses));
    co_await std::move(composing);
}

QCoro::Task<void> composeStory(QWidget* from, PickedMedia picked, std::optional<QString> account,
                               StoryStartUses uses) {
    QPointer<QWidget> screen = from;
    const bool isVideo = pickedIsVideo(picked);
    std::optional<VideoInfo> video;
    if (isVideo && uses.probe) {
        auto probing = uses.probe->video(picked.path);
        video = co_await std::move(probing);
        // The limit itself is allowed: 59,500,000 µs passes and 59,500,001 µs is refused. Without
        // a probe, or when it returns nothing, the length isn't checked and the video goes on.
        if (video && video->duration > kStoryVideoMost) {
            if (screen) showSnack(screen, AppLocalizations::of(screen).text("storyVideoTooLong"));
            co_return;
        }
    }
    // A file the picker flagged as an image passes whatever its name or MIME type; only unflagged
    // ones have to be recognised by isImageFile.
    if (!isVideo && !isImageFile(picked.name, picked.mimeType) && !picked.image) {
        if (screen) showSnack(screen, AppLocalizations::of(screen).text("storyFileNotOpened"));
        co_return;
    }
    if (!screen || !uses.openComposer) co_return;
    auto opening = uses.openComposer(screen, std::move(picked), isVideo, std::move(video), std::move(account));
    co_await std::move(opening);
}

namespace {

QCoro::Task<void> openComposerOver(ProviderContainer* container, QWidget* from, PickedMedia picked, bool isVideo,
                                   std::optional<VideoInfo> video, std::optional<QString> account) {
    StoryComposerScreen::Uses uses;
    // The account is captured by value because these functions run later, while the composer is
    // open.
    uses.askAudience = [account](QWidget* at, StoryChoices start) {
        StoryPrivacySheet::Options options;
        options.pinned = start.pinned;
        options.noForwards = start.noForwards;
        return showStoryPrivacySheet(at, account, std::move(start.privacy), options);
    };
    uses.remembered = [container] { return container->read(storyChoicesProvider); };
    uses.remember = [container](StoryChoices choices) {
        container->notifier(storyChoicesProvider)->remember(std::move(choices));
    };
    uses.post = [container, account](StoryDraft draft) {
        container->notifier(storyUploadsProvider(account))->post(std::move(draft));
    };
    uses.framesFolder = storyFramesFolder();
    pruneStoryFrames(uses.framesFolder, QDateTime::currentDateTimeUtc());
    auto* composer = new StoryComposerScreen(std::move(uses), picked.path, picked.name, isVideo, std::move(video), from);
    // The constant result carries no meaning: only the closing is awaited, and a finished draft
    // leaves through uses.post.
    auto waiting = openAndWait(composer, [](StoryComposerScreen&) { return true; });
    co_await std::move(waiting);
}

} // namespace

StoryStartUses storyStartUses(ProviderContainer& container) {
    StoryStartUses uses;
    ProviderContainer* c = &container;
    uses.canSend = [c](std::optional<QString> account) -> QCoro::Task<StoryCanSend> {
        // Read at the time of the question, not when the uses are built, so a sign-in or sign-out
        // in between counts. The throw below happens in the call itself, before any task exists,
        // which is why startStory makes the call inside its try block.
        const std::shared_ptr<ChatService> service = c->read(chatServiceOrNoneProvider);
        if (!service) throw ChatException(ChatError::unknown, QStringLiteral("story: not signed in"));
        // The inner coroutine captures nothing on purpose: captures live in the lambda object, a
        // temporary that is gone once this returns, while parameters are kept in the coroutine's
        // frame. The shared pointer passed this way also keeps the service alive during the wait.
        return [](std::shared_ptr<ChatService> s, std::optional<QString> a) -> QCoro::Task<StoryCanSend> {
            auto asking = s->telegramStories().telegramCanSendStory(std::move(a));
            StoryCanSend can = co_await std::move(asking);
            co_return can;
        }(service, std::move(account));
    };
    uses.picker = container.read(mediaPickerProvider);
    // The desktop's picker has no camera to take photos with.
    uses.camera = !std::dynamic_pointer_cast<DeviceMediaPicker>(uses.picker);
    uses.probe = container.read(mediaProbeProvider);
    uses.openComposer = [c](QWidget* from, PickedMedia picked, bool isVideo, std::optional<VideoInfo> video,
                            std::optional<QString> account) {
        return openComposerOver(c, from, std::move(picked), isVideo, std::move(video), std::move(account));
    };
    return uses;
}

void StoryStarting::start(QWidget* from, std::optional<QString> account) {
    // The whole flow, its uploads list and the reload after it use one name;
    // without a bridge status, the account as given.
    std::optional<QString> posting = storyPostingAccount(telegramStatusOf(container_), account);
    tasks_.spawn(startStory(from, std::move(posting), storyStartUses(container_)));
}

Override startStoryOverride() {
    return startStoryProvider.overrideWith([](Ref& ref) {
        // The callback's captured pointer is what keeps StoryStarting, and with it the scope of
        // the running flows, alive after this function returns.
        auto starting = std::make_shared<StoryStarting>(ref.container());
        return StoryStarter([starting](QWidget* from, std::optional<QString> account) {
            starting->start(from, std::move(account));
        });
    });
}

} // namespace tolm
