#pragma once
// Photo wallpapers: decoding a stored photo at the size it is shown (capped,
// smaller when blurred), the blur itself, and the look of a wallpaper value.

#include "data/wallpaper.h"
#include "widgets/chat_wallpaper.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>

namespace tolm {

inline constexpr int kSharpWallpaperSide = 1600;
inline constexpr int kBlurredWallpaperSide = 450;

// The photo decoded with its longer side capped (1600 sharp, 450 blurred),
// blurred when asked; none when the bytes are no image.
std::optional<QImage> decodeWallpaper(const QByteArray& bytes, bool blurred);

// A Gaussian-like blur whose edges repeat the border pixels (no dark fringe).
QImage blurredImage(const QImage& image, double sigma);

// The look of a wallpaper: a photo look once decoded, a colour look, or
// none for the built-in wallpaper and an undecoded photo (the theme's default
// then shows).
std::optional<WallpaperLook> wallpaperLook(const Wallpaper& wallpaper,
                                           std::shared_ptr<const QImage> photo = nullptr);

} // namespace tolm
