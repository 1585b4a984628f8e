/*
 * Builds the two screens used for posting a story from fixed data. The privacy sheet takes its
 * people from callbacks and is set in a dimmed TallSheetFrame; the composer takes a still painted
 * here and encoded as PNG. Both are turned from windows into child widgets, so that they are drawn
 * as part of the parent's picture.
 */
#pragma once
// Posting a story: the audience sheet on its main page (contacts with two
// people excepted) and on the selected people's list, and the composer with
// a video's still and a caption.

#include "features/stories/story_composer.h"
#include "features/stories/story_privacy_sheet.h"
#include "groups_samples.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>

namespace tolm::screens {

inline StoryPrivacySheet::Uses storyPrivacySampleUses() {
    StoryPrivacySheet::Uses uses;
    // The ids tie the samples together: the sheet's exceptions {11, 14}, the toggled 12 and the
    // close friend 13 all refer to people in this list.
    uses.people = [] {
        return std::vector<StoryPerson>{{11, QStringLiteral("Anna Petrova"), std::nullopt, std::nullopt},
                                        {12, QStringLiteral("Boris Ivanov"), std::nullopt, std::nullopt},
                                        {13, QStringLiteral("Mikhail Orlov"), std::nullopt, std::nullopt},
                                        {14, QStringLiteral("Olga Sokolova"), std::nullopt, std::nullopt}};
    };
    uses.closeFriends = []() -> QCoro::Task<std::vector<StoryPerson>> {
        co_return std::vector<StoryPerson>{{13, QStringLiteral("Mikhail Orlov"), std::nullopt, std::nullopt}};
    };
    return uses;
}

// The sheet fills the frame's lower part, as tall as it wants.
class TallSheetFrame final : public QWidget {
public:
    // Changing the parent or the window flags hides a widget, so show() has to come last.
    TallSheetFrame(QWidget* parent, QWidget* sheet) : QWidget(parent), sheet_(sheet) {
        sheet_->setParent(this);
        sheet_->setWindowFlags(Qt::Widget);
        sheet_->show();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int w = std::min(width(), 640);
        // The sheet gets the larger of its hint and its minimum, but never more than the frame: in
        // a frame 800 high, a hint of 500 and a minimum of 600 give a height of 600, starting at y
        // = 200.
        const int h = std::min(height(), std::max(sheet_->sizeHint().height(), sheet_->minimumHeight()));
        sheet_->setGeometry((width() - w) / 2, height() - h, w, h);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }

private:
    QWidget* sheet_;
};

inline QWidget* storyPrivacySheetSample(QWidget* parent, bool list) {
    auto* sheet = new StoryPrivacySheet(storyPrivacySampleUses(), StoryPrivacy{StoryPrivacyKind::contacts, {11, 14}},
                                        {}, parent);
    if (list) {
        // The kind is switched first, so that the toggle applies to the selected people and not to
        // the contacts' exceptions.
        sheet->choose(StoryPrivacyKind::selected);
        sheet->toggle(12);
    }
    return new TallSheetFrame(parent, sheet);
}

inline QWidget* storyComposerSample(QWidget* parent) {
    QImage still(720, 1280, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved below.
        QPainter p(&still);
        QLinearGradient fill(0, 0, 0, 1280);
        fill.setColorAt(0, QColor(0x2B, 0x5F, 0x9E));
        fill.setColorAt(1, QColor(0xE8, 0x9A, 0x5A));
        p.fillRect(still.rect(), fill);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    still.save(&buffer, "PNG");
    // The size given here repeats that of the still, so both have to change together.
    VideoInfo info{720, 1280, std::chrono::milliseconds(12000), bytes, 720, 1280};
    auto* composer = new StoryComposerScreen({}, QStringLiteral("/videos/harbour.mp4"), QStringLiteral("harbour.mp4"),
                                             true, info, parent);
    composer->setWindowFlags(Qt::Widget);
    composer->caption()->setPlainText(QStringLiteral("Evening at the harbour"));
    return composer;
}

} // namespace tolm::screens
