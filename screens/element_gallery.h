#pragma once
// Sheets that show each shared screen element with fixture data, for the
// offscreen renderer.

#include "widgets/theme/theme.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tolm {

struct GalleryEntry {
    QString name;
    // Builds the sheet under a scope of the given theme.
    std::function<std::unique_ptr<QWidget>(const Theme&)> make;
};

const std::vector<GalleryEntry>& elementGallery();
// The settings page and phone login elements (kit_gallery.cpp), part of the above.
std::vector<GalleryEntry> kitGallery();

// The file names the gallery writes: element-<name>-<light|night>.png.
std::vector<QString> elementGalleryFiles();

} // namespace tolm
