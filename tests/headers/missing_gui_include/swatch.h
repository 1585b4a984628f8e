#pragma once
// Refused by the header check: a Qt Gui type with only Qt Core included.

#include <QString>

struct Swatch {
    QString name;
    QColor colour;
};
