#include "features/accounts/instagram_web_login_frame.h"

#include "widgets/glyph_font.h"
#include "widgets/theme/accounts_metrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::instagramweb {

namespace {

// The close glyph in the colours the request names, drawn as the app's icon
// buttons are.
class CloseButton final : public QToolButton {
public:
    CloseButton(const Request& request, QWidget* parent)
        : QToolButton(parent), size_(request.iconSize), colour_(request.iconColour), overlay_(request.iconOverlay) {
        setAutoRaise(true);
        setButtonGlyph(this, Glyph::close, size_);
        const int side = int(size_ * kAccountsMetrics.webLogin.closeButtonSide);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintGlyphFace(p, *this, Glyph::close, size_, colour_, overlay_);
    }

private:
    double size_;
    QColor colour_;
    QColor overlay_;
};

// The app's font at a size and weight.
QFont appFont(const Request& request, int pixelSize, int weight) {
    QFont font;
    if (!request.fontFamilies.isEmpty()) font.setFamilies(request.fontFamilies);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

WebLoginFrame::WebLoginFrame(const Request& request, QWidget* body, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), body_(body) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(request.background));
    p.setColor(QPalette::WindowText, QColor(request.titleColour));
    setPalette(p);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(request.barHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(request.barHeight / 7, 0, request.barHeight / 7, 0);
    auto* close = new CloseButton(request, bar);
    close->setObjectName(QStringLiteral("instagram-web-close"));
    close->setToolTip(request.closeText);
    close->setAccessibleName(request.closeText);
    connect(close, &QToolButton::clicked, this, [this] {
        if (actions_.close) actions_.close();
    });
    auto* title = new QLabel(request.title, bar);
    title->setFont(appFont(request, request.titleSize, request.titleWeight));
    row->addWidget(close);
    row->addWidget(title, 1);
    column->addWidget(bar);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("instagram-web-progress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(kAccountsMetrics.webLogin.progressHeight);
    progress_->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:%1}QProgressBar::chunk{background:%2}")
                                 .arg(request.background, request.accentColour));
    column->addWidget(progress_);

    area_ = new QWidget(this);
    auto* stack = new QStackedLayout(area_);
    stack->setStackingMode(QStackedLayout::StackAll);
    body_->setParent(area_);
    failedPanel_ = new QWidget(area_);
    failedPanel_->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(failedPanel_);
    panel->setContentsMargins(kAccountsMetrics.webLogin.panelSidePadding, 0, kAccountsMetrics.webLogin.panelSidePadding, 0);
    panel->addStretch(1);
    auto* failed = new QLabel(request.failedText, failedPanel_);
    failed->setObjectName(QStringLiteral("instagram-web-failed"));
    failed->setWordWrap(true);
    failed->setAlignment(Qt::AlignCenter);
    const QFont bodyFont = appFont(request, request.bodySize, request.bodyWeight);
    failed->setFont(bodyFont);
    QPalette secondary = failed->palette();
    secondary.setColor(QPalette::WindowText, QColor(request.secondaryColour));
    failed->setPalette(secondary);
    panel->addWidget(failed);
    panel->addSpacing(kAccountsMetrics.webLogin.panelGap);
    auto* retry = new QPushButton(request.retryText, failedPanel_);
    retry->setObjectName(QStringLiteral("instagram-web-retry"));
    retry->setFlat(true);
    retry->setFont(bodyFont);
    QPalette accent = retry->palette();
    accent.setColor(QPalette::ButtonText, QColor(request.accentColour));
    retry->setPalette(accent);
    connect(retry, &QPushButton::clicked, this, [this] {
        if (actions_.retry) actions_.retry();
    });
    panel->addWidget(retry, 0, Qt::AlignHCenter);
    panel->addStretch(1);
    stack->addWidget(body_);
    stack->addWidget(failedPanel_);
    column->addWidget(area_, 1);
}

void WebLoginFrame::showState(const PageState& state) {
    // Until the store is wiped the page's body stays empty.
    area_->setVisible(state.ready);
    failedPanel_->setVisible(state.failed);
    if (state.failed) failedPanel_->raise();
    progress_->setVisible(state.progressShown());
    if (state.progressIndeterminate()) {
        progress_->setRange(0, 0);
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(int(state.progress * 100));
    }
}

} // namespace tolm::instagramweb
