#pragma once
// A page built from its model as a whole: built again on the next turn of
// the event loop, once however often a change asks until then (the asker is
// often a tap on a row the build replaces), and at once when the language
// or the locale changes.

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace tolm {

class PageRebuild final : public QObject {
public:
    // page: watched for its language and locale, and the owner of this.
    PageRebuild(QWidget* page, std::function<void()> build);

    // Builds the page now; a build asked for later is then done already.
    void now();
    // Builds it on the next turn.
    void later();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> build_;
    bool pending_ = false;
};

} // namespace tolm
