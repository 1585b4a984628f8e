#pragma once
// The desktop's modal box: a page of a fixed 400 x 560 app pixels with
// rounded corners, centred over its window, which a barrier dims. A click on
// the barrier or Escape closes it. Its pages form a stack of their own: a
// step pushes the next one inside the box, and when the last of them leaves
// (back, a close to the first page) the box goes. A chat opened from inside
// it closes it (the chat belongs to the pane).
// Element keys: "desktop-box-barrier", "desktop-box".

#include "widgets/chat_pane.h"

#include <QDialog>
#include <QPointer>

#include <functional>

namespace tolm {

class DesktopBox final : public QDialog {
    Q_OBJECT
public:
    // Covers over (a window) and shows itself, empty; it deletes itself when
    // closed. from (over when none) is what opened it.
    explicit DesktopBox(QWidget* over, QWidget* from = nullptr);
    ~DesktopBox() override;

    // The box's pages; the first one is a blank that never shows.
    PageStack* pages() const { return pages_; }
    // The rounded frame that holds the pages.
    QWidget* frame() const { return frame_; }
    // A widget inside the box to open pages from.
    QWidget* anchor() const;
    QWidget* opener() const { return opener_.data(); }
    // The page shown, none while it is empty.
    QWidget* page() const;

    // The open box that holds widget, if any.
    static DesktopBox* of(const QWidget* widget);
    // The open box over window, if any.
    static DesktopBox* openOver(const QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Tab and Backtab go round the box's own fields, never to the window behind.
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QWidget> over_;
    QPointer<QWidget> opener_;
    QWidget* barrier_ = nullptr;
    QWidget* frame_ = nullptr;
    PageStack* pages_ = nullptr;
};

// Shows the page made by builder in a box over from's window; nullptr when
// from has no window. Await its end with the dialog's finished().
DesktopBox* showDesktopBox(QWidget* from, const PageBuilder& builder);
// Runs open with a widget inside a new box over from's window: the section
// it opens from there (openSection) shows in the box. False, and no box
// stays, when it opened nothing.
bool openInDesktopBox(QWidget* from, const std::function<void(QWidget* inside)>& open);

} // namespace tolm
