#pragma once
// What the kit's element tests share: a widget shown off screen at a size,
// and a plain row to fill a card with.

#include "widgets/settings_kit/settings_row.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace tolm::kit_test {

inline void showAt(QWidget& w, int width, int height) {
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(width, height);
    w.show();
    QApplication::processEvents();
}

inline SettingsRow* row(const char* title) { return new SettingsRow(QString::fromLatin1(title)); }

} // namespace tolm::kit_test
