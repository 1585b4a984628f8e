#pragma once
// The texts of the phone logins of the networks: the page header with its
// partly bold subtitle, and the danger-coloured line under a refused field.
// The login screen keeps the texts and the error. The login elements keep
// the logins' namespace: tolm has a boldMarked of its own.

#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

namespace tolm::accounts {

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

} // namespace tolm::accounts
