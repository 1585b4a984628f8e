/*
 * Keeps a fixed, scaled height between two blocks of a page and takes whatever width the layout
 * offers.
 */
#include "widgets/settings_kit/section_gap.h"

#include "widgets/scaled_size.h"
#include "widgets/theme/settings_kit_metrics.h"

namespace tolm {

SectionGap::SectionGap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("section-gap"));
    setScaledFixedHeight(this, kSettingsKitMetrics.gapHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace tolm
