#pragma once
// The 40 px round tap target of the story overlays: a glyph, an emoji or a
// drawing centred in its square, which takes clicks anywhere in it and is
// announced with its label.

#include <QAbstractButton>

#include <functional>

namespace tolm {

class StoryRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    using Face = std::function<void(QPainter& painter, const QRectF& square)>;
    StoryRoundButton(const QString& key, const QString& label, Face face, QWidget* parent);
    void setFace(Face face);
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Face face_;
};

} // namespace tolm
