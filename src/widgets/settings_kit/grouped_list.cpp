#include "widgets/settings_kit/grouped_list.h"

#include <QVBoxLayout>

namespace tolm {

GroupedList::GroupedList(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("grouped-list"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("grouped-list-content"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addStretch(1);
    setWidget(content_);
    // The page's background shows through.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
}

void GroupedList::addBlock(QWidget* block) { column_->insertWidget(column_->count() - 1, block); }

} // namespace tolm
