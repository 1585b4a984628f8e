#pragma once
// A grouped page with its top bar: the frame every settings-style page
// stands in.

#include <QRectF>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tolm {

// A page in the grouped page background, its top bar of the same colour
// (one surface): the back arrow (unless a top-level page or nothing to go
// back to), the title, the actions at the end and, while busy, a 2-px
// running line under the bar.
class GroupedScaffold : public QWidget {
    Q_OBJECT
public:
    explicit GroupedScaffold(QString title, QWidget* parent = nullptr);
    ~GroupedScaffold() override;

    void setTitle(const QString& title);
    // A tab or pane root: no back arrow, the title 22 from the start edge.
    void setTopLevel(bool topLevel);
    // Whether the page has somewhere to go back to (a pushed page has).
    void setCanGoBack(bool canGoBack);
    // The page content, as a rule a GroupedList; the frame takes it.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    // An element at the end of the top bar (after those added before).
    void addAction(QWidget* action);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // The floating action button, at the bottom end corner over the body.
    void setFab(QWidget* fab);

    QWidget* bar() const { return bar_; }
    QToolButton* backButton() const { return back_; }
    const QString& title() const { return titleText_; }
    // Where the title is drawn in the bar.
    QRectF titleRect() const;
    // The running line; shown only while busy.
    QWidget* busyLine() const { return busyLine_; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Bar;
    void layoutBar();
    void placeFab();
    QWidget* bar_;
    QToolButton* back_;
    QString titleText_;
    QWidget* actions_;
    QWidget* busyLine_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QWidget* fab_ = nullptr;
    bool topLevel_ = false;
    bool canGoBack_ = true;
    bool busy_ = false;
};

} // namespace tolm
