/*
 * Runs the sign-in browser as a child process and turns its output and exit into reports for one
 * attempt. A run sends the request, gathers output up to the first line feed, checks that line as
 * an app link and reports it, then reads the exit to tell a normal close from a failure. A process
 * can be started ahead with only the preparation written; the request later goes down the same
 * input, which is then closed. Once a close or a failure is reported, later events change nothing.
 */
#include "features/auth/sign_in_browser.h"

#include "l10n/app_localizations.h"
#include "platform/app_links.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringDecoder>
#include <QWidget>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif

namespace tolm {

namespace {

class SystemBrowserProcess final : public BrowserProcess {
public:
    ~SystemBrowserProcess() override { drop(); }

    void prestart(const QString& program, const QByteArray& preparation) override {
        drop();
        ended_ = false;
        program_ = program;
        preparation_ = preparation;
        launch(program_);
        process_->write(preparation_);
    }

    bool prestarted() const override { return !program_.isEmpty(); }

    void start(const QString& program, const QByteArray& input, Events events) override {
        // Stored before any launch, because a failed start is reported through events_ and would
        // otherwise go unheard.
        events_ = std::move(events);
        // One started ahead that ended meanwhile is started again.
        const bool waiting = process_ && program == program_ && process_->state() != QProcess::NotRunning;
        if (!waiting) {
            drop();
            ended_ = false;
            launch(program);
            // Empty when nothing was started ahead, so nothing is written then; otherwise the new
            // program reads preparation and request in the same order as a waiting one.
            process_->write(preparation_);
        }
        process_->write(input);
        process_->closeWriteChannel();
    }

private:
    void launch(const QString& program) {
        process_ = new QProcess;
        process_->setProgram(program);
        // Its standard error is the app's; only the link comes back.
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#if defined(Q_OS_LINUX)
        // Ended with the app, also when the app does not end in order.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        QObject::connect(process_, &QProcess::readyReadStandardOutput, process_, [this] {
            const QByteArray bytes = process_->readAllStandardOutput();
            if (events_.output) events_.output(bytes);
        });
        QObject::connect(process_, &QProcess::errorOccurred, process_, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) end(End::failedToStart, -1);
        });
        QObject::connect(process_, &QProcess::finished, process_, [this](int code, QProcess::ExitStatus status) {
            // Output still unread at the exit goes out first; a link arriving with the exit would
            // otherwise be judged as an end without one.
            const QByteArray rest = process_->readAllStandardOutput();
            if (!rest.isEmpty() && events_.output) events_.output(rest);
            end(status == QProcess::CrashExit ? End::crashed : End::exited, code);
        });
        process_->start(QIODevice::ReadWrite);
    }

    void drop() {
        if (!process_) return;
        // Disconnecting before the kill keeps it from being reported as a crash.
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(2000);
        }
        // It may be in one of its own signals here.
        process_->deleteLater();
        process_ = nullptr;
    }

    // Lets one end through per launch, as prestart and start clear ended_ before launching. A
    // program that ends before start has no events to call yet, and start then launches it anew.
    void end(End end, int status) {
        if (ended_) return;
        ended_ = true;
        if (events_.ended) events_.ended(end, status);
    }

    QProcess* process_ = nullptr;
    QString program_;  // the one started ahead, with its preparation
    QByteArray preparation_;
    Events events_;
    bool ended_ = false;
};

QString& programOverride() {
    static QString path;
    return path;
}

} // namespace

std::unique_ptr<BrowserProcess> systemBrowserProcess() { return std::make_unique<SystemBrowserProcess>(); }

// Joins chunks until the first line feed and ignores whatever follows it: "ab" then "c\nxyz"
// leaves "abc". The limit is checked on each chunk, so a program that never sends a line feed
// cannot grow the buffer without end; 8192 bytes pass, 8193 are overlong. Both outcomes are final.
LinkLineReader::State LinkLineReader::feed(const QByteArray& bytes) {
    if (state_ != State::waiting) return state_;
    const qsizetype end = bytes.indexOf('\n');
    line_.append(bytes.left(end < 0 ? bytes.size() : end));
    if (line_.size() > signinbrowser::kMaxLinkBytes) {
        line_.clear();
        state_ = State::overlong;
    } else if (end >= 0) {
        state_ = State::line;
    }
    return state_;
}

std::optional<QString> appLinkFromLine(const QByteArray& line) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(line);
    // The decoder reports errors only after the conversion above has run. Being stateless, it also
    // counts a character cut off at the end as an error.
    if (utf8.hasError() || text.isEmpty()) return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.isSpace()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(kAppLinkScheme)) return std::nullopt;
    return text;
}

SignInBrowserRun::SignInBrowserRun(std::unique_ptr<BrowserProcess> process, const QString& program,
                                   const signinbrowser::Request& request, Reports reports)
    : process_(std::move(process)), reports_(std::move(reports)) {
    BrowserProcess::Events events;
    events.output = [this](const QByteArray& bytes) { output(bytes); };
    events.ended = [this](BrowserProcess::End end, int status) { ended(end, status); };
    // With a prestarted process the preparation has already been written, so only the request is
    // sent; writing it again would put a second preparation line before the request.
    if (!process_->prestarted()) process_->prestart(program, signinbrowser::encodePreparation(request.scheme));
    process_->start(program, signinbrowser::encodeRequest(request), std::move(events));
}

std::unique_ptr<BrowserProcess> prestartBrowser(std::unique_ptr<BrowserProcess> process, const QString& program) {
    process->prestart(program, signinbrowser::encodePreparation(QString::fromLatin1(kAppLinkScheme)));
    return process;
}

SignInBrowserRun::~SignInBrowserRun() {
    // Set first, so that an event raised while the process is torn down reports nothing.
    over_ = true;
    process_.reset();
}

void SignInBrowserRun::output(const QByteArray& bytes) {
    if (over_ || linked_) return;
    switch (reader_.feed(bytes)) {
    case LinkLineReader::State::waiting:
        return;
    case LinkLineReader::State::overlong:
        fail(SignInBrowserFailure::badLine);
        return;
    case LinkLineReader::State::line:
        break;
    }
    const std::optional<QString> link = appLinkFromLine(reader_.line());
    if (!link) {
        fail(SignInBrowserFailure::badLine);
        return;
    }
    // From here on further output is ignored, and any end of the program, even a crash, counts as
    // closed, because the attempt already has its link.
    linked_ = true;
    if (reports_.link) reports_.link(*link);
}

// Without a link, only exit status 3 with no output at all counts as the user closing the window.
// Status 3 after a partial line is badLine, and status 0 or 4 with no output is noLink.
void SignInBrowserRun::ended(BrowserProcess::End end, int status) {
    if (over_) return;
    if (linked_ || (end == BrowserProcess::End::exited && status == signinbrowser::kClosedByUser &&
                    reader_.state() == LinkLineReader::State::waiting && reader_.line().isEmpty())) {
        over_ = true;
        if (reports_.closed) reports_.closed();
        return;
    }
    switch (end) {
    case BrowserProcess::End::failedToStart:
        fail(SignInBrowserFailure::missing);
        return;
    case BrowserProcess::End::crashed:
        fail(SignInBrowserFailure::crashed);
        return;
    case BrowserProcess::End::exited:
        // A part of a line at the end is no link either.
        fail(reader_.line().isEmpty() ? SignInBrowserFailure::noLink : SignInBrowserFailure::badLine);
        return;
    }
}

// Reports the first failure only: after badLine, the program's later exit is dropped. The program
// itself is not ended here; that happens when the run is destroyed.
void SignInBrowserRun::fail(SignInBrowserFailure why) {
    if (over_) return;
    over_ = true;
    if (reports_.failed) reports_.failed(why);
}

QString signInBrowserProgram() {
    if (!programOverride().isEmpty()) return programOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(signinbrowser::kProgramName));
}

void setSignInBrowserProgram(QString path) { programOverride() = std::move(path); }

signinbrowser::Request signInBrowserRequest(const QUrl& start) {
    QWidget* over = QApplication::activeWindow();
    // The theme in force in the app's window, else the app's.
    const ThemeScope* scope = over ? over->findChild<ThemeScope*>() : nullptr;
    const Theme& theme = scope ? scope->theme() : ThemeScope::appTheme();
    signinbrowser::Request r;
    r.start = start;
    r.scheme = QString::fromLatin1(kAppLinkScheme);
    r.title = AppLocalizations::of(over).text("loginGoogle");
    r.size = QSize(int(theme.metrics.signInBrowserWidth), int(theme.metrics.signInBrowserHeight));
    r.background = theme.colors.background.name(QColor::HexRgb);
    // Left unset without an active window, and the request then carries no centre.
    if (over) r.centre = over->frameGeometry().center();
    return r;
}

} // namespace tolm
