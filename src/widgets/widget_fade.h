#pragma once
// A child widget drawn at an opacity. The effect exists only below full
// opacity, so a widget at rest costs nothing; showing and hiding stay the
// caller's.
//
// PictureFade fades a widget that an opacity effect draws wrongly (a text
// field in a scroll area, children placed by hand): below full opacity the
// widget hides and a picture of it, taken as the fade starts, stands in its
// place at that opacity and takes no input; at full opacity the widget
// shows again and the picture goes.
//
//   PictureFade fade(bar);
//   fade.set(0.5);  // the picture, half faded; the bar hidden
//   fade.set(1);    // the bar itself again

#include <QPointer>
#include <QWidget>

namespace tolm {

void fadeWidget(QWidget* widget, double opacity);

class PictureFade {
public:
    explicit PictureFade(QWidget* widget);
    ~PictureFade();
    PictureFade(const PictureFade&) = delete;
    PictureFade& operator=(const PictureFade&) = delete;

    void set(double opacity);
    double opacity() const { return opacity_; }
    // The picture standing in, while the widget is faded (tests).
    QWidget* picture() const { return picture_.data(); }

private:
    class Picture;
    QPointer<QWidget> widget_;
    QPointer<QWidget> picture_;  // a Picture
    double opacity_ = 1;
    bool grabbing_ = false;
};

} // namespace tolm
