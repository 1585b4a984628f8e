/*
 * Copies a received file to a place the user picks, or its picture to the clipboard. Neither
 * coroutine awaits anything, so files are read and written on the calling thread, and failures
 * come back as false.
 */
#include "features/media/desktop_file_actions.h"

#include "platform/files.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace tolm {

PluginDesktopFileActions::PluginDesktopFileActions(Chooser choose) : choose_(std::move(choose)) {
    if (!choose_)
        choose_ = [](const QString& suggested) {
            // The dialog opens in the Downloads folder, with the sender's name made safe.
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
            return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                QDir(folder).filePath(suggested));
        };
}

QCoro::Task<bool> PluginDesktopFileActions::saveAs(QString path, QString suggestedName) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) co_return false;
    // Read in full before the dialog opens, so what is saved does not depend on the source still
    // being there once the user has chosen.
    const QByteArray bytes = source.readAll();
    source.close();
    // The name is made safe before any chooser sees it, a given one included.
    const QString target = choose_(safeFileName(suggestedName));
    if (target.isEmpty()) co_return false;
    // Written beside the target and renamed into place: no half file on failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) co_return false;
    // A short write, as on a full disk, gives up the temporary file and leaves an existing target
    // as it was.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        co_return false;
    }
    co_return out.commit();
}

QCoro::Task<bool> PluginDesktopFileActions::copyImage(QString path) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) co_return false;
    // The format is found from the bytes, so a wrong or absent file extension does not matter.
    const QImage image = QImage::fromData(source.readAll());
    if (image.isNull()) co_return false;
    QApplication::clipboard()->setImage(image);
    co_return true;
}

const Provider<std::shared_ptr<DesktopFileActions>> desktopFileActionsProvider(
    QStringLiteral("desktopFileActionsProvider"),
    [](Ref&) -> std::shared_ptr<DesktopFileActions> { return std::make_shared<PluginDesktopFileActions>(); });

} // namespace tolm
