#pragma once
// The photo library the attachment sheet pages through, and the pickers the
// attach flow hands off to (the camera and the file picker). On this desktop
// the library is the user's pictures and videos folders, newest first; the
// file picker is the system's file dialog; there is no camera.

#include "base/registry/registry.h"
#include "base/task_scope.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

// One photo or video of the library; equal when the ids are equal.
struct GalleryItem {
    QString id;
    bool video = false;
    std::chrono::seconds duration{0};
    int width = 0;
    int height = 0;
    std::optional<QString> mimeType;

    bool operator==(const GalleryItem& other) const { return id == other.id; }
};

enum class GalleryAccess { all, limited, denied };

inline constexpr int kGalleryPage = 90;

class Worker;

class Gallery {
public:
    // threads: how many pictures are read and decoded side by side.
    explicit Gallery(int threads = 1);
    virtual ~Gallery();
    // Asks for the library's permission.
    virtual QCoro::Task<GalleryAccess> access() = 0;
    // Up to kGalleryPage items, newest first, from offset (0 reads the library again).
    virtual QCoro::Task<std::vector<GalleryItem>> recent(int offset) = 0;
    // An encoded square thumbnail of about side pixels; none when the item is gone.
    virtual QCoro::Task<std::optional<QByteArray>> thumbnail(GalleryItem item, int side) = 0;
    // The item's local file; none when it is gone.
    virtual QCoro::Task<std::optional<QString>> file(GalleryItem item) = 0;
    // The system page where the permission is granted.
    virtual void openSettings() {}
    // Decodes picture bytes (a thumbnail) on the gallery's threads; none
    // when they do not decode.
    QCoro::Task<std::optional<QImage>> decode(QByteArray bytes);

protected:
    // The gallery's threads, started at the first use.
    Worker& workers();

private:
    int threads_;
    std::unique_ptr<Worker> workers_;  // its jobs hold no gallery state
};

// A grid of tiles asks for a screenful of thumbnails at once.
int galleryThreads();

// The pictures and videos under the given folders (by default the user's
// pictures and videos folders), newest first by modification time. Reading
// the folders, thumbnails and sizes runs on the gallery's threads.
class PhotoManagerGallery final : public Gallery {
public:
    explicit PhotoManagerGallery(QStringList folders = {}, int threads = galleryThreads());
    QCoro::Task<GalleryAccess> access() override;
    QCoro::Task<std::vector<GalleryItem>> recent(int offset) override;
    QCoro::Task<std::optional<QByteArray>> thumbnail(GalleryItem item, int side) override;
    QCoro::Task<std::optional<QString>> file(GalleryItem item) override;

private:
    QStringList folders_;
    std::shared_ptr<const std::vector<GalleryItem>> album_;  // as listed at the last offset 0
    TaskScope tasks_;  // last: a listing that ends after the gallery went stops
};

// A file chosen by a picker.
struct PickedMedia {
    QString path;
    QString name;
    std::optional<QString> mimeType;
    bool image = false;
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const PickedMedia&) const = default;
};

class MediaPicker {
public:
    virtual ~MediaPicker() = default;
    // None when cancelled; a failure throws.
    virtual QCoro::Task<std::optional<PickedMedia>> takePhoto() = 0;
    virtual QCoro::Task<std::optional<PickedMedia>> pickFile() = 0;
    // Several files at once (the desktop's picker); empty when cancelled.
    virtual QCoro::Task<std::vector<PickedMedia>> pickFiles() = 0;
};

// The system's file dialog; this machine has no camera to take photos with.
class DeviceMediaPicker final : public MediaPicker {
public:
    QCoro::Task<std::optional<PickedMedia>> takePhoto() override;
    QCoro::Task<std::optional<PickedMedia>> pickFile() override;
    QCoro::Task<std::vector<PickedMedia>> pickFiles() override;
};

// Whether a file is a picture by its name and type.
bool isImageFile(const QString& name, const std::optional<QString>& mimeType);
// A picked file of the file picker: its base name, and the picture's size
// read from its header when it is one.
PickedMedia pickedFile(const QString& path);

// The shared defaults, also for holders outside the provider tree.
std::shared_ptr<Gallery> deviceGallery();
std::shared_ptr<MediaPicker> deviceMediaPicker();

extern const Provider<std::shared_ptr<Gallery>> galleryProvider;
extern const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider;

} // namespace tolm
