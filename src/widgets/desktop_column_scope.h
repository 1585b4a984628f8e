#pragma once
// The scope the desktop home puts around its chat column: screens inside read
// it to lay out for the column.

#include <QWidget>

namespace tolm {

// Put around the chat column by the desktop home; screens inside read it to
// lay out for the column. changed() fires when a field differs.
class DesktopColumnScope : public QWidget {
    Q_OBJECT
public:
    explicit DesktopColumnScope(QWidget* parent = nullptr);

    bool oneColumn() const { return oneColumn_; }
    double width() const { return width_; }  // app pixels
    bool thirdShown() const { return thirdShown_; }
    void setLayout(bool oneColumn, double width, bool thirdShown);

    // The nearest scope above widget, or none outside the desktop home.
    static DesktopColumnScope* maybeOf(const QWidget* widget);
    // Without a scope a screen lays out like one column (the phone layout).
    static bool oneColumnOf(const QWidget* widget);

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool oneColumn_ = true;
    double width_ = 0;
    bool thirdShown_ = false;
};

} // namespace tolm
