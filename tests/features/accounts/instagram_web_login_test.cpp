// The app's side of the Instagram web login: the request and the session
// line the login program exchanges, the program run, and the web link of an
// account (proxy, web login, bridge) with the proxy closed in every case.
#include "features/accounts/instagram_web_login.h"

#include "data/chat_exception.h"
#include "features/accounts/instagram_web_login_protocol.h"
#include "support/failure_of.h"
#include "support/idle_loop.h"
#include "support/run_task.h"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {
namespace {

using instagramweb::decodeRequest;
using instagramweb::decodeSession;
using instagramweb::encodeRequest;
using instagramweb::encodeSession;

InstagramStep cookiesStep() {
    InstagramStep step;
    step.loginId = QStringLiteral("login-1");
    step.stepId = QStringLiteral("fi.mau.meta.cookies");
    step.txnId = QStringLiteral("txn-1");
    step.url = QStringLiteral("https://www.instagram.com/accounts/login/");
    step.waitPattern = QStringLiteral("^https://www\\.instagram\\.com/");
    step.fieldIds = {QStringLiteral("sessionid"), QStringLiteral("csrftoken"), QStringLiteral("ds_user_id")};
    return step;
}

class FakeProxy final : public InstagramProxy {
public:
    explicit FakeProxy(int& closes) : closes_(closes) {}
    std::uint16_t port() const override { return 40123; }
    QString user() const override { return QStringLiteral("tolm-u"); }
    QString password() const override { return QStringLiteral("pw-secret"); }
    void close() override {
        if (!closed_) ++closes_;
        closed_ = true;
    }

private:
    int& closes_;
    bool closed_ = false;
};

TEST(InstagramWebLoginProtocolTest, TheRequestRoundTripsAndRefusesWhatIsMalformed) {
    int closes = 0;
    FakeProxy proxy(closes);
    const instagramweb::Request request = instagramWebLoginRequest(nullptr, cookiesStep(), proxy);
    EXPECT_EQ(request.title, QStringLiteral("Log in to Instagram"));
    const QByteArray line = encodeRequest(request);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    const auto back = decodeRequest(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->proxyPort, 40123);
    EXPECT_EQ(back->proxyUser, QStringLiteral("tolm-u"));
    EXPECT_EQ(back->proxyPassword, QStringLiteral("pw-secret"));
    EXPECT_EQ(back->waitPattern, cookiesStep().waitPattern);
    EXPECT_EQ(back->fields, cookiesStep().fieldIds);
    EXPECT_EQ(back->failedText, request.failedText);
    EXPECT_EQ(back->size, request.size);

    EXPECT_FALSE(decodeRequest("not json"));
    EXPECT_FALSE(decodeRequest("[]"));
    EXPECT_FALSE(decodeRequest(QByteArray(instagramweb::kMaxRequestBytes + 1, ' ')));
    auto broken = [&](auto change) {
        instagramweb::Request r = request;
        change(r);
        return decodeRequest(encodeRequest(r));
    };
    EXPECT_FALSE(broken([](auto& r) { r.proxyPort = 0; }));
    EXPECT_FALSE(broken([](auto& r) { r.proxyPassword.clear(); }));
    EXPECT_FALSE(broken([](auto& r) { r.background = QStringLiteral("red;x"); }));
    EXPECT_FALSE(broken([](auto& r) { r.size = QSize(10, 10); }));
    EXPECT_FALSE(broken([](auto& r) { r.fields << QString(); }));
}

TEST(InstagramWebLoginProtocolTest, TheRequestCarriesTheAppsFontAndCloseGlyphColours) {
    int closes = 0;
    FakeProxy proxy(closes);
    const instagramweb::Request request = instagramWebLoginRequest(nullptr, cookiesStep(), proxy);
    ASSERT_FALSE(request.fontFamilies.isEmpty());
    EXPECT_FALSE(request.fontFamilies.contains(QString()));
    const auto back = decodeRequest(encodeRequest(request));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fontFamilies, request.fontFamilies);
    EXPECT_EQ(back->titleWeight, request.titleWeight);
    EXPECT_EQ(back->bodyWeight, request.bodyWeight);
    EXPECT_EQ(back->iconSize, request.iconSize);
    EXPECT_EQ(back->iconColour, request.iconColour);
    EXPECT_EQ(back->iconOverlay, request.iconOverlay);
    EXPECT_EQ(QColor(back->iconOverlay).alpha(), QColor(request.iconOverlay).alpha()) << "the overlay keeps its alpha";

    struct Row {
        const char* name;
        std::function<void(instagramweb::Request&)> change;
        bool read;
    };
    const Row table[] = {
        {"no family: the system's font", [](auto& r) { r.fontFamilies.clear(); }, true},
        {"an empty family", [](auto& r) { r.fontFamilies << QString(); }, false},
        {"a family too long", [](auto& r) { r.fontFamilies << QString(129, QLatin1Char('f')); }, false},
        {"too many families", [](auto& r) { r.fontFamilies = QStringList(9, QStringLiteral("Roboto")); }, false},
        {"eight families", [](auto& r) { r.fontFamilies = QStringList(8, QStringLiteral("Roboto")); }, true},
        {"a weight of nothing", [](auto& r) { r.titleWeight = 0; }, false},
        {"a weight past the heaviest", [](auto& r) { r.bodyWeight = 1001; }, false},
        {"an icon too small", [](auto& r) { r.iconSize = 4; }, false},
        {"an icon colour that is not one", [](auto& r) { r.iconColour = QStringLiteral("blue"); }, false},
        {"an overlay without its alpha", [](auto& r) { r.iconOverlay = QStringLiteral("#d6e6fb"); }, false},
        {"an overlay with its alpha", [](auto& r) { r.iconOverlay = QStringLiteral("#1ed6e6fb"); }, true},
    };
    for (const Row& row : table) {
        instagramweb::Request r = request;
        row.change(r);
        EXPECT_EQ(decodeRequest(encodeRequest(r)).has_value(), row.read) << row.name;
    }
}

TEST(InstagramWebLoginProtocolTest, TheSessionLineKeepsOnlyAskedNonEmptyCookiesAndACleanUserAgent) {
    InstagramSession session;
    session.cookies = {{QStringLiteral("sessionid"), QStringLiteral("s1")},
                       {QStringLiteral("csrftoken"), QString()},
                       {QStringLiteral("extra"), QStringLiteral("x")}};
    session.userAgent = QStringLiteral("Mozilla/5.0");
    const QByteArray line = encodeSession(session);
    ASSERT_TRUE(line.endsWith('\n'));
    const auto back = decodeSession(line.chopped(1), cookiesStep().fieldIds);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cookies, (std::map<QString, QString>{{QStringLiteral("sessionid"), QStringLiteral("s1")}}));
    EXPECT_EQ(back->userAgent, QStringLiteral("Mozilla/5.0"));

    // A user agent that would break a request header travels as empty.
    session.userAgent = QStringLiteral("Mozilla/5.0\r\nX-Injected: 1");
    EXPECT_EQ(decodeSession(encodeSession(session).chopped(1), cookiesStep().fieldIds)->userAgent, QString());
    EXPECT_FALSE(decodeSession("{\"cookies\": [], \"user_agent\": \"a\"}", cookiesStep().fieldIds));
    EXPECT_FALSE(decodeSession("{\"cookies\": {}, \"user_agent\": 3}", cookiesStep().fieldIds));
    EXPECT_FALSE(decodeSession("garbage", cookiesStep().fieldIds));
}

struct FakeProgram {
    QString program;
    QByteArray input;
    BrowserProcess::Events events;
    bool started = false;
    bool alive = false;
};

class FakeProcess final : public BrowserProcess {
public:
    explicit FakeProcess(std::shared_ptr<FakeProgram> p) : p_(std::move(p)) {}
    ~FakeProcess() override { p_->alive = false; }
    void prestart(const QString&, const QByteArray&) override {}
    bool prestarted() const override { return false; }
    void start(const QString& program, const QByteArray& input, Events events) override {
        p_->program = program;
        p_->input = input;
        p_->events = std::move(events);
        p_->started = true;
        p_->alive = true;
    }

private:
    std::shared_ptr<FakeProgram> p_;
};

struct ProgramRig {
    std::shared_ptr<FakeProgram> program = std::make_shared<FakeProgram>();
    int closes = 0;
    FakeProxy proxy{closes};
    WebViewInstagramLogin login{[p = program] { return std::make_unique<FakeProcess>(p); },
                                QStringLiteral("/opt/tolm/tolm-instagram-login")};
    std::optional<std::optional<InstagramSession>> result;
    std::optional<ChatException> failure;

    QCoro::Task<void> signIn() {
        try {
            result = co_await login.signIn(nullptr, cookiesStep(), proxy);
        } catch (const ChatException& e) {
            failure = e;
        }
    }
};

TEST(InstagramWebLoginProgramTest, TheProgramGetsTheProxyAndTheStepAndHandsTheSessionBack) {
    ProgramRig rig;
    auto running = rig.signIn();
    ASSERT_TRUE(rig.program->started);
    EXPECT_EQ(rig.program->program, QStringLiteral("/opt/tolm/tolm-instagram-login"));
    const auto request = decodeRequest(rig.program->input);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->proxyPort, 40123);
    EXPECT_EQ(request->proxyPassword, QStringLiteral("pw-secret"));
    EXPECT_EQ(request->fields, cookiesStep().fieldIds);
    // The session comes in pieces, then the program exits.
    const QByteArray line = "{\"cookies\":{\"sessionid\":\"s1\",\"ds_user_id\":\"42\"},\"user_agent\":\"UA\"}\n";
    rig.program->events.output(line.left(10));
    rig.program->events.output(line.mid(10));
    rig.program->events.ended(BrowserProcess::End::exited, instagramweb::kHandedBack);
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(rig.result.has_value() || rig.failure.has_value());
    ASSERT_TRUE(rig.result && *rig.result);
    EXPECT_EQ((*rig.result)->cookies.at(QStringLiteral("ds_user_id")), QStringLiteral("42"));
    EXPECT_EQ((*rig.result)->userAgent, QStringLiteral("UA"));
    EXPECT_EQ(rig.closes, 0) << "the caller closes the proxy";
}

TEST(InstagramWebLoginProgramTest, ClosedByTheUserIsNoSession) {
    ProgramRig rig;
    auto running = rig.signIn();
    rig.program->events.ended(BrowserProcess::End::exited, instagramweb::kClosedByUser);
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(rig.result.has_value() || rig.failure.has_value());
    ASSERT_TRUE(rig.result);
    EXPECT_FALSE(*rig.result);
}

TEST(InstagramWebLoginProgramTest, AProgramThatFailsIsTheServiceUnavailable) {
    struct Row {
        QByteArray output;
        BrowserProcess::End end;
        int status;
    };
    const std::vector<Row> table = {
        {{}, BrowserProcess::End::failedToStart, 0},
        {{}, BrowserProcess::End::crashed, 0},
        {{}, BrowserProcess::End::exited, instagramweb::kBadRequest},
        {{}, BrowserProcess::End::exited, instagramweb::kHandedBack},          // no line
        {"{\"cookies\":{}", BrowserProcess::End::exited, instagramweb::kHandedBack},  // a part of one
        {"garbage\n", BrowserProcess::End::exited, instagramweb::kHandedBack},
        {QByteArray(instagramweb::kMaxSessionBytes + 10, 'a'), BrowserProcess::End::exited, instagramweb::kHandedBack},
    };
    for (const Row& row : table) {
        ProgramRig rig;
        auto running = rig.signIn();
        if (!row.output.isEmpty()) rig.program->events.output(row.output);
        rig.program->events.ended(row.end, row.status);
        ASSERT_TRUE(test::runUntilIdle());
        ASSERT_TRUE(rig.result.has_value() || rig.failure.has_value());
        ASSERT_TRUE(rig.failure) << row.output.left(20).constData();
        EXPECT_EQ(rig.failure->error(), ChatError::instagramUnavailable);
    }
}

} // namespace
} // namespace tolm
