#pragma once
// The bodies of message kinds that are neither text nor pictures nor files:
// music, a place, a shared contact and a call note inside a bubble, and the
// round video drawn without one. Each is measured into named rectangles
// (relative to the body) that the row places, and painted from them.

#include "data/models.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tolm {

struct Theme;

namespace bubble {

struct RowContext;
struct RowLayout;

struct KindBodyInput {
    const Theme* theme = nullptr;
    QSizeF window;
    bool group = false;  // beside the avatar column
    bool russian = false;
    QSizeF meta;         // the time line's size
    QString ownUserId;   // the signed-in user
    bool telegramChat = false;
};

struct KindBody {
    QString name;  // the row part: "music", "location", "contact", "call-log"
    QSizeF size;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool meta = true;               // false: the body shows no time (a call note)
    std::optional<QPointF> metaAt;  // where the time stands inside the body
    std::vector<std::pair<QString, QRectF>> pieces;  // named parts, relative to the body
};

// The body of a message of these kinds, or none for any other message.
std::optional<KindBody> kindBodyOf(const ChatMessage& message, const KindBodyInput& input);

// Whether a shared contact can be written to from this chat: another user
// of the own home server who is no bridge's ghost, or a Telegram ghost in a
// Telegram chat.
bool contactOpens(const std::optional<QString>& contactId, const QString& ownUserId, bool telegramChat);

// A call note of the own network: shown as a body with the call's words.
bool isOwnCallNote(const ChatMessage& message);

// Paints the kind bodies a row's layout holds (the row calls it with its
// message, after its bubble).
void paintKindBodies(QPainter& p, const RowLayout& layout, const ChatMessage& message, const RowContext& context);

// The circle of a round video: its side on this look and window; on the
// phone look growth (0 to 1) takes it from 60% of the shorter side to the
// shorter side less 28.
double roundVideoSide(QSizeF window, bool desktopLook, double growth = 0);

} // namespace bubble
} // namespace tolm
