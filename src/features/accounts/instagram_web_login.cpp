#include "features/accounts/instagram_web_login.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <exception>

namespace tolm {

namespace {

// One run of the login program: its output up to the session line, its end.
struct ProgramRun {
    Completion<std::optional<InstagramSession>> done;
    QByteArray line;
    bool overlong = false;
    QStringList fields;
    std::unique_ptr<BrowserProcess> process;

    void output(const QByteArray& bytes) {
        if (overlong) return;
        line += bytes;
        if (line.size() > instagramweb::kMaxSessionBytes + 1) {
            overlong = true;
            line.fill('\0');
            line.clear();
        }
    }

    void ended(BrowserProcess::End end, int status) {
        const auto unavailable = [this](const char* why) {
            line.fill('\0');
            done.fail(std::make_exception_ptr(
                ChatException(ChatError::instagramUnavailable, QStringLiteral("instagram: web login: ") + QLatin1String(why))));
        };
        if (end == BrowserProcess::End::failedToStart) return unavailable("no program");
        if (end == BrowserProcess::End::crashed) return unavailable("the program crashed");
        if (status == instagramweb::kClosedByUser && line.isEmpty()) return done.complete(std::nullopt);
        if (status != instagramweb::kHandedBack || overlong || !line.endsWith('\n'))
            return unavailable("no session");
        std::optional<InstagramSession> session = instagramweb::decodeSession(line.chopped(1), fields);
        line.fill('\0');
        line.clear();
        if (!session) return unavailable("not a session");
        done.complete(std::move(session));
    }
};

} // namespace

WebViewInstagramLogin::WebViewInstagramLogin(Processes processes, QString program)
    : processes_(std::move(processes)), program_(std::move(program)) {}

QCoro::Task<std::optional<InstagramSession>> WebViewInstagramLogin::signIn(QWidget* context, InstagramStep step,
                                                                          InstagramProxy& proxy) {
    auto run = std::make_shared<ProgramRun>();
    run->fields = step.fieldIds;
    run->process = processes_();
    BrowserProcess::Events events;
    // The run holds the process, which reports nothing once it is gone.
    ProgramRun* raw = run.get();
    events.output = [raw](const QByteArray& bytes) { raw->output(bytes); };
    events.ended = [raw](BrowserProcess::End end, int status) { raw->ended(end, status); };
    QByteArray request = instagramweb::encodeRequest(instagramWebLoginRequest(context, step, proxy));
    run->process->start(program_.isEmpty() ? instagramLoginProgram() : program_, request, std::move(events));
    request.fill('\0');
    auto session = co_await run->done.wait();
    co_return session;
}

const Provider<std::shared_ptr<InstagramWebLogin>> instagramWebLoginProvider(
    QStringLiteral("instagramWebLoginProvider"),
    [](Ref&) -> std::shared_ptr<InstagramWebLogin> { return std::make_shared<WebViewInstagramLogin>(); });

QString instagramLoginProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(instagramweb::kProgramName));
}

instagramweb::Request instagramWebLoginRequest(QWidget* context, const InstagramStep& step,
                                               const InstagramProxy& proxy) {
    QWidget* over = context ? context->window() : QApplication::activeWindow();
    const Theme& theme = over ? Theme::of(over) : ThemeScope::appTheme();
    const AppLocalizations& l10n = AppLocalizations::of(over);
    instagramweb::Request r;
    r.proxyPort = proxy.port();
    r.proxyUser = proxy.user();
    r.proxyPassword = proxy.password();
    r.waitPattern = step.waitPattern;
    r.fields = step.fieldIds;
    r.title = l10n.text("instagramWebTitle");
    r.failedText = l10n.text("instagramWebFailed");
    r.retryText = l10n.text("instagramWebRetry");
    r.closeText = l10n.text("instagramWebClose");
    r.background = theme.colors.background.name(QColor::HexRgb);
    r.titleColour = theme.colors.titleText.name(QColor::HexRgb);
    r.secondaryColour = theme.colors.textSecondary.name(QColor::HexRgb);
    r.accentColour = theme.colors.accent.name(QColor::HexRgb);
    r.iconColour = theme.colors.headerIcon.name(QColor::HexRgb);
    r.iconOverlay = theme.colors.headerIconOverlay.name(QColor::HexArgb);
    for (const QString& family : QStringList{theme.text.headerTitle.family} + theme.text.headerTitle.fallback)
        if (!family.isEmpty()) r.fontFamilies << family;
    r.barHeight = int(theme.metrics.toolbarHeight);
    r.iconSize = int(theme.metrics.iconSize);
    r.titleSize = int(theme.text.headerTitle.size.value_or(20));
    r.titleWeight = theme.text.headerTitle.weight;
    r.bodySize = int(theme.text.body.size.value_or(15));
    r.bodyWeight = theme.text.body.weight;
    r.size = QSize(int(theme.metrics.signInBrowserWidth), int(theme.metrics.signInBrowserHeight));
    if (over) r.centre = over->frameGeometry().center();
    return r;
}

} // namespace tolm
