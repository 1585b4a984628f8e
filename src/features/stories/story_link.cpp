/*
 * Takes a tapped story link to its end: the app's own handler gets it first, then the user may be
 * asked, then the link opener launches it. The story is held from the first accepted step until
 * the coroutine ends, whichever way it ends. After each wait the widget is checked again, since it
 * may have been deleted meanwhile.
 */
#include "features/stories/story_link.h"

#include "content/link_launch.h"
#include "content/link_words.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"

#include "base/registry/registry.h"

#include <QPointer>

namespace tolm {

namespace {

// Holds the story while the link is on its way, while the page is there.
struct StoryLinkHold {
    QPointer<QWidget> over;
    std::function<void(const QString&, bool)> hold;
    StoryLinkHold(QWidget* w, std::function<void(const QString&, bool)> h) : over(w), hold(std::move(h)) {
        if (hold) hold(QStringLiteral("link"), true);
    }
    ~StoryLinkHold() {
        if (over && hold) hold(QStringLiteral("link"), false);
    }
    // A copy would release the same hold a second time when destroyed.
    StoryLinkHold(const StoryLinkHold&) = delete;
    StoryLinkHold& operator=(const StoryLinkHold&) = delete;
};

} // namespace

bool isMatrixPermalink(const QUrl& link) { return link.host().compare(QLatin1String("matrix.to"), Qt::CaseInsensitive) == 0; }

StoryLinkUses storyLinkUsesOf(ProviderContainer& container) {
    StoryLinkUses uses;
    uses.opener = container.read(linkOpenerProvider);
    return uses;
}

QCoro::Task<void> openStoryLink(QWidget* over, StoryLinkUses uses, QUrl link, QString words, bool asked,
                                std::optional<QString> account, std::function<void(const QString&, bool)> hold) {
    // Returns before the hold is taken, so a refused link does not make the story stop and start.
    if (!over || !link.isValid() || isMatrixPermalink(link)) co_return;
    QPointer<QWidget> guard = over;
    // A local of the coroutine: each later co_return destroys it and lets go of the hold.
    StoryLinkHold held(over, std::move(hold));
    const AppLocalizations l10n = AppLocalizations::of(over);
    if (uses.openInApp) {
        auto inApp = uses.openInApp(over, link, account);
        const bool taken = co_await std::move(inApp);
        if (taken || !guard) co_return;
    }
    // An area passes asked as true and skips the first test, yet a scheme marked ask still brings
    // up the question.
    const bool ask = (!asked && !linkShownAsItself(words, link)) || linkLaunchOf(link) == LinkLaunch::ask;
    if (ask) {
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("open-link");
        options.detail = link.toString();
        auto asking = confirm(guard, l10n.text("linkOpenAction"), l10n.text("linkOpenQuestion"), options);
        const bool yes = co_await std::move(asking);
        if (!yes || !guard) co_return;
    }
    if (!uses.opener) co_return;
    // Asked already where it had to be; the opener's own rule then lets it go.
    const LinkLaunchResult result = launchLink(*uses.opener, link, [](const QUrl&) { return true; });
    if (result == LinkLaunchResult::failed && guard) showSnack(guard, l10n.text("linkOpenFailed"));
}

} // namespace tolm
