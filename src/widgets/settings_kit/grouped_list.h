#pragma once
// The scrolling column of blocks of a grouped page.

#include <QScrollArea>

class QVBoxLayout;

namespace tolm {

// The scrolling column of a grouped page: blocks stacked top to bottom, the
// page background showing through.
class GroupedList : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedList(QWidget* parent = nullptr);
    // Adds block under the ones before; the list takes it.
    template <class W>
    W* add(W* block) {
        addBlock(block);
        return block;
    }
    QWidget* content() const { return content_; }

private:
    void addBlock(QWidget* block);
    QWidget* content_;
    QVBoxLayout* column_;
};

} // namespace tolm
