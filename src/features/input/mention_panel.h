#pragma once
// The short list above the composer while "@" and a name are typed: one
// painted widget whose rows are hit-tested against their rectangles. On
// desktop the arrow-key selection is marked and kept in view.

#include "content/mentions.h"
#include "widgets/scrolled_rows.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tolm {

class MentionPanel : public ScrolledRows {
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
    int selected() const { return selected_; }

    std::function<void(const MentionCandidate&)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    int rowCount() const override { return int(candidates_.size()); }
    int rowPixels() const override { return rowHeight(desktop_); }
    void pickRow(int row) override;

private:
    bool desktop_;
    std::vector<MentionCandidate> candidates_;
    QString query_;
    int selected_ = -1;
};

} // namespace tolm
