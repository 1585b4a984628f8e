#pragma once
// Sticker references carried by messages.

#include <QString>

namespace tolm {

// A sticker's pack name and its id in that pack.
struct StickerRef {
    QString pack;
    QString id;

    bool operator==(const StickerRef&) const = default;
};

} // namespace tolm
