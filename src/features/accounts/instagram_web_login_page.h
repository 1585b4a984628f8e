#pragma once
// The logic of the Instagram web login page, apart from the web view it
// drives: the cookie store wiped before and after, the progress line and the
// failure panel, which navigations go ahead, and the sign-in detection that
// hands the asked cookies and the browser's user agent over once. The login
// program (runner/instagram_login) gives it the real view; tests a fake one.
// Compiled into the app's tests and into the program.

#include "base/wait_pattern.h"
#include "data/bridge_logins.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

namespace tolm::instagramweb {

// What the page needs of its web view.
class WebSurface {
public:
    virtual ~WebSurface() = default;
    // The cookies the view's store holds for Instagram's web home, by name.
    virtual std::map<QString, QString> homeCookies() = 0;
    // Wipes the store; done runs once it is empty.
    virtual void deleteAllCookies(std::function<void()> done) = 0;
    // Evaluates navigator.userAgent in the page; none when that is not a
    // text (or there is no page yet).
    virtual void userAgent(std::function<void(std::optional<QString>)> done) = 0;
    virtual void load(const QUrl& url) = 0;
};

// Instagram's web home, where the page starts.
QUrl instagramHome();

// Whether the address the bridge waits for is reached: the bridge's regular
// expression matches somewhere in url, within the caps and limits of
// base/wait_pattern.h.
bool waitPatternReached(const QString& pattern, const QString& url);

struct PageState {
    bool ready = false;  // the store was wiped: the web view may show
    double progress = 0;
    bool done = false;   // a session is being or has been handed over
    bool failed = false;
    bool shown = true;

    // The 2-px line under the bar; indeterminate while progress is 0.
    bool progressShown() const { return progress < 1 && !failed; }
    bool progressIndeterminate() const { return progress == 0; }
};

class WebLoginPage {
public:
    struct Reports {
        std::function<void()> changed;                       // the state changed
        std::function<void(const InstagramSession&)> handOver;  // once
    };

    WebLoginPage(WebSurface& surface, std::optional<QString> waitPattern, QStringList fields, Reports reports);

    const PageState& state() const { return state_; }

    // Wipes the store, then ready (and the view loads the home page).
    void prepare();
    void progress(int percent);
    void loadStopped(const QUrl& url) { check(url); }
    void historyUpdated(const QUrl& url) { check(url); }
    void resourceError(bool mainFrame, bool cancelled);
    void httpError(bool mainFrame, int status);
    // Whether a navigation may go ahead.
    bool allowNavigation(bool mainFrame, const QUrl& url) const;
    void retry();
    // The page goes: the store is wiped unless a session was handed over;
    // done runs after that (or at once).
    void close(std::function<void()> done);

private:
    void check(const QUrl& url);
    void fail();
    void notify();

    WebSurface& surface_;
    std::optional<WaitPattern> wait_;  // compiled once; unusable: never matches
    QStringList fields_;
    Reports reports_;
    PageState state_;
};

} // namespace tolm::instagramweb
