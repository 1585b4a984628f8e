#pragma once
// The agent's painted rows: one message of an agent chat (the user's
// question on the right, the agent's answer on the left, with files, the
// waiting line, the stopped note and "Send again"), and one conversation of
// the agent tab. Each row is measured for a width and painted from that
// cache; an answer's text is cached piece by piece, so a streamed answer
// lays out again only its last, growing piece. Parts are exposed by key
// ("agent-status", "agent-stopped", "agent-retry-send", "agent-file-" +
// name, "agent-picture-" + name, "agent-upload") for hit testing and tests.

#include "data/agent_records.h"
#include "widgets/formatted_text.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tolm {

struct Theme;
class AppLocalizations;

// A picture for a key ("file:" + path or "mxc:" + address): none while it
// loads or when it failed (failed tells which).
struct AgentPictureState {
    const QImage* image = nullptr;
    bool failed = false;
};
using AgentPictures = std::function<AgentPictureState(const QString& key)>;

// The media address an attachment shows: its own, else the remembered one
// of its saved name.
std::optional<QString> agentMediaOf(const AgentAttachment& file,
                                    const std::function<std::optional<QString>(const QString&)>& remembered);

class AgentBubble {
public:
    explicit AgentBubble(AgentMessage message);

    const AgentMessage& message() const { return message_; }
    // A new state of the same message: unchanged text pieces keep their layout.
    void setMessage(AgentMessage message);
    // The waiting line, shown while the message streams without text.
    void setStatus(std::optional<QString> status);
    void setSendAgain(bool shown);
    bool sendAgain() const { return sendAgain_; }
    // The media address of each attachment, in order (none: a file row that does nothing).
    void setMedia(std::vector<std::optional<QString>> media);
    const std::vector<std::optional<QString>>& media() const { return media_; }

    // Measures again on the next layout (a picture arrived).
    void invalidate() { dirty_ = true; }
    bool mine() const { return message_.role == AgentRole::user; }
    bool waiting() const { return message_.streaming && message_.text.isEmpty(); }
    // Whether layout() would do anything for this width.
    bool needsLayout(int width) const { return dirty_ || width != width_; }
    // Lays the row out for the list's width; answers its height.
    int layout(const Theme& theme, const AppLocalizations& l10n, int width, const AgentPictures& pictures);
    int height() const { return height_; }
    // The bubble's box in row coordinates.
    QRectF bubbleRect() const { return bubble_; }

    // visible: the part of the row in view (row coordinates); text pieces
    // outside it are neither painted nor kept as pictures.
    void paint(QPainter& painter, const Theme& theme, const AgentPictures& pictures, double spin,
               const QRectF& visible) const;
    // Drops the pictures of finished text pieces (the row left the view).
    void dropPictures() const;

    // Rectangles by key, in row coordinates.
    const std::vector<std::pair<QString, QRectF>>& parts() const { return parts_; }
    std::optional<QString> partAt(QPointF point) const;
    std::optional<QRectF> part(const QString& key) const;
    std::optional<QUrl> linkAt(QPointF point) const;
    // The index of the attachment whose part key is given.
    std::optional<int> fileOfPart(const QString& key) const;
    // The rendered pieces of an answer (tests read them).
    std::vector<QString> pieceTexts() const;
    QString drawnText() const;
    int piecesBuilt() const { return piecesBuilt_; }

    // The picture key of an attachment: its local file, else its media.
    static std::optional<QString> pictureKey(const AgentAttachment& file, const std::optional<QString>& media);

private:
    struct Piece {
        QString text;
        FormattedText laid;
        QPointF at;
        // A finished piece is painted from its picture, made on first paint.
        mutable QImage picture;
    };
    void paintPiece(QPainter& painter, const Piece& piece, bool cached) const;
    struct FileBox {
        QRectF box;
        bool picture = false;
        QString key;  // the part key
    };
    void rebuildText(const Theme& theme);

    AgentMessage message_;
    std::optional<QString> status_;
    bool sendAgain_ = false;
    std::vector<std::optional<QString>> media_;
    bool dirty_ = true;
    bool textDirty_ = true;
    int width_ = -1;
    int height_ = 0;
    QRectF bubble_;
    std::vector<Piece> pieces_;
    std::vector<qsizetype> pieceStarts_;  // where each piece starts in the text
    QString builtText_;                   // the text the pieces were cut from
    std::vector<FileBox> files_;
    QString statusText_;
    QString stoppedText_;
    QString sendAgainText_;
    QRectF statusBox_;
    QRectF stoppedBox_;
    QRectF retryBox_;
    std::vector<std::pair<QString, QRectF>> parts_;
    int piecesBuilt_ = 0;
    bool styledDark_ = false;
    std::vector<bool> localFiles_;  // whether each attachment's path holds a file
};

// One conversation of the agent tab: avatar, name, pin, time, last message.
struct AgentChatRowView {
    AgentChat chat;
    QString time;
    QString you;
    bool operator==(const AgentChatRowView&) const = default;

    // "You: text" for the user's last message, the text alone otherwise.
    QString secondLine() const;
    void paint(QPainter& painter, const QRectF& box, const Theme& theme, bool hovered) const;
};

} // namespace tolm
