#pragma once
// A private temporary folder for one test, removed afterwards.

#include <QTemporaryDir>
#include <QString>

namespace tolm::test {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/tolm-test-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace tolm::test
