#pragma once
// The look the phone logins of the networks share: the page header with
// its partly bold subtitle, the danger-coloured line under a refused field,
// the sideways shake that answers a refused entry and the outlined field
// frame with its label floated on the border. They hold no login logic: the
// login screen keeps the texts, the error and the shake counter.

#include "base/feed.h"
#include "widgets/theme/theme.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tolm::accounts {

// ---- header

// A subtitle split at every "**": the pieces at odd positions (second,
// fourth, ...) are drawn in medium weight; empty pieces are dropped.
struct MarkedPiece {
    QString text;
    bool bold = false;
    bool operator==(const MarkedPiece&) const = default;
};
std::vector<MarkedPiece> boldMarked(const QString& text);

// The title centred in the large heading style, the subtitle centred under
// it in the secondary text colour, its marked pieces in weight 500.
class LoginHeader : public QWidget {
    Q_OBJECT
public:
    LoginHeader(QString title, QString subtitle, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double subtitleHeight(double width) const;
    QString title_;
    QString subtitle_;
};

// ---- error line

// The refusal under a field: centred, small, in the danger colour; keyed
// "telegram-login-error".
class LoginError : public QWidget {
    Q_OBJECT
public:
    explicit LoginError(QString text, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// ---- shake

// Holds one child and moves it sideways by 10 × sin(6πt) × (1 − t) px over
// 400 ms (three swings that die out) each time the counter is set to
// another value; never on first display.
class Shake : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDurationMs = 400;

    Shake(int shakeCount, QWidget* child, QWidget* parent = nullptr);
    ~Shake() override;

    void setShakeCount(int count);
    int shakeCount() const { return count_; }
    QWidget* child() const { return child_; }
    // The offset now, in px; 0 while still.
    double offset() const;
    bool running() const { return frames_.active(); }
    // Moves the animation on by ms (the frame ticker calls it; tests too).
    void advance(double ms);

    // The offset at progress t (0..1).
    static double offsetAt(double t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    int count_;
    QWidget* child_;
    double elapsed_ = kDurationMs;  // still
    Subscription frames_;
};

// ---- field frame

// The outlined field: 8-px corners, the label floated on the top border.
struct LoginFieldLook {
    double borderWidth = 1;
    QColor border;
    QColor label;
    bool operator==(const LoginFieldLook&) const = default;
};
// Unfocused: 1 px in the outline colour; focused: 2 px in the accent colour;
// refused: the danger colour for both and for the label; otherwise the label
// is accent while focused and secondary text while not.
LoginFieldLook loginFieldDecoration(const Theme& theme, bool focused, bool refused = false);

// A frame drawn with loginFieldDecoration around the widgets put in its
// content row; it looks focused while any widget inside it has the focus.
class LoginFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit LoginFieldFrame(QString label, QWidget* parent = nullptr);

    void setRefused(bool refused);
    bool refused() const { return refused_; }
    const QString& label() const { return label_; }
    // Whether a widget inside has the focus.
    bool focusInside() const;
    LoginFieldLook look() const;
    // The inner area where the frame's content goes.
    QWidget* content() const { return content_; }
    QSize sizeHint() const override { return {320, kHeight}; }

    static constexpr int kHeight = 64;
    // The border's top edge passes through the middle of the label.
    static constexpr double kBorderTop = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    bool refused_ = false;
    QWidget* content_;
};

} // namespace tolm::accounts
