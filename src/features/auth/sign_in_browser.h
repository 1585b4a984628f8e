#pragma once
// The in-app browser of the sign-in, run as a program of its own
// (runner/sign_in_browser) so that the app's process never loads the browser
// engine: the app starts it ahead, hidden, while the login screen shows, gives
// it the start address when the user taps, reads back the one link the page
// ends on, and ends it with the attempt. The program's window has the element
// key "sign-in-browser".

#include "features/auth/sign_in.h"
#include "features/auth/sign_in_browser_protocol.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// The browser program as the sign-in runs it; tests give a fake.
class BrowserProcess {
public:
    enum class End { exited, crashed, failedToStart };
    struct Events {
        std::function<void(const QByteArray&)> output;     // its standard output, as it comes
        std::function<void(End end, int exitStatus)> ended;  // once
    };
    // Ends a program that still runs; no event follows.
    virtual ~BrowserProcess() = default;
    // Starts program without arguments ahead of start; preparation goes to
    // its standard input, which stays open.
    virtual void prestart(const QString& program, const QByteArray& preparation) = 0;
    virtual bool prestarted() const = 0;
    // Sends input to the program's standard input, which is then closed:
    // to the one prestart started while it runs, else to program started
    // now (after the preparation, when there was one).
    virtual void start(const QString& program, const QByteArray& input, Events events) = 0;
};

// The system's processes. A program started so also ends when the app ends.
std::unique_ptr<BrowserProcess> systemBrowserProcess();

// The first line of the program's output, up to the link's limit.
class LinkLineReader {
public:
    enum class State { waiting, line, overlong };
    State feed(const QByteArray& bytes);
    State state() const { return state_; }
    // Without its line feed, once the state is line.
    const QByteArray& line() const { return line_; }

private:
    QByteArray line_;
    State state_ = State::waiting;
};

// The app link a line of the program's output holds; none for anything else
// (not UTF-8, control characters, not a well-formed link of the app's scheme).
std::optional<QString> appLinkFromLine(const QByteArray& line);

// One run of the browser program for one attempt. Dropping it ends the
// program.
class SignInBrowserRun {
public:
    struct Reports {
        std::function<void(const QString& link)> link;
        // The program ended after its link, or the user closed its window.
        std::function<void()> closed;
        std::function<void(SignInBrowserFailure)> failed;
    };
    // process may be prestarted (prestartBrowser); else it is started here.
    SignInBrowserRun(std::unique_ptr<BrowserProcess> process, const QString& program,
                     const signinbrowser::Request& request, Reports reports);
    ~SignInBrowserRun();
    SignInBrowserRun(const SignInBrowserRun&) = delete;
    SignInBrowserRun& operator=(const SignInBrowserRun&) = delete;

private:
    void output(const QByteArray& bytes);
    void ended(BrowserProcess::End end, int exitStatus);
    void fail(SignInBrowserFailure why);

    std::unique_ptr<BrowserProcess> process_;
    Reports reports_;
    LinkLineReader reader_;
    bool linked_ = false;
    bool over_ = false;  // reported its end; later events are dropped
};

// The program started ahead for an attempt to come: loaded and waiting,
// its window hidden, until a SignInBrowserRun gives it the request.
std::unique_ptr<BrowserProcess> prestartBrowser(std::unique_ptr<BrowserProcess> process, const QString& program);

// The program's path: next to the app's program, unless set.
QString signInBrowserProgram();
// For builds that lay programs out apart (the tests'); empty restores the
// default.
void setSignInBrowserProgram(QString path);

// The request for start: the window's title in the app's language, its size
// and colour from the app's theme, over the app's active window.
signinbrowser::Request signInBrowserRequest(const QUrl& start);

} // namespace tolm
