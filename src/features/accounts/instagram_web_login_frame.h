#pragma once
// The frame of the Instagram web login page around its web view: the top
// bar with the close button ("instagram-web-close") and the title, the 2-px
// progress line, and the failure panel ("instagram-web-failed" with its
// Retry button "instagram-web-retry") that covers the view. Its look and
// texts come in the login program's request (from the app's theme and
// language). Compiled into the app and into the login program.

#include "features/accounts/instagram_web_login_page.h"
#include "features/accounts/instagram_web_login_protocol.h"

#include <QWidget>

#include <functional>

class QProgressBar;

namespace tolm::instagramweb {

class WebLoginFrame final : public QWidget {
public:
    struct Actions {
        std::function<void()> close;
        std::function<void()> retry;
    };
    // body: the page's web view (or a stand-in), shown once the page is ready.
    WebLoginFrame(const Request& request, QWidget* body, Actions actions, QWidget* parent = nullptr);

    void showState(const PageState& state);

private:
    Actions actions_;
    QWidget* body_ = nullptr;
    QWidget* area_ = nullptr;
    QWidget* failedPanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace tolm::instagramweb
