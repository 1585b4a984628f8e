#pragma once
// The archive row above a page's chats: the archive avatar, the title, the
// names of the archived chats and the count of unread ones, painted in the
// phone (70 px) or desktop (62 px) look. A tap opens the archive, a
// secondary click asks for its menu, and a swipe toward the start edge
// hides it (or pins a revealed hidden archive back).
// Element keys: "archive-row", with parts "archive-avatar", "archive-names"
// and "archive-unread" in its layout.

#include "base/clock.h"
#include "base/feed.h"
#include "features/chat_list/chat_list_model.h"
#include "widgets/theme/theme.h"

#include <QRectF>
#include <QWidget>

#include <map>
#include <memory>

namespace tolm {
class AnimationTicker;
}

namespace tolm::chatlist {

// The archive glyph on its circle.
void paintArchiveAvatar(QPainter& painter, const QRectF& box, const Theme& theme);

// The band over the place of a hidden archive while the list is pulled past
// its top: as high as the pull (up to the reveal distance), one centred line
// that tells whether a release now reveals the archive. Element key "archive-pull".
class ArchivePullHint : public QWidget {
    Q_OBJECT
public:
    explicit ArchivePullHint(QWidget* parent = nullptr);
    void setDistance(double distance);
    // A release now reveals the archive.
    bool reveals() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double distance_ = 0;
};

class ArchiveRow : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveRow(QWidget* parent = nullptr);

    // The tab's archive, and whether the archive is hidden above the list
    // (its swipe then pins it).
    void setArchive(TabChats archive, bool hidden);
    const TabChats& archive() const { return archive_; }
    bool hiddenArchive() const { return hidden_; }
    void setTicker(std::shared_ptr<AnimationTicker> ticker) { ticker_ = std::move(ticker); }

    // Parts by key, measured at the current width.
    std::map<QString, QRectF> parts() const;
    double swipeOffset() const { return offset_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();
    void menuRequested(QPoint globalPosition);
    void swiped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool desktop() const;
    void settle(double to);

    TabChats archive_;
    bool hidden_ = false;
    bool hover_ = false;
    std::optional<QPointF> press_;
    bool swiping_ = false;
    double offset_ = 0;
    std::shared_ptr<AnimationTicker> ticker_;
    Subscription settling_;
};

} // namespace tolm::chatlist
