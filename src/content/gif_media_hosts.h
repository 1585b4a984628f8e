#pragma once
// Where GIF pictures and clips may come from when a reader of GIF content is
// given no list of its own (the kind of a message, its GIF, a tile, a pick
// to send): the GIF service's built-in media hosts, or what the app's host
// settings name in their place, set at start before any message is read.
// The entries are those isGifMediaUrl takes.

#include <QStringList>

namespace tolm {

QStringList gifMediaHosts();
void setGifMediaHosts(QStringList hosts);

} // namespace tolm
