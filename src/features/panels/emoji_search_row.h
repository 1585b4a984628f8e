#pragma once
// The search row at the top of the desktop emoji list: one rounded bar with
// a text field and, while the field is empty, a strip of emoji groups. What
// the user types or picks becomes an EmojiQuery handed to the list.
// Element keys: "emoji-search-row", "emoji-search", "emoji-groups",
// "emoji-group-" + id, "emoji-search-icon", "emoji-search-back",
// "emoji-search-clear".

#include "data/telegram/telegram_sticker_sets.h"
#include "features/panels/panel_motion.h"
#include "widgets/theme/panels_metrics.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPainter;
class QToolButton;

namespace tolm::panels {

using tolm::EmojiGroup;

struct EmojiQuery {
    std::optional<EmojiGroup> group;
    QStringList words;

    // The trimmed text as one word; nothing for a blank text.
    static EmojiQuery text(const QString& text);
    static EmojiQuery ofGroup(const EmojiGroup& group);
    bool isEmpty() const { return words.isEmpty(); }
    bool operator==(const EmojiQuery&) const = default;
};

// left clamped into [width − stripWidth, max(136, width − stripWidth)].
double clampGroupsLeft(double width, double stripWidth, double left);

class EmojiSearchRow : public QWidget {
    Q_OBJECT
public:
    // field: owned by the list (text and focus); hint: the field's hint.
    EmojiSearchRow(QLineEdit* field, QString hint, std::function<void(const EmojiQuery&)> onQuery,
                   QWidget* parent = nullptr);
    ~EmojiSearchRow() override;

    void setGroups(std::vector<EmojiGroup> groups);
    const std::optional<EmojiGroup>& chosenGroup() const { return chosen_; }
    // The strip's left edge (its resting place when none was set).
    double groupsLeft() const;
    bool stripShown() const;
    void choose(int index);
    void back();
    void moveGroupsBy(double dx);
    const std::vector<EmojiGroup>& groups() const { return groups_; }
    // The rounded bar, which clips the strip (window pixels).
    QRectF pillRect() const { return pill(); }
    // A group cell's width at the interface scale.
    double groupWidth() const;

    // Draws a group's icon picture in one colour; unset: its first emoji.
    std::function<void(QPainter&, const EmojiGroup&, const QRectF&, const QColor&)> paintIcon;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onText();
    void scrollGroupsTo(double x);
    void relayout();
    QRectF pill() const;
    // clampGroupsLeft at the interface scale (window pixels).
    double clampLeft(double left) const;

    QLineEdit* field_;
    std::function<void(const EmojiQuery&)> onQuery_;
    std::vector<EmojiGroup> groups_;
    std::optional<EmojiGroup> chosen_;
    std::optional<double> left_;
    QString lastText_;
    QToolButton* icon_ = nullptr;
    QToolButton* clear_ = nullptr;
    QWidget* strip_ = nullptr;
    PanelAnimation slide_{kPanelsMetrics.searchRow.slideMs, 1};
    double scale_ = 1;  // the scale left_ was placed at
    double slideFrom_ = 0;
    double slideTo_ = 0;
};

} // namespace tolm::panels
