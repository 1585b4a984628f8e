#pragma once
// Fixture screens of the formatted text view and the wallpaper preview, in
// the light or the night look, for the offscreen renderer.

#include "features/wallpaper/wallpaper_screens.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/formatted_text_view.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace tolm::screens {

inline FormattedTextStyle sampleTextStyle(bool night) {
    FormattedTextStyle s;
    if (night) {
        s.text = QColor::fromRgba(0xFFFFFFFF);
        s.link = QColor::fromRgba(0xFF6AB3F3);
        s.quoteLine = QColor::fromRgba(0xFF6AB3F3);
        s.selection = QColor::fromRgba(0x666AB3F3);
    }
    return s;
}

// A chat pane: the wallpaper with three messages of formatted text over it.
inline std::unique_ptr<QWidget> formattedTextSample(bool night) {
    auto pane = std::make_unique<ChatWallpaper>();
    pane->setColors(night ? WallpaperColors::dark() : WallpaperColors::light());
    auto* column = new QVBoxLayout(pane.get());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    const QString bodies[] = {
        QStringLiteral("<b>Release 2.4</b> is <i>out</i>: read <a href=\"https://example.com/notes\">the notes</a>, "
                       "then run <code>make install</code>. Thanks @alice and #team!"),
        QStringLiteral("<blockquote>Could you send the figures for the third quarter by Friday?</blockquote>"
                       "Sure, they are in the shared folder. <s>Monday</s> <u>Friday</u> it is."),
        QStringLiteral("The winner is <span data-mx-spoiler>team number seven</span>, congratulations! "
                       "<img data-mx-emoticon src=\"mxc://example.org/e\" alt=\"🎉\">"),
    };
    int i = 0;
    for (const QString& html : bodies) {
        auto* bubble = new QWidget(pane.get());
        bubble->setAutoFillBackground(true);
        QPalette palette = bubble->palette();
        palette.setColor(QPalette::Window, night ? QColor::fromRgba(0xFF1E2632) : QColor::fromRgba(0xFFFFFFFF));
        bubble->setPalette(palette);
        bubble->setMaximumWidth(520);
        auto* inner = new QVBoxLayout(bubble);
        inner->setContentsMargins(12, 8, 12, 8);
        auto* text = new FormattedTextView(bubble);
        text->setObjectName(QStringLiteral("bubble-text"));
        FormattedText laid = FormattedText::fromMessage(QString(), html, sampleTextStyle(night), LinkRules{true, true});
        const QSizeF size = laid.layout(480);
        text->setFixedSize(static_cast<int>(std::ceil(size.width())) + 1, static_cast<int>(std::ceil(size.height())));
        text->setText(std::move(laid));
        text->setMessageKey(QStringLiteral("$sample-%1").arg(++i));
        inner->addWidget(text);
        column->addWidget(bubble, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return pane;
}

inline std::unique_ptr<QWidget> wallpaperPreviewSample(bool night) {
    WallpaperScreenDeps deps;
    deps.style = night ? WallpaperScreenStyle::night() : WallpaperScreenStyle{};
    const auto& preset = wallpaperPresets(night)[1];
    return std::make_unique<WallpaperPreviewScreen>(WallpaperTarget::chat, Wallpaper{preset, true, std::nullopt, false},
                                                    deps);
}

} // namespace tolm::screens
