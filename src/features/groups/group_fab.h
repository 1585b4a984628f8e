#pragma once
// The round action button of the group screens: 48 across in the accent
// colour with its icon at 24 in the on-accent colour (both at the interface
// scale), the label as its tool tip; while busy a small spinner takes the
// icon's place and taps do nothing, as they do without an action.

#include "widgets/glyph_font.h"

#include <QAbstractButton>

#include <functional>

namespace tolm {

class BusyRing;

class GroupFab : public QAbstractButton {
    Q_OBJECT
public:
    GroupFab(const QString& label, Glyph icon, std::function<void()> action, QWidget* parent = nullptr);

    void setAction(std::function<void()> action);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    bool active() const { return static_cast<bool>(action_) && !busy_; }
    Glyph icon() const { return icon_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Glyph icon_;
    std::function<void()> action_;
    bool busy_ = false;
    BusyRing* ring_ = nullptr;
};

} // namespace tolm
