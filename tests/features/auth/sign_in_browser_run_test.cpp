// The app's side of the sign-in browser program: what it sends, what it
// takes back, and that the program ends with the attempt. A fake process
// stands in for the program; the system's processes are tried with small
// shell scripts.
#include "features/auth/sign_in.h"
#include "features/auth/sign_in_browser.h"
#include "features/auth/sign_in_browser_protocol.h"
#include "platform/app_links.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/told.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>

using namespace tolm;
using namespace std::chrono_literals;
namespace sb = tolm::signinbrowser;

namespace {

// What a fake program was given and whether it still runs.
struct FakeProgram {
    QString program;
    // The bytes as they were handed over, with the newline at their end, which the tests cut off
    // before decoding.
    QByteArray preparation;
    // Stays empty until start(), which is how a test sees that a program started ahead has not
    // been given its request.
    QByteArray input;
    // Come with start() and not with prestart(), so until then the program has nobody to report
    // to.
    BrowserProcess::Events events;
    bool prestarted = false;
    bool started = false;
    // Turned on by prestart() and start(), and off when the program ends or its process object is
    // destroyed. It lives outside that object so that a test can still read it afterwards.
    bool running = false;
    // Counted by the function that makes the processes, so a second process shows up even if it is
    // never started.
    int made = 0;  // processes made for it

    // Digs the nonce out of the start address in the request, because a link has to bring back the
    // same value as its state. Before start() there is no request and the result is empty.
    QString nonce() const {
        const QJsonObject request = QJsonDocument::fromJson(input).object();
        return QUrlQuery(QUrl(request.value(QStringLiteral("start")).toString()))
            .queryItemValue(QStringLiteral("app_nonce"));
    }
    // Output of a program that has ended is dropped, and so is output before start() has set the
    // events.
    void say(const QByteArray& bytes) {
        if (running && events.output) events.output(bytes);
    }
    void end(BrowserProcess::End how, int status) {
        if (!running) return;
        // Cleared before the event goes out, so whatever the handler does, it sees a program that
        // has ended. A second end() reports nothing.
        running = false;
        if (events.ended) events.ended(how, status);
    }
};

// Passes everything on to the shared record. As the flow owns the process, destroying this object
// is the sign that the flow has let go of the program.
class FakeProcess final : public BrowserProcess {
public:
    explicit FakeProcess(std::shared_ptr<FakeProgram> program) : program_(std::move(program)) {}
    // Ends the program without an ended event, as is also expected of the system's process when it
    // is dropped.
    ~FakeProcess() override { program_->running = false; }
    void prestart(const QString& program, const QByteArray& preparation) override {
        program_->program = program;
        program_->preparation = preparation;
        program_->prestarted = true;
        program_->running = true;
    }
    bool prestarted() const override { return program_->prestarted; }
    // Serves both ways: after prestart() it adds the request and the events to the same record,
    // and without one it is the whole start.
    void start(const QString& program, const QByteArray& input, Events events) override {
        program_->program = program;
        program_->input = input;
        program_->events = std::move(events);
        program_->started = true;
        program_->running = true;
    }

private:
    std::shared_ptr<FakeProgram> program_;
};

// One program record for each rig, shared by all processes its flow makes, so that the count and
// the flags cover the whole test.
struct Rig {
    std::shared_ptr<FakeProgram> program = std::make_shared<FakeProgram>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();

    VantorGoogleSignIn flow() {
        // The lambda holds its own share of the record, so a process can be made even if the flow
        // outlives the rig's local use of it.
        SignInPlatform p = SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), QStringLiteral("id.example.org"),
                                                   [program = program] {
                                                       ++program->made;
                                                       return std::make_unique<FakeProcess>(program);
                                                   });
        // Set before the platform is moved into the flow, so the flow's time limits run on the
        // clock that the test moves.
        p.clock = clock;
        return VantorGoogleSignIn(std::move(p));
    }
    // Works only once the request has been given, since it needs the nonce. The token goes in as
    // it is, so a caller writes it percent-encoded. Both values are filled in by one arg() call,
    // which keeps a percent sign in either from being read as a place marker. The newline ends the
    // line for the reader.
    QByteArray callback(const QString& token) const {
        return QStringLiteral("com.vantor.chat://auth?state=%1&token=%2\n").arg(program->nonce(), token).toUtf8();
    }
};

// Turns the exception into a value that can be compared. An attempt that ends without one gives no
// value, whether or not it brought a token, and other exceptions pass through.
std::optional<SignInBrowserFailure> failureOf(QCoro::Task<std::optional<QString>> task) {
    try {
        test::run(std::move(task));
    } catch (const SignInBrowserFailed& e) {
        return e.failure;
    }
    return std::nullopt;
}

} // namespace

TEST(SignInBrowserRunTest, TheLinkThatComesBackSignsInAndTheProgramEnds) {
    Rig rig;
    auto flow = rig.flow();
    auto task = flow.obtainToken();
    // No event loop has run yet, so obtainToken() has to start the program in the call itself,
    // before it first waits.
    ASSERT_TRUE(rig.program->started);
    EXPECT_EQ(rig.program->program, signInBrowserProgram());
    EXPECT_TRUE(rig.program->program.endsWith(QStringLiteral("/tolm-sign-in-browser")));
    // The request: the start address with this attempt's nonce, the app's
    // scheme, and the window's look from the app.
    const auto request = sb::decodeRequest(rig.program->input);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->start, signInUri(rig.program->nonce(), QStringLiteral("id.example.org")));
    EXPECT_EQ(request->scheme, QStringLiteral("com.vantor.chat"));
    EXPECT_FALSE(request->title.isEmpty());
    EXPECT_GT(request->size.width(), 0);
    // The link may come in several reads.
    const QByteArray link = rig.callback(QStringLiteral("tok%2Bx"));
    // The first ten bytes are just "com.vantor", with no newline, so the reader must keep them and
    // wait for the rest.
    rig.program->say(link.left(10));
    rig.program->say(link.mid(10));
    EXPECT_EQ(test::run(std::move(task)), QStringLiteral("tok+x"));
    EXPECT_FALSE(rig.program->running) << "the program ends with the attempt";
}

TEST(SignInBrowserRunTest, TheBrowserStartsAheadAndTheTapOnlyGivesItTheAddress) {
    Rig rig;
    auto flow = rig.flow();
    // The program started ahead belongs to this handle until an attempt takes it over.
    Subscription ready = flow.prepare();
    ASSERT_TRUE(rig.program->running) << "started ahead";
    EXPECT_EQ(rig.program->program, signInBrowserProgram());
    // Ahead it learns only the scheme: no address, so no nonce yet.
    EXPECT_EQ(sb::decodePreparation(rig.program->preparation.chopped(1)), QStringLiteral("com.vantor.chat"));
    EXPECT_FALSE(rig.program->started);
    EXPECT_TRUE(rig.program->input.isEmpty());

    auto task = flow.obtainToken();
    // The count is checked before the rest, as the request could otherwise have gone to a fresh
    // program while the waiting one stayed idle.
    EXPECT_EQ(rig.program->made, 1) << "the tap starts no second program";
    ASSERT_TRUE(rig.program->started);
    const auto request = sb::decodeRequest(rig.program->input);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->start, signInUri(rig.program->nonce(), QStringLiteral("id.example.org")));
    EXPECT_FALSE(rig.program->preparation.contains(rig.program->nonce().toUtf8()));
    // Dropping the screen's handle leaves the attempt's program running.
    ready.cancel();
    EXPECT_TRUE(rig.program->running);
    rig.program->say(rig.callback(QStringLiteral("tok")));
    EXPECT_EQ(test::run(std::move(task)), QStringLiteral("tok"));
    EXPECT_FALSE(rig.program->running);
}

TEST(SignInBrowserRunTest, ABrowserStartedAheadEndsWithItsHandleUnlessAnAttemptTookIt) {
    Rig rig;
    auto flow = rig.flow();
    {
        Subscription ready = flow.prepare();
        ASSERT_TRUE(rig.program->running);
        // Asked again while one waits: the same one.
        Subscription again = flow.prepare();
        EXPECT_EQ(rig.program->made, 1);
    }
    EXPECT_FALSE(rig.program->running) << "the program outlived the login screen";
    EXPECT_FALSE(rig.program->started);

    // Without a sign-in page nothing is started.
    SignInPlatform p = SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), QString(), [program = rig.program] {
        ++program->made;
        return std::make_unique<FakeProcess>(program);
    });
    VantorGoogleSignIn none(std::move(p));
    Subscription ready = none.prepare();
    // Still the one from the first half: this flow counts into the same record, so starting
    // anything would make it 2.
    EXPECT_EQ(rig.program->made, 1);
}

TEST(SignInBrowserRunTest, AProgramThatFailsEndsTheAttemptWithItsFailure) {
    struct Case {
        const char* name;
        std::function<void(FakeProgram&)> act;
        SignInBrowserFailure failure;
    };
    // One byte over the limit and without a newline, so only the length can end the attempt.
    const QByteArray overlong(sb::kMaxLinkBytes + 1, 'a');
    // What the program said and how it ended decide together. An exit with no output is a missing
    // link, even when its status says that one was handed back, while output that is no app link,
    // or breaks off before its newline, is a bad line.
    const Case cases[] = {
        {"missing", [](FakeProgram& p) { p.end(BrowserProcess::End::failedToStart, -1); },
         SignInBrowserFailure::missing},
        {"crash", [](FakeProgram& p) { p.end(BrowserProcess::End::crashed, 11); }, SignInBrowserFailure::crashed},
        {"ends without a link", [](FakeProgram& p) { p.end(BrowserProcess::End::exited, sb::kHandedBack); },
         SignInBrowserFailure::noLink},
        {"ends on its own failure", [](FakeProgram& p) { p.end(BrowserProcess::End::exited, sb::kBadRequest); },
         SignInBrowserFailure::noLink},
        {"garbage", [](FakeProgram& p) { p.say("hello there\n"); }, SignInBrowserFailure::badLine},
        {"another scheme",
         [](FakeProgram& p) {
             // Carries the right nonce, so the scheme is the only thing it can be refused for.
             p.say(QStringLiteral("https://evil.example/?state=%1&token=t\n").arg(p.nonce()).toUtf8());
         },
         SignInBrowserFailure::badLine},
        {"not UTF-8", [](FakeProgram& p) { p.say("com.vantor.chat://auth?state=\xff\xfe\n"); },
         SignInBrowserFailure::badLine},
        {"half a line, then the end",
         [](FakeProgram& p) {
             p.say("com.vantor.chat://auth?state=");
             p.end(BrowserProcess::End::exited, sb::kHandedBack);
         },
         SignInBrowserFailure::badLine},
        // Too long is a failure at once, without waiting for the line's end.
        {"overlong line", [&overlong](FakeProgram& p) { p.say(overlong); }, SignInBrowserFailure::badLine},
    };
    for (const auto& c : cases) {
        Rig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        // Acts after the attempt has begun, because only then has the record got its events and
        // its nonce.
        c.act(*rig.program);
        EXPECT_EQ(failureOf(std::move(task)), c.failure) << c.name;
        // In the cases that only say something the program is still running, so this shows that
        // the flow dropped it.
        EXPECT_FALSE(rig.program->running) << c.name;
    }
}

TEST(SignInBrowserRunTest, OnlyTheFirstLineCountsAndAForgedLinkSignsNobodyIn) {
    {
        // A second line, even a good one, is never read.
        Rig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        // Both lines arrive in one read. The first is well formed but carries a state that is not
        // this attempt's, and it uses up the only line the attempt reads, so the good link after
        // it brings no token.
        rig.program->say("com.vantor.chat://auth?state=forged&token=attacker\n" + rig.callback(QStringLiteral("t")));
        rig.program->end(BrowserProcess::End::exited, sb::kHandedBack);
        // The attempt gives up within this grace after the program's end; the fake clock passes it
        // at once, so the test need not wait.
        rig.clock->advance(VantorGoogleSignIn::resumeGrace);
        EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    }
    {
        // The user closes the window: no token, and nothing to complain about.
        Rig rig;
        auto flow = rig.flow();
        auto task = flow.obtainToken();
        // This status is what sets it apart from an exit without a link: the attempt ends with no
        // token and throws nothing.
        rig.program->end(BrowserProcess::End::exited, sb::kClosedByUser);
        rig.clock->advance(VantorGoogleSignIn::resumeGrace);
        EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    }
}

TEST(SignInBrowserRunTest, AnAttemptThatEndsEndsTheProgram) {
    Rig rig;
    auto flow = rig.flow();
    auto task = flow.obtainToken();
    ASSERT_TRUE(rig.program->running);
    // The program neither speaks nor ends here, so the time limit alone closes the attempt,
    // without a failure, and takes the program with it.
    rig.clock->advance(VantorGoogleSignIn::timeLimit);
    EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    EXPECT_FALSE(rig.program->running);
}

TEST(SignInBrowserRunTest, TheFirstLineIsReadUpToItsLimit) {
    LinkLineReader reader;
    // The line is put together across reads and ends before the newline: "…://a" and "uth" make
    // "…://auth", and "more" is left out. Once a line is there, later input changes neither the
    // state nor the line.
    EXPECT_EQ(reader.feed("com.vantor.chat://a"), LinkLineReader::State::waiting);
    EXPECT_EQ(reader.feed("uth\nmore\n"), LinkLineReader::State::line);
    EXPECT_EQ(reader.line(), QByteArray("com.vantor.chat://auth"));
    EXPECT_EQ(reader.feed("ignored\n"), LinkLineReader::State::line);
    EXPECT_EQ(reader.line(), QByteArray("com.vantor.chat://auth"));

    LinkLineReader atLimit;
    // The limit counts the bytes of the line without its newline, so a line of exactly that length
    // still passes.
    EXPECT_EQ(atLimit.feed(QByteArray(sb::kMaxLinkBytes, 'a') + '\n'), LinkLineReader::State::line);
    LinkLineReader overLimit;
    // A full line without its newline may still be completed, so the reader waits. One more byte
    // makes it overlong, and a newline after that does not bring it back.
    EXPECT_EQ(overLimit.feed(QByteArray(sb::kMaxLinkBytes, 'a')), LinkLineReader::State::waiting);
    EXPECT_EQ(overLimit.feed("a"), LinkLineReader::State::overlong);
    EXPECT_EQ(overLimit.feed("\n"), LinkLineReader::State::overlong);
}

TEST(SignInBrowserRunTest, OnlyAWellFormedAppLinkIsTaken) {
    struct Case {
        QByteArray line;
        bool taken;
    };
    // Only the form is judged: the scheme must match as a whole, in either case of letters, and a
    // space, a carriage return, a zero byte or broken UTF-8 refuses the line. The row with the
    // zero byte gives its length, 24, because a plain C string would end at the zero and look like
    // a good link.
    const Case cases[] = {
        {"com.vantor.chat://auth?state=s&token=t", true},
        {"com.vantor.chat://join?room=x", true},  // the flow decides what a link means
        {"COM.VANTOR.CHAT://auth?state=s", true},
        {"com.vantor.chat://auth?state=s&token=t\r", false},
        {"com.vantor.chat://auth?state=s token=t", false},
        {"com.vantor.chat.evil://auth?state=s&token=t", false},
        {"https://auth?state=s&token=t", false},
        {"", false},
        {QByteArray("com.vantor.chat://auth\0x", 24), false},
        {"com.vantor.chat://au\xc3th", false},
    };
    for (const auto& c : cases) EXPECT_EQ(appLinkFromLine(c.line).has_value(), c.taken) << c.line.toStdString();
}

TEST(SignInBrowserRunTest, TheRequestGoesThereAndBackAndOnlyWithinItsLimits) {
    // A request with every field filled, which the spoilt ones below are copied from. The Cyrillic
    // title shows that text beyond ASCII survives the trip.
    sb::Request r;
    r.start = QUrl(QStringLiteral("https://id.example.org/auth/google?chat=1&app_nonce=n"));
    r.scheme = QStringLiteral("com.vantor.chat");
    r.title = QStringLiteral("Войти через Google");
    r.size = QSize(480, 680);
    r.background = QStringLiteral("#1e2632");
    r.centre = QPoint(700, 450);
    const auto back = sb::decodeRequest(sb::encodeRequest(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->start, r.start);
    EXPECT_EQ(back->scheme, r.scheme);
    EXPECT_EQ(back->title, r.title);
    EXPECT_EQ(back->size, r.size);
    EXPECT_EQ(back->background, r.background);
    EXPECT_EQ(back->centre, r.centre);

    struct Case {
        const char* name;
        std::function<void(sb::Request&)> spoil;
    };
    // Each entry spoils one field of a good request, so that field is the reason for the refusal.
    const Case spoilt[] = {
        {"a file to start on", [](sb::Request& q) { q.start = QUrl(QStringLiteral("file:///etc/passwd")); }},
        {"a script to start on", [](sb::Request& q) { q.start = QUrl(QStringLiteral("javascript:alert(1)")); }},
        {"no scheme to catch", [](sb::Request& q) { q.scheme.clear(); }},
        {"a scheme with a colon", [](sb::Request& q) { q.scheme = QStringLiteral("com.vantor.chat:x"); }},
        {"a window of no size", [](sb::Request& q) { q.size = QSize(0, 0); }},
        {"a huge window", [](sb::Request& q) { q.size = QSize(100000, 680); }},
        {"not a colour", [](sb::Request& q) { q.background = QStringLiteral("red; x"); }},
    };
    for (const auto& c : spoilt) {
        sb::Request bad = r;
        c.spoil(bad);
        // The limits are tested where the request is read, so they hold for whatever bytes reach
        // the program's input.
        EXPECT_FALSE(sb::decodeRequest(sb::encodeRequest(bad))) << c.name;
    }
    EXPECT_FALSE(sb::decodeRequest("not json"));
    // Spaces before JSON are allowed and the request after them is good, so only the size can be
    // the reason here.
    EXPECT_FALSE(sb::decodeRequest(QByteArray(sb::kMaxRequestBytes + 1, ' ') + sb::encodeRequest(r)));
}

TEST(SignInBrowserRunTest, ThePreparationCarriesTheSchemeAndNothingElse) {
    const QByteArray line = sb::encodePreparation(QStringLiteral("com.vantor.chat"));
    // The newline matters because the request may follow on the same input; decoding takes the
    // line without it.
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(sb::decodePreparation(line.chopped(1)), QStringLiteral("com.vantor.chat"));
    // Besides broken JSON and bad schemes, a preparation with any extra start address is refused
    // whole, not read with the address left out. The last one is nothing but spaces, over the size
    // limit.
    const QByteArray refused[] = {
        "",
        "not json",
        R"({"scheme":"com.vantor.chat:x"})",
        R"({"scheme":""})",
        R"({"scheme":"com.vantor.chat\n"})",
        // An address never travels ahead of the tap.
        R"({"scheme":"com.vantor.chat","start":"https://id.example.org/auth/google?app_nonce=n"})",
        QByteArray(sb::kMaxRequestBytes + 1, ' '),
    };
    // Only the first 80 bytes go into the message, since one of these lines is longer than a whole
    // request may be.
    for (const QByteArray& bad : refused) EXPECT_FALSE(sb::decodePreparation(bad)) << bad.left(80).toStdString();
}

TEST(SignInBrowserRunTest, CatchesOnlyLinksOfTheGivenScheme) {
    const QString scheme = QStringLiteral("com.vantor.chat");
    EXPECT_TRUE(sb::isCaughtLink(QUrl(QStringLiteral("com.vantor.chat://auth?state=s")), scheme));
    // Schemes do not depend on the case of letters, and QUrl turns them into lower case when it
    // parses them.
    EXPECT_TRUE(sb::isCaughtLink(QUrl(QStringLiteral("COM.Vantor.Chat://auth")), scheme));
    EXPECT_FALSE(sb::isCaughtLink(QUrl(QStringLiteral("https://id.example.org/auth")), scheme));
    EXPECT_FALSE(sb::isCaughtLink(QUrl(QStringLiteral("com.vantor.chat.evil://auth")), scheme));
    // With no scheme given nothing is caught, so an empty setting does not turn into a match.
    EXPECT_FALSE(sb::isCaughtLink(QUrl(QStringLiteral("com.vantor.chat://auth")), QString()));
}

// ---- the system's processes, with scripts in place of the program

namespace {

// The directory and the program in it are deleted with this object, so it has to live for as long
// as the script may still be started.
struct Script {
    QTemporaryDir dir;
    QString path;
    explicit Script(const QByteArray& body) {
        path = dir.filePath(QStringLiteral("program"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body);
        // Closed before it is run: this writes out the buffer, and Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        // Without the owner's execute permission the system would not start it, and each test
        // would see a failed start.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

struct Seen {
    QByteArray output;
    std::optional<BrowserProcess::End> end;
    // A value that no exit status takes, so an end that never came is not mistaken for an exit
    // with 0.
    int status = -100;
    test::Told<int> ends;  // wakes a wait as the program ends
    // The handlers write into this object, so it must stay in place for as long as events may
    // come.
    BrowserProcess::Events events() {
        BrowserProcess::Events e;
        e.output = [this](const QByteArray& b) { output += b; };
        e.ended = [this](BrowserProcess::End how, int code) {
            end = how;
            status = code;
            // Told last, so that a wait it wakes finds the end and the status already set.
            ends.tell(code);
        };
        return e;
    }
    // The program is another process: real time only guards against one
    // that never ends.
    bool waitEnd() { return ends.waitForAny(10000) && end.has_value(); }
};

// Signal 0 sends nothing and only asks whether the process exists. One that has ended but has not
// been waited for still counts, so false means that it has been collected too. Numbers below 1 are
// kept out because kill() takes them for groups of processes; 0 is also what an unreadable pid
// file gives.
bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

} // namespace

TEST(SystemBrowserProcessTest, GivesTheRequestOnStandardInputAndReadsWhatComesBack) {
    // Answers with what it read, so the test sees the request went in whole.
    Script script("read -r line\nprintf 'com.vantor.chat://auth?got=%s\\n' \"${#line}\"\nexit 0\n");
    Seen seen;
    auto process = systemBrowserProcess();
    // Ten characters and a newline, which the shell's read takes off, hence got=10 below.
    process->start(script.path, "0123456789\n", seen.events());
    ASSERT_TRUE(seen.waitEnd());
    EXPECT_EQ(*seen.end, BrowserProcess::End::exited);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.output, QByteArray("com.vantor.chat://auth?got=10\n"));
}

TEST(SystemBrowserProcessTest, AProgramStartedAheadGetsTheRequestLaterAndOneThatEndedIsStartedAgain) {
    // Answers with the lengths of its two lines once the second comes.
    Script script("read -r prep\nread -r req\nprintf 'com.vantor.chat://auth?prep=%s&req=%s\\n' \"${#prep}\" \"${#req}\"\n");
    {
        Seen seen;
        auto process = systemBrowserProcess();
        // The two lines have different lengths, 3 and 7 without their newlines, so the answer
        // shows that both arrived and in which order.
        process->prestart(script.path, "012\n");
        EXPECT_TRUE(process->prestarted());
        process->start(script.path, "0123456\n", seen.events());
        ASSERT_TRUE(seen.waitEnd());
        EXPECT_EQ(*seen.end, BrowserProcess::End::exited);
        EXPECT_EQ(seen.output, QByteArray("com.vantor.chat://auth?prep=3&req=7\n"));
    }
    {
        // It ended before the tap: the tap starts it again, with its preparation.
        Script twice("if [ ! -e \"$(dirname \"$0\")/second\" ]; then echo $$ > \"$(dirname \"$0\")/pid\"; exit 5; fi\n"
                     "read -r prep\nread -r req\nprintf 'com.vantor.chat://auth?prep=%s&req=%s\\n' \"${#prep}\" \"${#req}\"\n");
        // On its first run the script finds no file named "second", writes down its pid and exits
        // with 5. Once that file exists, a run reads both lines and answers like the script above.
        auto process = systemBrowserProcess();
        process->prestart(twice.path, "012\n");
        const QString pidFile = twice.dir.filePath(QStringLiteral("pid"));
        auto firstPid = [&] {
            QFile f(pidFile);
            // A file that is not there yet, or is still empty, gives 0, which the wait below takes
            // as not started.
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        };
        // Waits until the first run is gone and collected, so that start() meets a program that
        // has really ended.
        ASSERT_TRUE(test::spinUntil([&] { return firstPid() > 0 && !alive(firstPid()); }, 10000));
        // Made only after the first run has ended; any earlier, that run could find it and stay to
        // wait for its lines.
        QFile second(twice.dir.filePath(QStringLiteral("second")));
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        second.close();
        Seen seen;
        process->start(twice.path, "0123456\n", seen.events());
        ASSERT_TRUE(seen.waitEnd());
        EXPECT_EQ(*seen.end, BrowserProcess::End::exited);
        // The test hands over the preparation only once, before the first run, so prep=3 shows
        // that the process kept it and gave it to the second run as well.
        EXPECT_EQ(seen.output, QByteArray("com.vantor.chat://auth?prep=3&req=7\n"));
    }
}

TEST(SystemBrowserProcessTest, AMissingProgramAndACrashAreToldApart) {
    {
        Seen seen;
        auto process = systemBrowserProcess();
        process->start(QDir::tempPath() + QStringLiteral("/no-such-sign-in-browser"), "{}", seen.events());
        ASSERT_TRUE(seen.waitEnd());
        // A program that cannot be started is still reported through the ended event, so whoever
        // waits for the end is not left waiting.
        EXPECT_EQ(*seen.end, BrowserProcess::End::failedToStart);
    }
    {
        // The shell sends the signal to itself, so the program dies of it instead of exiting with
        // a status.
        Script script("kill -SEGV $$\n");
        Seen seen;
        auto process = systemBrowserProcess();
        process->start(script.path, "{}", seen.events());
        ASSERT_TRUE(seen.waitEnd());
        EXPECT_EQ(*seen.end, BrowserProcess::End::crashed);
    }
}

TEST(SystemBrowserProcessTest, DroppingItEndsTheProgram) {
    // Started for an attempt, and started ahead while nobody tapped yet.
    for (const bool ahead : {false, true}) {
        // exec puts sleep in the shell's place under the same pid, so the pid in the file is that
        // of the process to be ended. It sleeps far longer than the test waits, so it does not end
        // by itself in between.
        Script script("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
        Seen seen;
        auto process = systemBrowserProcess();
        if (ahead) process->prestart(script.path, "{}\n");
        else process->start(script.path, "{}", seen.events());
        const QString pidFile = script.dir.filePath(QStringLiteral("pid"));
        // The pid is written by the script, so the file may be missing or empty for a while after
        // the start.
        ASSERT_TRUE(test::spinUntil([&] { return QFile(pidFile).size() > 0; }, 10000));
        QFile f(pidFile);
        f.open(QIODevice::ReadOnly);
        const qint64 pid = f.readAll().trimmed().toLongLong();
        // Makes sure that the check after the drop tells something: a wrong pid would look like an
        // ended program.
        ASSERT_TRUE(alive(pid));
        process.reset();
        // Asked right after the reset with no event loop in between, so the destructor itself has
        // to end the program and collect it before it returns.
        EXPECT_FALSE(alive(pid)) << "the program outlived its run, ahead: " << ahead;
        // This tells something in the first round only, where events were handed over; a program
        // started ahead has been given none.
        EXPECT_FALSE(seen.end.has_value()) << "no event after the end";
    }
}
