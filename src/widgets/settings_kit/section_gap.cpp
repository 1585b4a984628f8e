#include "widgets/settings_kit/section_gap.h"

#include "widgets/scaled_size.h"

namespace tolm {

SectionGap::SectionGap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("section-gap"));
    setScaledFixedHeight(this, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace tolm
