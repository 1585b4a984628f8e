#pragma once
// A wheel of labelled rows, 42 app pixels each, the chosen row in the middle
// between two accent lines; rows away from it fade as on a turning cylinder.
// The mouse wheel, a drag (snapping to whole rows) and the arrow keys turn it.
// wheelRowsFor gives a sheet's wheels their rows: 3 when the app's window is wider
// than tall, else 5.

#include "widgets/theme/theme_text.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tolm {

struct Theme;

class WheelPicker : public QWidget {
    Q_OBJECT
public:
    using Label = std::function<QString(int index)>;
    // The rows' text style; its size is set to 18 and its spacing to none.
    using Look = std::function<TextStyle(const Theme&)>;
    // The plain look: the body style in the text colour.
    static TextStyle plainLook(const Theme& theme);

    WheelPicker(int count, Label label, Look look, QWidget* parent = nullptr);

    int index() const { return index_; }
    int count() const { return count_; }
    QString labelAt(int index) const { return label_(index); }
    // New rows in place of the old, chosen at index; announces nothing.
    void setItems(int count, Label label, int index);
    // Announces nothing: the caller's own change.
    void setIndex(int index);
    // 5 rows, or 3 when the screen is wider than tall.
    void setRows(int rows);
    int rows() const { return rows_; }
    // The labels moved sideways by this many app pixels.
    void setOffset(double appPixels);
    // A looping wheel goes on past its last row to its first (hours, minutes).
    void setLooping(bool looping);

Q_SIGNALS:
    // The user turned the wheel to another row.
    void turned(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void turnTo(int index);

    int count_;
    Label label_;
    Look look_;
    int index_ = 0;
    int rows_ = 5;
    double offset_ = 0;
    bool looping_ = false;
    double dragFrom_ = 0;
    int dragIndex_ = 0;
    double wheelRest_ = 0;
};

int wheelRowsFor(const QWidget* widget);

} // namespace tolm
