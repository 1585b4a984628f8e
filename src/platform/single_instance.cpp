/*
 * Lets a second start of the program pass its arguments to the running one over a local socket.
 * claim() connects first: if the connection stands, it sends one frame and waits for the
 * acknowledging byte; otherwise it takes the primary role and tries to listen. On the listening
 * side, acceptConnection() wires up each socket, and readFrom() waits for a whole frame,
 * acknowledges it and emits argumentsReceived. A frame is a 4-byte big-endian length followed by a
 * compact JSON array of strings.
 */
#include "platform/single_instance.h"

#include "base/pause.h"
#include "platform/files.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace tolm {
namespace {

constexpr char kAck = 'k';
// A connection that sends nothing useful is dropped after this long.
constexpr int kConnectionLifeMs = 5000;

// Waits until the other side answers, hangs up, or the time is up.
QCoro::Task<void> untilAnswered(QLocalSocket& socket, std::chrono::milliseconds timeout) {
    // An answer or hang-up that came before the connects below would raise no new signal, so it is
    // checked for first.
    if (socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState) co_return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeout);
    // Both signals restart the same timer at zero, so one co_await covers answer, hang-up and
    // timeout.
    QObject::connect(&socket, &QLocalSocket::readyRead, &wake, [&wake] { wake.start(0); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &wake, [&wake] { wake.start(0); });
    co_await untilFired(wake);
}

} // namespace

// For the single argument "a" the body is the 5 bytes ["a"], so the frame is 00 00 00 05 and then
// the body, 9 bytes in all.
QByteArray encodeHandOver(const QStringList& arguments) {
    const QByteArray body =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
    return frame + body;
}

// Writes to *arguments only when the whole body is good; a single element that is not a string
// refuses it all.
bool decodeHandOver(const QByteArray& body, QStringList* arguments) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return false;
    QStringList out;
    for (const auto& v : doc.array()) {
        if (!v.isString()) return false;
        out << v.toString();
    }
    *arguments = std::move(out);
    return true;
}

SingleInstance::SingleInstance(QString serverPath, QObject* parent)
    : QObject(parent), serverPath_(std::move(serverPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return serverPathIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                        data.isEmpty() ? QString() : data + QStringLiteral("/com.vantor.chat"));
}

// Prefers a writable runtime folder and falls back to the private one. An empty result means that
// neither can be used; claim() then returns primary without locking or listening.
QString SingleInstance::serverPathIn(const QString& runtime, const QString& privateFolder) {
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isDir() && info.isWritable())
        return runtime + QStringLiteral("/com.vantor.chat.instance");
    if (privateFolder.isEmpty() || !makeFolder(privateFolder, FileAccess::owner)) return {};
    // A folder that was there already must still be ours alone.
    QFile::setPermissions(privateFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return privateFolder + QStringLiteral("/instance");
}

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverPath_)) {
        qWarning().noquote() << "Tolm: cannot listen for other starts:" << server_->errorString();
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection() {
    // One newConnection signal may stand for several waiting sockets, so the queue is drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket is the timer's context object, so the timeout is dropped if the socket is
        // deleted earlier.
        QTimer::singleShot(kConnectionLifeMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
        // Bytes that arrived before readyRead was connected may raise no further signal.
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4) return;
    uchar header[4];
    // Peeking leaves the header in the buffer, so this method can start over on each readyRead.
    // With a length of 20, nothing is consumed until 24 bytes are there.
    socket->peek(reinterpret_cast<char*>(header), 4);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length > static_cast<quint32>(kMaxMessage)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(length)) return;
    socket->read(4);
    QStringList arguments;
    if (!decodeHandOver(socket->read(length), &arguments)) {
        socket->abort();
        return;
    }
    // The acknowledgement goes out before the signal, so the other start does not wait for
    // whatever the receivers do with the arguments.
    socket->write(QByteArray(1, kAck));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT argumentsReceived(arguments);
}

QCoro::Task<SingleInstance::Outcome> SingleInstance::claim(QStringList arguments,
                                                           std::chrono::milliseconds timeout) {
    if (serverPath_.isEmpty()) co_return Outcome::primary;

    // The lock keeps two starts at the same moment from both taking over a
    // socket; when it cannot be had, going on without it is the lesser harm.
    QLockFile lock(serverPath_ + QStringLiteral(".lock"));
    // Blocks this thread for at most the timeout. A lock that was gained is held until the
    // coroutine ends, past listen(), so the next start to get it finds the server already there.
    lock.tryLock(static_cast<int>(timeout.count()));

    QLocalSocket socket;
    socket.connectToServer(serverPath_);
    if (socket.state() == QLocalSocket::ConnectingState)
        socket.waitForConnected(static_cast<int>(timeout.count()));

    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.write(encodeHandOver(arguments));
        socket.flush();
        co_await untilAnswered(socket, timeout);
        // Empty after a timeout or a hang-up. The outcome is then failed and not primary, because
        // something did accept the connection and its socket must not be taken over.
        const QByteArray answer = socket.read(1);
        socket.abort();
        co_return answer == QByteArray(1, kAck) ? Outcome::handedOver : Outcome::failed;
    }

    // Nobody answers: any socket file left there is a crashed instance's.
    const auto error = socket.error();
    // These two errors mean that no one is listening. After any other, such as a timeout, the file
    // is left alone, since a busy instance may still own it.
    if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError)
        QLocalServer::removeServer(serverPath_);
    // A start that cannot listen still counts as primary; listen() has logged the reason.
    listen();
    co_return Outcome::primary;
}

} // namespace tolm
