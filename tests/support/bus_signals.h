#pragma once
// Records the D-Bus signals of one name that reach a connection, from any
// sender, as a desktop's media widget would hear them.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <vector>

namespace tolm::test {

class BusSignals : public QObject {
    Q_OBJECT
public:
    BusSignals(QDBusConnection connection, const QString& path, const QString& interface, const QString& name);
    ~BusSignals() override;

    std::vector<QDBusMessage> received;

public Q_SLOTS:
    void take(const QDBusMessage& message);

private:
    QDBusConnection connection_;
    QString path_, interface_, name_;
};

} // namespace tolm::test
