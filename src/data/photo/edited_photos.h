#pragma once
// The photo editor's file side: decodes a picked picture for the editor
// screens (within the app's picture limits) and saves an edit as a JPEG file
// in a new folder of its own under "edited", which the caller then sends or
// uploads. Decoding, rendering and encoding run off the UI thread.

#include "base/registry/registry.h"
#include "data/photo/photo_edit.h"

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tolm {

class Worker;

// Pictures are decoded at no more than this on their long side.
inline constexpr int kEditedOpenMaxSide = 2560;

class EditedPhotos {
public:
    virtual ~EditedPhotos() = default;
    // The first frame of the picture file, or none when it is missing,
    // unreadable, not a picture or past the picture limits.
    virtual QCoro::Task<std::optional<QImage>> open(QString path) = 0;
    // Renders edit over image at no more than maxSide, writes the JPEG; a
    // failure throws (std::runtime_error) and returns nothing partial.
    virtual QCoro::Task<EditedPhoto> save(QImage image, PhotoEdit edit, QString name, int maxSide = 2560) = 0;
};

class DeviceEditedPhotos final : public EditedPhotos {
public:
    // root: the private folder that holds "edited".
    explicit DeviceEditedPhotos(QString root);
    ~DeviceEditedPhotos() override;
    QCoro::Task<std::optional<QImage>> open(QString path) override;
    QCoro::Task<EditedPhoto> save(QImage image, PhotoEdit edit, QString name, int maxSide = 2560) override;

    // The decoding step itself (what open runs off the UI thread).
    static std::optional<QImage> decode(const QString& path);

private:
    QString root_;
    std::atomic<int> saves_{0};
    std::unique_ptr<Worker> worker_;
};

// The saved file's name: the base without its last extension + ".jpg"
// ("photo.jpg" when that is empty); folders are dropped.
QString editedName(const QString& name);

// The app's store, in the user's own temporary folder (mode 0700).
extern const Provider<std::shared_ptr<EditedPhotos>> editedPhotosProvider;

} // namespace tolm
