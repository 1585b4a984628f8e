#pragma once
// How wide message bubbles and their bodies may be, as pure functions of the
// window size. The phone look follows a mobile column (with a tablet rule that
// keeps 35 % of the screen, no less than 320, for the chat list); the desktop
// look takes the window width within fixed bounds.

#include <QSizeF>

#include <optional>
#include <utility>
#include <vector>

namespace tolm::bubble {

bool telegramTablet(QSizeF size);
double telegramMinTabletSide(QSizeF size);
double telegramCellShortSide(QSizeF size);
double telegramCellWidth(QSizeF size);
double telegramTextParent(QSizeF size);

// hasAvatar: an incoming message of a group chat beside the avatar column.
double bubbleMaxWidth(QSizeF size, bool hasAvatar, bool desktopLook);
double messageTextMaxWidth(QSizeF size, bool hasAvatar, bool desktopLook);
double linkPreviewMaxWidth(QSizeF size, bool hasAvatar);
double contactBodyWidth(QSizeF size, bool hasAvatar);
double locationMapWidth(QSizeF size, bool hasAvatar, bool hasVenue);
double albumMaxWidth(QSizeF size, bool hasAvatar);
double pollBodyWidthOf(double textWidth);
double stickerQuoteMaxWidth(QSizeF size, bool hasAvatar, double contentWidth);
// The square a sticker is fitted into: 224 on the desktop look, else half the
// screen's shorter side.
double stickerSide(QSizeF screen, bool desktopLook);
// A sticker of width w and height h fitted into a square of side s, rounded;
// without a usable size, the whole square.
QSizeF stickerSize(double w, double h, double side);

// Rows of measured button label widths: the widest row's wanted width.
double wantedKeyboardWidth(const std::vector<std::vector<double>>& rows);
// Buttons under a bubble: never narrower than the bubble (its width without
// the tail column), wider only up to the column's limit.
double botKeyboardWidth(bool hasAvatar, QSizeF size, double bubbleWidth, double wanted);

// The logical size of a photo in a bubble, after the photo-size rules of the
// mobile client whose look the bubbles copy, single-precision steps included.
// width and height are the picture's pixels (absent or below 1: unknown),
// screen the logical view size, minWidth the narrowest width that holds the
// time pill.
QSizeF pictureSize(std::optional<int> width, std::optional<int> height, bool hasAvatar, QSizeF screen,
                   double minWidth, double pixelRatio);
// The fitting step of pictureSize, in physical pixels; dp converts logical to physical.
std::pair<int, int> messagePictureSize(double width, double height, int maxWidth, int maxHeight, double pixelRatio);

} // namespace tolm::bubble
