/*
 * Builds ready-made widgets from fixed fixture data: a wallpaper pane with three message bubbles,
 * and the wallpaper preview screen. Both builders take a night flag and return a unique_ptr, so
 * the caller owns the result. In the pane, the theme picked by that flag gives the bubble and text
 * colours; each HTML body is laid out first, and its view is then fixed to the measured size.
 */
#pragma once
// Fixture screens of the formatted text view and the wallpaper preview, in
// the light or the night look, for the offscreen renderer.

#include "features/wallpaper/wallpaper_screens.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/formatted_text_view.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tolm::screens {

// Incoming-bubble colours of the theme.
inline FormattedTextStyle sampleTextStyle(const Theme& theme) {
    FormattedTextStyle s;
    s.text = theme.colors.bubbleInText;
    s.link = theme.colors.bubbleInLink;
    s.quoteLine = theme.colors.bubbleInLink;
    s.quoteFill = theme.colors.bubbleInQuoteFill;
    return s;
}

// A chat pane: the wallpaper with three messages of formatted text over it.
inline std::unique_ptr<QWidget> formattedTextSample(bool night, int width) {
    const Theme& theme = night ? Theme::dark(width >= 600) : Theme::light(width >= 600);
    // The pane's and the bubble's margins come off the width.
    const double textWidth = std::min(480, width - 2 * 24 - 2 * 12);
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
        // A plain child widget does not paint its palette's Window colour by itself; without this
        // the wallpaper would show through the bubble.
        bubble->setAutoFillBackground(true);
        QPalette palette = bubble->palette();
        palette.setColor(QPalette::Window, theme.colors.bubbleIn);
        bubble->setPalette(palette);
        bubble->setMaximumWidth(520);
        auto* inner = new QVBoxLayout(bubble);
        inner->setContentsMargins(12, 8, 12, 8);
        auto* text = new FormattedTextView(bubble);
        text->setObjectName(QStringLiteral("bubble-text"));
        FormattedText laid = FormattedText::fromMessage(QString(), html, sampleTextStyle(theme), LinkRules{true, true});
        // At a pane width of 400 the text gets 400 - 48 - 24 = 328; from 552 up it stays at 480.
        // The size has to be taken here, before laid is moved into the view.
        const QSizeF size = laid.layout(textWidth);
        // Rounded up so that a fraction cuts nothing off: 200.3 by 39.2 becomes 202 by 40, with
        // one spare pixel in width. A text 480 wide needs 480 + 1 + 24 = 505 with its margins,
        // still under the bubble's 520.
        text->setFixedSize(static_cast<int>(std::ceil(size.width())) + 1, static_cast<int>(std::ceil(size.height())));
        text->setText(std::move(laid));
        // Counts up before use, so the keys run from $sample-1 to $sample-3 and stay distinct.
        text->setMessageKey(QStringLiteral("$sample-%1").arg(++i));
        inner->addWidget(text);
        column->addWidget(bubble, 0, Qt::AlignLeft);
    }
    // Takes the spare height, so the bubbles keep together at the top.
    column->addStretch(1);
    return pane;
}

inline std::unique_ptr<QWidget> wallpaperPreviewSample(bool night) {
    WallpaperScreenDeps deps;
    deps.style = night ? WallpaperScreenStyle::night() : WallpaperScreenStyle{};
    // The second preset of the chosen look; the index is not checked, so each list needs at least
    // two entries.
    const auto& preset = wallpaperPresets(night)[1];
    return std::make_unique<WallpaperPreviewScreen>(WallpaperTarget::chat, Wallpaper{preset, true, std::nullopt, false},
                                                    deps);
}

} // namespace tolm::screens
