#pragma once
// The rounded search field at the top of searchable lists: magnifier, hint,
// text and, while there is text, a clear button.

#include <QWidget>

#include <QColor>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace tolm {

class SearchPill : public QWidget {
    Q_OBJECT
public:
    // field: a line edit the caller owns and may fill from code; none makes
    // the pill's own.
    SearchPill(const QString& hint, QLineEdit* field = nullptr, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }
    // Called with the text after each edit by the user and after clearing.
    void setOnChanged(std::function<void(const QString&)> onChanged) { onChanged_ = std::move(onChanged); }
    void setClearKey(const QString& key);
    void setFill(std::optional<QColor> color);

    QSize sizeHint() const override { return {240, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void layoutParts();
    QLineEdit* field_;
    QToolButton* clear_;
    std::function<void(const QString&)> onChanged_;
    std::optional<QColor> fill_;
};

// The magnifier and the cross of the pill, painted in color.
void paintSearchIcon(QPainter& painter, const QRectF& box, const QColor& color);
void paintCloseIcon(QPainter& painter, const QRectF& box, const QColor& color);

} // namespace tolm
