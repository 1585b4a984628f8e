#pragma once
// The in-app browser of the sign-in: a dialog over the sign-in page. The page
// ends by navigating to an app link (com.vantor.chat://auth?...), which a
// browser cannot open; the dialog catches it from the navigation, hands it
// on and closes. Cookies and storage live only as long as the dialog.
// Element key: "sign-in-browser".

#include <QDialog>
#include <QUrl>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace tolm {

class SignInBrowser : public QDialog {
    Q_OBJECT
public:
    SignInBrowser(const QUrl& start, std::function<void(const QString&)> onAppLink, QWidget* parent = nullptr);
    ~SignInBrowser() override;

private:
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

// Makes the app's scheme known to the browser engine; called once before
// the application object exists, as the engine requires.
void registerSignInBrowserScheme();

// Whether a navigation to url is an app link the browser hands on instead of
// loading.
bool isCaughtLink(const QUrl& url);

} // namespace tolm
