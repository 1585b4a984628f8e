#pragma once
// The short list above the composer while "@" and a name are typed: one
// painted widget whose rows are hit-tested against their rectangles. On
// desktop the arrow-key selection is marked and kept in view.

#include "content/mentions.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tolm {

class MentionPanel : public QWidget {
    Q_OBJECT
public:
    MentionPanel(bool desktop, QWidget* parent = nullptr);

    // "mention-everyone" for the whole room, else "mention-" + user id.
    static QString keyOf(const MentionCandidate& candidate);
    // Rows shown at most: 4.5 on desktop, 3.5 on phone (a half row hints at more).
    static int panelHeight(bool desktop, std::size_t candidates);
    static int rowHeight(bool desktop) { return desktop ? 40 : 36; }
    static int markSize(bool desktop) { return desktop ? 33 : 28; }

    void setCandidates(std::vector<MentionCandidate> candidates, QString query, int selected);
    int scrollOffset() const { return offset_; }
    int selected() const { return selected_; }
    // The row under a point of the panel, or -1.
    int rowAt(QPoint point) const;

    std::function<void(const MentionCandidate&)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void keepSelectedInView();
    void setOffset(int offset);

    bool desktop_;
    std::vector<MentionCandidate> candidates_;
    QString query_;
    int selected_ = -1;
    int offset_ = 0;
};

} // namespace tolm
