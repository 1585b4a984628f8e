#pragma once
// How a screen opens the photo editor or the avatar crop without including
// their headers: the composition root binds the openers
// (features/photo_editor). Each answers a PhotoEditResult: none when the
// user cancelled, one without a photo when the picture is used as picked,
// one with an EditedPhoto when that JPEG goes instead.

#include "base/registry/registry.h"
#include "data/photo/photo_edit.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

enum class EditorTab { crop, draw, text };

struct PhotoEditorRequest {
    QString name;  // the picked file's name: the base of the edited file's
    QString path;  // the picture file the user chose
    bool orUnchanged = false;  // an undecodable file answers "unchanged" rather than none
    EditorTab tab = EditorTab::crop;
};

using PhotoEditorOpener =
    std::function<QCoro::Task<std::optional<PhotoEditResult>>(QPointer<QWidget> from, PhotoEditorRequest request)>;
using AvatarCropOpener = std::function<QCoro::Task<std::optional<PhotoEditResult>>(
    QPointer<QWidget> from, QString name, QString path)>;

struct PhotoOpeners {
    PhotoEditorOpener editor;      // empty: no editor bound (nothing to edit with)
    AvatarCropOpener avatarCrop;   // empty: pictures are used as picked
};

extern const Provider<PhotoOpeners> photoOpenersProvider;

} // namespace tolm
