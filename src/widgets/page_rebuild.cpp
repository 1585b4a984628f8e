/*
 * Runs a page's build function at once or from a queued call, with one flag, pending_, telling
 * both ways whether a build is still owed.
 */
#include "widgets/page_rebuild.h"

#include <QEvent>
#include <QWidget>

namespace tolm {

PageRebuild::PageRebuild(QWidget* page, std::function<void()> build) : QObject(page), build_(std::move(build)) {
    page->installEventFilter(this);
}

void PageRebuild::now() {
    // Cleared before the build, so a later() from inside build_ queues another one.
    pending_ = false;
    build_();
}

void PageRebuild::later() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A now() in between has cleared the flag, and this call then does nothing.
            if (pending_) now();
        },
        Qt::QueuedConnection);
}

bool PageRebuild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange))
        now();
    return false;
}

} // namespace tolm
