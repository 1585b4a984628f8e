#pragma once
// One running instance per user. The first start listens on a local socket in
// the user's private runtime folder; a later start hands its command-line
// arguments to it there and ends.

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tolm {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        primary,     // this process is the running instance (or runs alone)
        handedOver,  // another instance runs and took the arguments: end now
        failed,      // another instance runs but did not take them
    };

    // serverPath: the socket's full path; empty runs without the check.
    explicit SingleInstance(QString serverPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // <runtime folder>/com.vantor.chat.instance; the runtime folder is the
    // user's private one (XDG_RUNTIME_DIR). When it cannot be used, a
    // private folder of the app's in the user's data folder holds the socket,
    // so that a second start still finds the first. Empty when neither can.
    static QString defaultServerPath();
    // The same choice between the given folders (privateFolder is made with
    // mode 0700 when used).
    static QString serverPathIn(const QString& runtime, const QString& privateFolder);

    // Becomes the running instance, recovering the socket a crashed instance
    // left behind, or hands the arguments to the instance that runs.
    QCoro::Task<Outcome> claim(QStringList arguments,
                               std::chrono::milliseconds timeout = std::chrono::seconds(3));

    bool isListening() const;
    QString serverPath() const { return serverPath_; }

    // Largest hand-over accepted, in bytes.
    static constexpr int kMaxMessage = 256 * 1024;

Q_SIGNALS:
    // Arguments handed over by a later start, in their order.
    void argumentsReceived(const QStringList& arguments);

private:
    void acceptConnection();
    void readFrom(QLocalSocket* socket);
    bool listen();

    QString serverPath_;
    std::unique_ptr<QLocalServer> server_;
};

// The hand-over's wire form: a 4-byte big-endian length, then a JSON array of
// strings. decode answers false for anything else.
QByteArray encodeHandOver(const QStringList& arguments);
bool decodeHandOver(const QByteArray& body, QStringList* arguments);

} // namespace tolm
