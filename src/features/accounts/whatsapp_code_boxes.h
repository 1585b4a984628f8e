#pragma once
// The pairing code in boxes: one box per character (the code's dashes
// left out), a dash cell in the middle, sized to the width offered. The
// whole row is one tap target that copies the code as the bridge gave it;
// once the code expired the boxes turn grey and a tap does nothing.
// Element keys: "whatsapp-code" (the row), "whatsapp-code-box-<i>".

#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tolm::accounts {

// The measures of the boxes for the width offered.
struct CodeBoxesLayout {
    double box = 24;       // box width; the height is 1.25 of it
    int half = 0;          // the dash cell stands in front of this box
    QString characters;    // the code without dashes
    double width = 0;      // the whole row of boxes
};
CodeBoxesLayout codeBoxesLayout(const QString& code, double available);

class WhatsAppCodeBoxes : public QWidget {
    Q_OBJECT
public:
    explicit WhatsAppCodeBoxes(QWidget* parent = nullptr);

    void setCode(const QString& code, bool expired);
    const QString& code() const { return code_; }
    bool expired() const { return expired_; }
    // Called with the code as the bridge gave it, on a tap while live.
    void setOnCopy(std::function<void(const QString&)> onCopy) { onCopy_ = std::move(onCopy); }
    // The boxes, left to right, in this widget's coordinates.
    std::vector<QRectF> boxRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBoxes();
    QString code_;
    bool expired_ = false;
    std::function<void(const QString&)> onCopy_;
    std::vector<QWidget*> boxes_;  // keyed stand-ins over the painted boxes
};

} // namespace tolm::accounts
