#pragma once
// The desktop's file actions of the message menu: saving a received file
// elsewhere through the save dialog, and putting a received picture on the
// clipboard as an image.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tolm {

class DesktopFileActions {
public:
    virtual ~DesktopFileActions() = default;
    // Offers the save dialog with the suggested name; true once the file was
    // written where the user chose, false when cancelled or anything failed.
    virtual QCoro::Task<bool> saveAs(QString path, QString suggestedName) = 0;
    // Puts the picture in the file on the clipboard; false when it is no picture.
    virtual QCoro::Task<bool> copyImage(QString path) = 0;
};

// Over Qt: the platform's save dialog (or the chooser a test gives) and the
// application clipboard.
class PluginDesktopFileActions final : public DesktopFileActions {
public:
    // Answers the chosen path for a suggested name, empty when cancelled.
    using Chooser = std::function<QString(const QString& suggestedName)>;
    explicit PluginDesktopFileActions(Chooser choose = {});
    QCoro::Task<bool> saveAs(QString path, QString suggestedName) override;
    QCoro::Task<bool> copyImage(QString path) override;

private:
    Chooser choose_;
};

extern const Provider<std::shared_ptr<DesktopFileActions>> desktopFileActionsProvider;

} // namespace tolm
