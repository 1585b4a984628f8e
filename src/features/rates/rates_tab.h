#pragma once
// A tab of the rates surfaces' period and range rows: the chosen one on the
// accent colour in the highlight text colour, the others clear in the muted
// text colour; a change of choice fades over 200 ms.

#include "base/feed.h"

#include <QAbstractButton>

namespace tolm {

class RatesTab : public QAbstractButton {
    Q_OBJECT
public:
    RatesTab(const QString& key, const QString& label, double radius, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    bool chosen_ = false;
    double shown_ = 0;  // 0: clear, 1: chosen
    Subscription fade_;
};

} // namespace tolm
