#pragma once
// The bottom sheet that picks a new picture for a group, channel or profile:
// from the gallery, from the camera, or removing the current one.

#include "data/models.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

namespace tolm {

enum class AvatarSource { gallery, camera, remove };

// The result: a new picture, or none to remove the current one.
struct AvatarChoice {
    std::optional<OutgoingFile> file;
};

// The picking side the sheet hands off to (the media picker and the square
// crop of the photo editor).
class AvatarPicking {
public:
    virtual ~AvatarPicking() = default;
    // The picked file, none when nothing was picked; a failure throws.
    virtual QCoro::Task<std::optional<OutgoingFile>> pick(AvatarSource source) = 0;
    // The cropped picture, none when the crop was cancelled, the file itself
    // unchanged when the crop could not read it. The crop opens over context.
    virtual QCoro::Task<std::optional<OutgoingFile>> crop(QPointer<QWidget> context, OutgoingFile picked) = 0;
};

class AvatarSourceSheet : public QDialog {
    Q_OBJECT
public:
    AvatarSourceSheet(bool hasPicture, QWidget* parent = nullptr);
    std::optional<AvatarSource> chosen() const { return chosen_; }
    void choose(AvatarSource source);
    int rowCount() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<AvatarSource> chosen_;
    int rows_ = 0;
};

// Opens the sheet and follows the choice; none when nothing changes. A
// failed pick or a file that is not a readable picture shows "Something
// went wrong" and yields none.
QCoro::Task<std::optional<AvatarChoice>> chooseAvatar(QWidget* parent, bool hasPicture, AvatarPicking& picking);
// The same after the sheet: what the chosen source leads to.
QCoro::Task<std::optional<AvatarChoice>> followAvatarSource(QWidget* parent, AvatarSource source,
                                                            AvatarPicking& picking);

} // namespace tolm
