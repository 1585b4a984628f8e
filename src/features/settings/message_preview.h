#pragma once
// The live sample of the chat look: the chat wallpaper, a "Today" pill, an
// incoming and an outgoing bubble at the chosen text size and corner radius.
// The appearance page shows it under its text size slider; the bubbles are
// laid out again on every change, so the sample follows the slider.
// Element keys: the sample as the owner keys it; its painted parts by name
// through partRect: "date", "bubble-in", "bubble-out", "bubble-text-in",
// "bubble-text-out".

#include "widgets/chat_wallpaper.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

#include <map>
#include <optional>

namespace tolm {

class MessagePreview : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double textSize = 16;
        double bubbleRadius = 17;
        std::optional<WallpaperLook> look;  // none: the chat wallpaper around it
        std::optional<QString> incomingText;
        std::optional<QString> outgoingText;
        bool fill = false;         // take all the height and sit at the bottom
        double bottomPadding = 0;  // extra space under the bubbles
    };
    explicit MessagePreview(Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    void setTextSize(double size);
    void setBubbleRadius(double radius);

    // A painted part's box in the sample's coordinates (empty when absent).
    QRectF partRect(const QString& name) const;
    // The font of the bubbles' texts.
    QFont bubbleFont() const;
    // The bubbles' corner radius as drawn.
    double drawnRadius() const { return options_.bubbleRadius; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Paints the pill and the bubbles (the layer over the wallpaper calls it).
    void paintSample(QPainter& painter);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Bubble {
        QRectF box;
        QRectF text;
        QRectF meta;
        QString body;
        QString time;
        bool outgoing = false;
    };
    struct Laid {
        double width = -1;
        double contentHeight = 0;
        QRectF date;
        Bubble in;
        Bubble out;
    };
    Laid layoutFor(double width) const;
    void relayout();
    QString incomingText() const;
    QString outgoingText() const;

    Options options_;
    ChatWallpaper* wallpaper_ = nullptr;
    QWidget* layer_ = nullptr;
    Laid laid_;
};

} // namespace tolm
