#pragma once
// A story's caption at the foot of the story box. One that needs more than
// three lines is cut to three with "… Show more"; a click opens the whole
// caption over a dark scrim, scrollable, and the page holds the story while
// it is open (the page owns the open state: onOpen asks, setExpanded tells).
// Bold, italic, code, spoilers and links are drawn like message text; a
// link goes to the page's link opener with its visible words.
//
//   auto* caption = new StoryCaption(story.caption, story.captionHtml, box);
//   caption->setGeometry(box->rect());
//   caption->setBottom(storyBox.bar ? 8 : 56);
//   caption->onLink = [page](const QUrl& url, const QString& words) { page->openLink(url, words); };
//   caption->onOpen = [page](bool open) { page->openCaption(open); };
//   caption->setExpanded(open); caption->setHeld(held || holds.contains("reply"));
//
// Element keys: "story-caption-text" (the painted text; textRect()), "story-caption-scrim".

#include "content/message_html.h"

#include <QFont>
#include <QLineF>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class FormattedText;

class StoryCaption : public QWidget {
    Q_OBJECT
public:
    StoryCaption(QString text, std::optional<QString> html, QWidget* parent);
    ~StoryCaption() override;

    std::function<void(const QUrl& link, const QString& words)> onLink;
    std::function<void(bool open)> onOpen;

    void setCaption(QString text, std::optional<QString> html);
    void setExpanded(bool expanded);
    void setBottom(double bottom);
    void setHeld(bool held);

    bool expanded() const { return expanded_; }
    // The units of the plain text shown before "… Show more"; none: whole.
    std::optional<int> cut() const { return cut_; }
    const QString& plain() const { return plain_; }
    // The runs read from the markup; empty without markup or runs.
    const std::vector<TextRun>& runs() const { return runs_; }
    // Where the text lies, and the whole shaded block.
    QRectF textRect() const { return textRect_; }
    QRectF blockRect() const { return blockRect_; }
    // Whether clicks at a point of the widget go to the caption at all.
    bool takesClickAt(QPointF point) const;
    double scroll() const { return scroll_; }
    // The links' underlines as laid out (before any scroll): one per text
    // line a link covers, from its first glyph there to its last.
    std::vector<QLineF> linkUnderlines() const;

    static QFont bodyFont();
    static QFont moreFont();
    // The units of text that fit in three lines of width together with
    // "… " and more; none when text fits by itself or width is not above 0.
    static std::optional<int> cutAt(const QString& text, const QString& more, const QFont& style,
                                    const QFont& moreStyle, double width);
    // The first n units of the runs, each cut run keeping its style.
    static std::vector<TextRun> cutRuns(const std::vector<TextRun>& runs, int n);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void read(const std::optional<QString>& html);
    void relayout();
    std::optional<QUrl> linkAt(QPointF point) const;
    void placeUnderlines(int start, int end, bool spoiler);

    QString text_;
    std::optional<QString> html_;
    std::vector<TextRun> runs_;
    QString plain_;
    bool expanded_ = false;
    double bottom_ = 56;
    std::optional<int> cut_;
    std::unique_ptr<FormattedText> laid_;
    QRectF textRect_;
    QRectF blockRect_;
    double fullHeight_ = 0;  // the open text's whole height
    double scroll_ = 0;
    bool revealed_ = false;  // spoilers shown after a click on one
    std::vector<QRectF> linkRects_;
    struct Underline {
        QLineF line;
        bool spoiler = false;  // drawn only once spoilers are shown
    };
    std::vector<Underline> underlines_;
    QPointF pressAt_;
};

} // namespace tolm
