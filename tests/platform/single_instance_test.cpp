/*
 * Starts several instances on one socket path inside a single process and checks which becomes
 * primary and which hands its arguments over. The first claim listens on the path; a later claim
 * connects, sends one frame with a length in front, and the arguments come out of the first
 * instance's signal. QCoro::waitFor keeps the event loop turning meanwhile, which lets both ends
 * of a hand-over work on one thread. Other cases put something else in the way: a dead socket, a
 * plain file, an unusable folder, a peer that hangs up or broken frames.
 */
#include "platform/single_instance.h"
#include "support/temp_home.h"

#include <QCoroLocalSocket>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tolm;
using Outcome = SingleInstance::Outcome;

namespace {

// The order of the members matters: path is built from dir, and members are initialised in the
// order they are declared.
struct SingleInstanceTest : ::testing::Test {
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("instance"));
};

// A socket file with nobody listening, as a crashed instance leaves it.
void leaveStaleSocket(const QString& path) {
    // bind creates the socket file and close does not unlink it, so the file stays while a
    // connection to it is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The zeroed struct supplies the null after the name, so the path has to be shorter than
    // sun_path.
    std::memcpy(addr.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

} // namespace

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirst) {
    SingleInstance first(path);
    ASSERT_EQ(QCoro::waitFor(first.claim({"--autostart"})), Outcome::primary);
    EXPECT_TRUE(first.isListening());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // The empty string and the Cyrillic word must arrive unchanged and in their places: a coding
    // that drops empty items or narrows the text would fail here.
    const QStringList handed = {"com.vantor.chat://join/x?y=1", "--flag", "", "пример"};
    SingleInstance second(path);
    EXPECT_EQ(QCoro::waitFor(second.claim(handed)), Outcome::handedOver);
    EXPECT_FALSE(second.isListening());
    // No extra turn of the loop is needed: by the time the second claim reports handedOver, the
    // first has already emitted the signal.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toStringList(), handed);

    // And again with no arguments at all.
    SingleInstance third(path);
    EXPECT_EQ(QCoro::waitFor(third.claim({})), Outcome::handedOver);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1][0].toStringList(), QStringList());
}

TEST_F(SingleInstanceTest, SocketIsPrivateToTheUser) {
    SingleInstance first(path);
    ASSERT_EQ(QCoro::waitFor(first.claim({})), Outcome::primary);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask 077 picks the group and other bits, all of which must be clear; the owner's bits
    // are left open.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, RecoversWhatACrashedInstanceLeftBehind) {
    leaveStaleSocket(path);
    SingleInstance first(path);
    EXPECT_EQ(QCoro::waitFor(first.claim({})), Outcome::primary);
    EXPECT_TRUE(first.isListening());

    SingleInstance second(path);
    EXPECT_EQ(QCoro::waitFor(second.claim({"a"})), Outcome::handedOver);
}

TEST_F(SingleInstanceTest, RecoversFromAPlainFileInThePlace) {
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.close();
    SingleInstance first(path);
    EXPECT_EQ(QCoro::waitFor(first.claim({})), Outcome::primary);
    EXPECT_TRUE(first.isListening());
}

TEST_F(SingleInstanceTest, EmptyPathRunsWithoutTheCheck) {
    // Braces are needed: with round brackets this line would declare a function that returns a
    // SingleInstance.
    SingleInstance alone{QString()};
    EXPECT_EQ(QCoro::waitFor(alone.claim({})), Outcome::primary);
    EXPECT_FALSE(alone.isListening());
}

// Without a usable runtime folder the check still holds, in a private folder.
TEST_F(SingleInstanceTest, AnUnusableRuntimeFolderFallsBackToAPrivateOne) {
    const QString readOnly = dir.file(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Mode 0500: the folder can be listed and entered, but no socket can be created in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString fallback = dir.file(QStringLiteral("data/com.vantor.chat"));
    // Three ways to be unusable: no path, a path that does not exist, and a folder without write
    // permission. Each pass claims the same fallback path, so the instances of the pass before
    // must have given it up when they went out of scope.
    for (const QString& runtime : {QString(), dir.file(QStringLiteral("missing")), readOnly}) {
        SCOPED_TRACE(runtime.toStdString());
        if (runtime == readOnly && QFileInfo(readOnly).isWritable()) continue;  // root writes anywhere
        const QString serverPath = SingleInstance::serverPathIn(runtime, fallback);
        EXPECT_EQ(serverPath, fallback + QStringLiteral("/instance"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fallback).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        SingleInstance first(serverPath);
        EXPECT_EQ(QCoro::waitFor(first.claim({})), Outcome::primary);
        SingleInstance second(serverPath);
        EXPECT_EQ(QCoro::waitFor(second.claim({QStringLiteral("com.vantor.chat://x")})), Outcome::handedOver);
    }
    const QString usable = dir.file(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(usable));
    // In the runtime folder the file name itself carries the application id; in the fallback the
    // folder carries it and the file is plain "instance".
    EXPECT_EQ(SingleInstance::serverPathIn(usable, fallback), usable + QStringLiteral("/com.vantor.chat.instance"));
}

TEST_F(SingleInstanceTest, AnInstanceThatHangsUpWithoutAnswerFails) {
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(path));
    QObject::connect(&mute, &QLocalServer::newConnection, [&] {
        while (auto* s = mute.nextPendingConnection()) s->abort();
    });
    SingleInstance second(path);
    // The timeout is far longer than a hang-up takes, so the closed connection is what should end
    // the claim.
    EXPECT_EQ(QCoro::waitFor(second.claim({"x"}, std::chrono::seconds(30))), Outcome::failed);
    EXPECT_FALSE(second.isListening());
}

TEST_F(SingleInstanceTest, MalformedHandOversAreDroppedAndTheNextOneWorks) {
    SingleInstance first(path);
    ASSERT_EQ(QCoro::waitFor(first.claim({})), Outcome::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // Four bytes of big-endian length, then the body: "[1,2]" becomes 00 00 00 05 and its five
    // characters.
    const auto frame = [](const QByteArray& body) {
        QByteArray f(4, Qt::Uninitialized);
        qToBigEndian(static_cast<quint32>(body.size()), f.data());
        return f + body;
    };
    // Only a header, announcing one byte more than allowed, with no body behind it. The instance
    // has to refuse on the length alone; waiting for the body would leave the connection open.
    QByteArray tooLong(4, Qt::Uninitialized);
    qToBigEndian<quint32>(SingleInstance::kMaxMessage + 1, tooLong.data());
    for (const QByteArray& bad : {frame("{\"a\":1}"), frame("[1,2]"), frame("not json"), tooLong}) {
        QLocalSocket raw;
        raw.connectToServer(path);
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(bad);
        raw.flush();
        // The instance hangs up without an answer.
        EXPECT_TRUE(raw.state() == QLocalSocket::UnconnectedState ||
                    QCoro::waitFor(qCoro(raw).waitForDisconnected(std::chrono::seconds(5))))
            << bad.constData();
        // The hang-up must come without a reply, or a sender could take its message as accepted.
        EXPECT_EQ(raw.bytesAvailable(), 0);
    }
    EXPECT_EQ(received.size(), 0);

    SingleInstance second(path);
    EXPECT_EQ(QCoro::waitFor(second.claim({"ok"})), Outcome::handedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toStringList(), QStringList{"ok"});
}

TEST(HandOverCodingTest, RoundTripsAndRejectsOtherShapes) {
    QStringList out;
    const QStringList args = {"a", "", "com.vantor.chat://x"};
    const QByteArray frame = encodeHandOver(args);
    // The length counts the body only, not its own four bytes, and decodeHandOver likewise expects
    // the body without them.
    EXPECT_EQ(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    ASSERT_TRUE(decodeHandOver(frame.mid(4), &out));
    EXPECT_EQ(out, args);
    // Nothing but a complete array of strings passes: one number or null among the items refuses
    // the whole message.
    for (const char* bad : {"", "{}", "[\"a\",2]", "[null]", "[\"a\""}) EXPECT_FALSE(decodeHandOver(bad, &out)) << bad;
}
