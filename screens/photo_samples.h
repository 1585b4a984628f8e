/*
 * Paints one picture in memory and opens the avatar crop and the photo editor on it, so neither
 * sample reads an image file. Both screens pass through samplePhotoPage after they are built; the
 * editor is then driven through its own calls, which depend on the tab asked for.
 */
#pragma once
// The avatar crop and the photo editor over a drawn sample photo.

#include "features/photo_editor/avatar_crop_screen.h"
#include "features/photo_editor/photo_editor_screen.h"

#include <QLinearGradient>
#include <QPainter>

namespace tolm::screens {

inline QImage samplePhotoPicture() {
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(70, 130, 210));
    sky.setColorAt(0.6, QColor(250, 200, 140));
    sky.setColorAt(1, QColor(60, 110, 60));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(1150, 380), 150, 150);
    p.setBrush(QColor(40, 70, 40));
    p.drawRect(0, 900, 1600, 300);
    return image;
}

// As a plain child, so that the page renders inside its frame.
template <class Page>
Page* samplePhotoPage(Page* page) {
    page->setWindowFlags(Qt::Widget);
    return page;
}

inline QWidget* avatarCropSample(QWidget* parent) {
    return samplePhotoPage(new AvatarCropScreen(samplePhotoPicture(), QStringLiteral("IMG_0001.HEIC"), nullptr, parent));
}

inline QWidget* photoEditorSample(QWidget* parent, EditorTab tab) {
    auto* editor = samplePhotoPage(
        new PhotoEditorScreen(samplePhotoPicture(), QStringLiteral("IMG_0001.HEIC"), EditorTab::crop, nullptr, parent));
    if (tab == EditorTab::crop) {
        editor->setCrop(editor->crop().leaning(6).held(4.0 / 3));
    } else {
        editor->openTab(tab);
        PaintStroke stroke{PaintTool::pen, QColor(0xFFFF453A), 14, {}};
        // Thirty points run from x 300 to 1025 in steps of 25, while y climbs from 700 to 772 and
        // drops back after five points: i = 7 gives (475, 736).
        for (int i = 0; i < 30; ++i) stroke.points.push_back(QPointF(300 + i * 25, 700 + (i % 5) * 18));
        // edit is a copy, so the stroke reaches the editor only when change hands it back.
        PhotoEdit edit = editor->edit();
        edit.strokes.push_back(stroke);
        editor->change(edit);
        editor->addText(QStringLiteral("Sunset"));
    }
    return editor;
}

} // namespace tolm::screens
