#include "features/accounts/instagram_web_login_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::instagramweb {

namespace {

// The failure panel's measures.
constexpr int kPanelSidePadding = 32;
constexpr int kPanelGap = 16;
constexpr int kProgressHeight = 2;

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
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("instagram-web-close"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(request.closeText);
    connect(close, &QToolButton::clicked, this, [this] {
        if (actions_.close) actions_.close();
    });
    auto* title = new QLabel(request.title, bar);
    QFont titleFont = title->font();
    titleFont.setPixelSize(request.titleSize);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    row->addWidget(close);
    row->addWidget(title, 1);
    column->addWidget(bar);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("instagram-web-progress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(kProgressHeight);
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
    panel->setContentsMargins(kPanelSidePadding, 0, kPanelSidePadding, 0);
    panel->addStretch(1);
    auto* failed = new QLabel(request.failedText, failedPanel_);
    failed->setObjectName(QStringLiteral("instagram-web-failed"));
    failed->setWordWrap(true);
    failed->setAlignment(Qt::AlignCenter);
    QFont bodyFont = failed->font();
    bodyFont.setPixelSize(request.bodySize);
    failed->setFont(bodyFont);
    QPalette secondary = failed->palette();
    secondary.setColor(QPalette::WindowText, QColor(request.secondaryColour));
    failed->setPalette(secondary);
    panel->addWidget(failed);
    panel->addSpacing(kPanelGap);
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
