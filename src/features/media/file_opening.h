#pragma once
// Opening a message's file: fetched through the chat service, then on the
// desktop kept in the Downloads folder and put through the launch check,
// which may ask the user first; on a phone the Android-package question.

#include "base/registry/watched.h"
#include "data/group_ref.h"
#include "data/models.h"
#include "features/media/launch_check.h"
#include "platform/app_places.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace tolm {

class FileOpener;
class SettingsController;

// What opening a received file uses: the media to fetch it, the opener, who
// is trusted, and the settings of the launch check.
struct FileOpeningUses {
    GroupRef<MediaOps> media;
    std::shared_ptr<FileOpener> opener;
    Watched<ServiceAccountIds> serviceAccounts;
    // Whether the person is in the verified set.
    std::function<bool(const QString& userId)> verified;
    // The settings controller as it is now (it may be made again while a
    // question is up).
    std::function<std::shared_ptr<SettingsController>()> settings;
};

inline const QString kAndroidPackageType = QStringLiteral("application/vnd.android.package-archive");

// The type to open a file as: by its extension when that is known, else the
// attachment's own type unless it is an Android package, else none.
std::optional<QString> typeToOpen(const QString& path, const std::optional<QString>& attachmentMimeType);
// An Android package from anyone but the service's own accounts.
bool askBeforeOpening(const std::optional<QString>& mimeType, const QString& senderId, const ServiceAccountIds& ids);

// The question before a file the launch check warns about: the message with
// the extension in bold, a remember box, Cancel and the confirm button.
class LaunchQuestion : public ThemedDialog {
    Q_OBJECT
public:
    // extension without its dot, lower-case.
    LaunchQuestion(LaunchCheck verdict, const QString& extension, QWidget* parent = nullptr);
    QLabel* body() const { return body_; }
    QCheckBox* remember() const { return remember_; }
    DialogButton* sure() const { return sure_; }
    DialogButton* cancel() const { return cancel_; }

private:
    QLabel* body_;
    QCheckBox* remember_;
    DialogButton* cancel_;
    DialogButton* sure_;
};

// True: confirmed with remember ticked; false: confirmed; none: cancelled.
QCoro::Task<std::optional<bool>> askToLaunch(QWidget* parent, LaunchCheck verdict, QString extension);

// Opens a received file on the computer: a copy in the Downloads folder
// (kept even when the user then declines), the launch check with the
// sender's trust and the user's settings, the question for a warning (its
// remembered answer saved in the settings), then the file opener. True or
// false is the opener's answer; none when the user declined or the view went.
QCoro::Task<std::optional<bool>> openOnComputer(QPointer<QWidget> view, FileOpeningUses uses, QString path,
                                                QString senderId);

// The tap on a file message: downloads the file with progress, then opens
// it as the layout does. Failures of the chat service show their snack;
// an application that cannot be found shows "No app to open this file".
QCoro::Task<> downloadAndOpen(QPointer<QWidget> view, FileOpeningUses uses, QString chatId,
                              ChatMessagePtr message, std::function<void(double)> onProgress = {},
                              bool desktopLayout = platformIsDesktop);

} // namespace tolm
