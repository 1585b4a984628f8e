#pragma once
// The slider of the settings pages: a 3-px track with rounded ends, the part
// before the thumb in the accent colour, a round thumb without elevation
// and, while pressed, a halo around it. Steps are whole numbers.

#include <QSlider>

namespace tolm {

class SettingsSlider : public QSlider {
    Q_OBJECT
public:
    SettingsSlider(int minimum, int maximum, double thumbRadius, double haloRadius, QWidget* parent = nullptr);

    // Where the thumb's centre is drawn.
    QPointF thumbCentre() const;
    // The wheel scrolls the page under the slider instead of moving it.
    void setWheelScrollsPage(bool on) { wheelScrollsPage_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int valueAt(double x) const;
    double trackStart() const;
    double trackEnd() const;
    double thumbRadius_;
    double haloRadius_;
    bool pressed_ = false;
    bool wheelScrollsPage_ = false;
};

} // namespace tolm
