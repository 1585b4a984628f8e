#pragma once
// The tap target the rows of the kit are built on.

#include <QAbstractButton>

#include <functional>

namespace tolm {

// A row that is a button only once it has a tap action: without one it takes
// no focus and leaves the press to what holds it; Return and Enter tap it.
class TapRow : public QAbstractButton {
public:
    explicit TapRow(QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return static_cast<bool>(onTap_); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};

} // namespace tolm
