#pragma once
// Received files the user opens keep a copy in the Downloads folder, under
// the app's own sub-folder; a copy that is already there is reused, a
// different file of the same name gets " (n)" before its extension.

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tolm {

class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's Downloads folder joined with "Tolm by Vantor"; none when
// the platform has no Downloads folder.
std::optional<QString> downloadsFolder();

// The path of a copy of file inside folder (created with its parents).
// Throws FileSystemError when the folder cannot be made or the copy fails.
QString keepIn(const QString& folder, const QString& file);

// Whether two files hold the same bytes. Up to 8 MiB both are compared
// whole; longer ones by their first and last 64 KiB, which is enough to
// tell a re-download from a different file of the same length.
bool sameFileContent(const QString& a, const QString& b);

// Hands an absolute local path to the desktop's default application; false
// for a relative path (nothing is started) or when no application took it.
bool openWithDesktop(const QString& path);

// Shows the file selected in the desktop's file manager (the freedesktop
// FileManager1 service); false for a relative path or when no file manager
// answered.
QCoro::Task<bool> showInFileManager(QString path);

} // namespace tolm
