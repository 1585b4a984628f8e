#pragma once
// The composer field draws an emoji that asks for emoji presentation
// (U+FE0F) as one picture. Qt 6.4 hands the selector to a text font, which
// cuts a joined emoji (heart on fire, eye in speech bubble) into its parts;
// here each such cluster is laid out in the emoji font alone. Only the
// layout's formats change: the document's text, and so what is sent, stays
// as typed.

#include <QRawFont>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace tolm {

class EmojiPresentation final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit EmojiPresentation(QTextDocument* document);

    // The clusters of text (start, length) laid out in the emoji font: those
    // holding U+FE0F whose other characters the emoji font has.
    std::vector<std::pair<int, int>> clustersOf(const QString& text) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QRawFont emoji_;
};

} // namespace tolm
