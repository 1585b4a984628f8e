/*
 * Turns scrolling, painting and resizing of a message list into show and hide calls for single
 * ids. Each trigger leads to rowsMoved(), which collects the ids now in view and compares them
 * with shown_, the set from the last look. Only differences are told, so frequent paints cost no
 * repeated calls.
 */
#include "features/conversation/visible_rows_watch.h"

#include "features/chat/bubble_list_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>

namespace tolm {

VisibleRowsWatch::VisibleRowsWatch(bubble::BubbleListView& list, Uses uses, QObject* parent)
    : QObject(parent), list_(list), uses_(std::move(uses)) {
    connect(list_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rowsMoved(); });
    connect(list_.verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { rowsMoved(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) back();
    });
    list_.installEventFilter(this);
    // Rows that come or change without moving the scroll range are seen as
    // they are painted.
    list_.viewport()->installEventFilter(this);
}

VisibleRowsWatch::~VisibleRowsWatch() {
    list_.viewport()->removeEventFilter(this);
    list_.removeEventFilter(this);
}

std::function<bool()> VisibleRowsWatch::listInView(const bubble::BubbleListView& list) {
    // The function holds a reference to the list, so it must not be called after the list is gone.
    return [&list] { return list.isVisible() && list.isActiveWindow(); };
}

void VisibleRowsWatch::back() {
    if (uses_.back) uses_.back();
}

void VisibleRowsWatch::rowsMoved() {
    // While inactive, shown_ keeps the last set; forget() is what empties it.
    if (!uses_.active || !uses_.active()) return;
    std::set<QString> now;
    for (const bubble::MessageRow* row : list_.messageRowsInView()) uses_.pick(*row, now);
    // From {a, b} to {b, c}: a is hidden first, then c is shown, and b hears nothing.
    for (const QString& id : shown_)
        if (now.count(id) == 0) uses_.hide(id);
    for (const QString& id : now)
        if (shown_.count(id) == 0) uses_.show(id);
    shown_ = std::move(now);
}

bool VisibleRowsWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &list_) {
        if (event->type() == QEvent::Show) back();
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) rowsMoved();
    } else if (watched == list_.viewport() && event->type() == QEvent::Paint) {
        rowsMoved();
    }
    // The event is only observed and still reaches the list.
    return QObject::eventFilter(watched, event);
}

} // namespace tolm
