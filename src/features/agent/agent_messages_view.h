#pragma once
// The transcript of an agent chat: one painted, scrolling list of message
// rows, newest at the bottom and anchored there. Changes are gathered and
// laid out once per frame of the animation ticker, so a streamed answer
// repaints at no more than the display's rate however fast its text comes.
// Only rows in view are painted. Element key "agent-messages".

#include "base/feed.h"
#include "base/task_scope.h"
#include "features/agent/agent_rows.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AnimationTicker;

// One row as the screen wants it shown.
struct AgentRowState {
    AgentMessage message;
    std::optional<QString> status;  // the waiting line
    bool sendAgain = false;
    std::vector<std::optional<QString>> media;  // each attachment's address
};

class AgentMessagesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit AgentMessagesView(QWidget* parent = nullptr);
    ~AgentMessagesView() override;

    // Picture bytes of an mxc address (none: failed); unset: pictures stay placeholders.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString mxc)> loadPicture;

    // The rows, oldest first. Rows keep their layout by message id; the
    // layout runs on the next frame.
    void setRows(std::vector<AgentRowState> rows);
    // One row's new state (a streamed answer's last row); false when the
    // row at index is not that message.
    bool setRow(std::size_t index, AgentRowState row);
    std::size_t rowCount() const { return bubbles_.size(); }
    const AgentBubble* row(std::size_t index) const;
    const AgentBubble* rowOf(const QString& messageId) const;
    // The row's box in viewport coordinates (after the pending layout).
    std::optional<QRect> rowRect(const QString& messageId);
    // Lays out what changed now rather than on the next frame (tests, pictures).
    void flush();
    // Frames that laid something out, and row layouts run (tests and the benchmark).
    int layoutFrames() const { return layoutFrames_; }
    int rowLayouts() const { return rowLayouts_; }
    bool layoutPending() const { return frame_.active(); }
    bool atBottom() const;
    void scrollToBottom();

Q_SIGNALS:
    void sendAgain(const QString& messageId);
    void openFile(const QString& messageId, int index);
    void linkClicked(const QUrl& link);
    // The view came within the loading distance of the oldest message.
    void nearOldest();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    struct Picture {
        QImage image;
        bool failed = false;
        bool loading = false;
    };
    void schedule();
    void relayout();
    void place();
    AgentPictureState pictureOf(const QString& key);
    void loadPictureOf(const QString& key);
    void pictureArrived(const QString& key, QImage image);
    // The row under a viewport point and the point in row coordinates.
    std::optional<std::pair<std::size_t, QPointF>> hit(QPoint at);
    void updateSpin();

    std::vector<std::unique_ptr<AgentBubble>> bubbles_;
    std::vector<int> tops_;  // content coordinates
    int contentHeight_ = 0;
    int fromBottom_ = 0;     // how far the view is scrolled up from the newest end
    Subscription frame_;
    Subscription spinTick_;
    double spin_ = 0;
    int layoutFrames_ = 0;
    int rowLayouts_ = 0;
    bool placing_ = false;
    bool paintedOnce_ = false;
    std::map<QString, Picture> pictures_;
    TaskScope tasks_;
};

} // namespace tolm
