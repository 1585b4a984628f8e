#pragma once
// The space between blocks of a grouped page.

#include <QWidget>

namespace tolm {

// An empty space 12 high between blocks.
class SectionGap : public QWidget {
    Q_OBJECT
public:
    explicit SectionGap(QWidget* parent = nullptr);
};

} // namespace tolm
