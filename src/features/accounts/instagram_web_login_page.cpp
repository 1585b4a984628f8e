#include "features/accounts/instagram_web_login_page.h"

#include "data/bridges/instagram_tunnel_hosts.h"

#include <algorithm>

namespace tolm::instagramweb {

namespace {

// The three cookies that are there once the user is signed in.
const char* const kSignedIn[] = {"sessionid", "csrftoken", "ds_user_id"};

} // namespace

QUrl instagramHome() {
    QUrl home;
    home.setScheme(QStringLiteral("https"));
    home.setHost(QString::fromLatin1(kInstagramWebHost));
    home.setPath(QStringLiteral("/"));
    return home;
}

bool waitPatternReached(const QString& pattern, const QString& url) {
    return WaitPattern(pattern).matches(url);
}

WebLoginPage::WebLoginPage(WebSurface& surface, std::optional<QString> waitPattern, QStringList fields,
                           Reports reports)
    : surface_(surface), fields_(std::move(fields)), reports_(std::move(reports)) {
    if (waitPattern) wait_.emplace(*waitPattern);
}

void WebLoginPage::notify() {
    if (reports_.changed) reports_.changed();
}

void WebLoginPage::prepare() {
    surface_.deleteAllCookies([this] {
        if (!state_.shown || state_.ready) return;
        state_.ready = true;
        notify();
        surface_.load(instagramHome());
    });
}

void WebLoginPage::progress(int percent) {
    if (!state_.shown) return;
    state_.progress = std::clamp(percent, 0, 100) / 100.0;
    notify();
}

void WebLoginPage::resourceError(bool mainFrame, bool cancelled) {
    if (mainFrame && !cancelled) fail();
}

void WebLoginPage::httpError(bool mainFrame, int status) {
    if (mainFrame && status > 399) fail();
}

void WebLoginPage::fail() {
    if (!state_.shown || state_.failed) return;
    state_.failed = true;
    notify();
}

void WebLoginPage::retry() {
    if (!state_.shown) return;
    state_.failed = false;
    state_.progress = 0;
    notify();
    if (state_.ready) surface_.load(instagramHome());
}

bool WebLoginPage::allowNavigation(bool mainFrame, const QUrl& url) const {
    if (!mainFrame) return true;
    return url.isValid() && url.scheme() == QLatin1String("https") && viaInstagramTunnel(url.host());
}

void WebLoginPage::check(const QUrl& url) {
    if (state_.done || !state_.shown || url.isEmpty() || !url.isValid()) return;
    if (url.scheme() != QLatin1String("https") || url.host() != QLatin1String(kInstagramWebHost)) return;
    const QString path = url.path();
    if (path.startsWith(QLatin1String("/accounts/login")) || path.startsWith(QLatin1String("/challenge"))) return;
    const std::map<QString, QString> jar = surface_.homeCookies();
    for (const char* name : kSignedIn) {
        const auto it = jar.find(QString::fromLatin1(name));
        if (it == jar.end() || it->second.isEmpty()) return;
    }
    if (state_.done) return;
    if (wait_ && !wait_->matches(url.toString(QUrl::FullyEncoded)) &&
        !path.startsWith(QLatin1String("/accounts/onetap")))
        return;
    state_.done = true;
    notify();
    InstagramSession session;
    for (const QString& field : fields_) {
        const auto it = jar.find(field);
        if (it != jar.end() && !it->second.isEmpty()) session.cookies[field] = it->second;
    }
    surface_.userAgent([this, session](std::optional<QString> agent) mutable {
        session.userAgent = agent.value_or(QString());
        surface_.deleteAllCookies([this, session] {
            if (state_.shown && reports_.handOver) reports_.handOver(session);
        });
    });
}

void WebLoginPage::close(std::function<void()> done) {
    const bool wipe = state_.shown && !state_.done;
    state_.shown = false;
    if (!wipe) {
        if (done) done();
        return;
    }
    surface_.deleteAllCookies([done = std::move(done)] {
        if (done) done();
    });
}

} // namespace tolm::instagramweb
