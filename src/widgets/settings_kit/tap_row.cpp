#include "widgets/settings_kit/tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tolm {

TapRow::TapRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void TapRow::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    if (!onTap_) setDown(false);
}

void TapRow::mousePressEvent(QMouseEvent* event) {
    // A row without an action does not react: the press goes on to what holds it.
    if (!onTap_) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace tolm
