#pragma once
// The filled button in the accent colour with its label centred: the main
// action of a page or a sheet. While busy it shows a small ring instead of
// its label and takes no clicks.

#include <QAbstractButton>

namespace tolm {

class BusyRing;

class AccentButton : public QAbstractButton {
public:
    // A corner radius that rounds the ends fully.
    static constexpr double kPill = -1;

    struct Look {
        int height = 48;
        double radius = kPill;
        int ringSide = 22;
        double ringStroke = 2.5;
    };

    // The filled button of a settings or account page.
    static constexpr Look kPage{48, 10, 20, 2};

    AccentButton(const QString& label, Look look, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return busy_; }
    BusyRing* ring() const { return ring_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Look look_;
    bool busy_ = false;
    BusyRing* ring_;
};

} // namespace tolm
