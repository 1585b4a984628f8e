#pragma once
// Opening a link from a story (a caption's link, a link or post area). A
// Matrix permalink opens nothing; a Telegram chat, channel or bot link opens
// in the app; anything else leaves through the app's link opener
// (launchLink), after the user sees the address unless the link's text is
// its own address or the link came from an area the user tapped twice. A
// scheme that may start something unexpected is always shown first. The
// story is held ("link") for the whole way.
//
//   caption->onLink = [this](const QUrl& url, const QString& words) {
//       tasks_.spawn(openStoryLink(this, linkUses_, url, words, false, account_, hold));
//   };
//   // an area: openStoryLink(this, linkUses_, QUrl(area.url), {}, true, account_, hold)
//
// Element keys: "open-link" (the confirm action).

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tolm {

class LinkOpener;
class ProviderContainer;

struct StoryLinkUses {
    std::shared_ptr<LinkOpener> opener;
    // A Telegram link the app opens itself: true when it took it (none: never).
    std::function<QCoro::Task<bool>(QWidget* over, QUrl link, std::optional<QString> account)> openInApp;
};

// The app's opener; the page adds openInApp from the Telegram link handling.
StoryLinkUses storyLinkUsesOf(ProviderContainer& container);

bool isMatrixPermalink(const QUrl& link);

QCoro::Task<void> openStoryLink(QWidget* over, StoryLinkUses uses, QUrl link, QString words, bool asked,
                                std::optional<QString> account, std::function<void(const QString&, bool)> hold);

} // namespace tolm
