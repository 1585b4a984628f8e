#pragma once
// The painted message list: one scrolling widget that measures each row
// once per width, paints only the rows in view from their cached layouts and
// hit-tests presses against them.

#include "features/chat/message_row.h"

#include <QAbstractScrollArea>

#include <memory>
#include <variant>
#include <vector>

namespace tolm::bubble {

struct DateEntry {
    QString label;
};
struct UnreadEntry {};
struct SavedEmptyEntry {};

class BubbleListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit BubbleListView(QWidget* parent = nullptr);
    ~BubbleListView() override;

    void addMessage(std::vector<ChatMessage> items, RunFlags flags);
    void addDate(const QString& label);
    void addUnreadLine();
    void addSavedEmpty();
    void setRussian(bool russian);
    void setPictures(PictureSource pictures);
    void setWindowSize(QSizeF size);  // the window the width rules read; the view's own size when unset

    // The height of every row at the viewport's width, or at width.
    double contentHeight();
    double contentHeight(double width);
    std::size_t rowCount() const { return entries_.size(); }
    // Row top and hit part at a point of the viewport.
    std::optional<std::pair<std::size_t, QString>> hitAt(QPointF point);

Q_SIGNALS:
    void partPressed(int row, const QString& part);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    using Entry = std::variant<std::unique_ptr<MessageRow>, DateEntry, UnreadEntry, SavedEmptyEntry>;
    RowContext context() const;
    void measure();
    void measure(double width);

    std::vector<Entry> entries_;
    std::vector<double> tops_;
    std::vector<RowLayout> smallLayouts_;
    double measuredWidth_ = -1;
    const Theme* measuredTheme_ = nullptr;
    bool russian_ = false;
    PictureSource pictures_;
    std::optional<QSizeF> window_;
};

} // namespace tolm::bubble
