#pragma once
// A bot's reply keyboard under the field, in place of the system keyboard:
// its lines of keys in a column that scrolls when the screen gives it less
// than its natural height. A press hands the key to the owner (a plain key
// sends its text; other kinds go to the bots' requests).

#include "features/conversation/keyboard_room.h"

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFont;
class QScrollArea;

namespace tolm {

// A key's label in at most lines lines of width, the last one cut with an
// ellipsis when the label needs more; white space runs count as one space.
QStringList replyKeyLines(const QString& label, const QFont& font, double width, int lines);

// The height the keyboard wants for rows lines: the lines, their gaps and
// the room around them; 0 without lines.
double replyKeyboardNaturalHeight(int rows);

// One key of the reply keyboard: painted in the key colour, its label in
// up to two lines.
class ReplyKeyButton : public QPushButton {
    Q_OBJECT
public:
    ReplyKeyButton(TelegramButton key, QWidget* parent);
    const TelegramButton& key() const { return key_; }
    // The label as painted at the key's width.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TelegramButton key_;
};

// Key: "bot-keyboard"; each key "bot-key-<row>-<column>" by the key's
// place in the bridge's rows.
class BotKeyboardView : public QWidget {
    Q_OBJECT
public:
    explicit BotKeyboardView(QWidget* parent = nullptr);

    void setKeyboard(const std::optional<ReplyKeyboard>& keyboard);
    const std::optional<ReplyKeyboard>& keyboard() const { return keyboard_; }
    // The press of a key, with the keyboard it belongs to.
    std::function<void(const ReplyKeyboard&, const TelegramButton&)> onPress;

    QScrollArea* scroller() const { return scroller_; }
    const std::vector<ReplyKeyButton*>& keys() const { return keys_; }
    // The lines' own height (what the column scrolls over).
    int linesHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void placeKeys();

    std::optional<ReplyKeyboard> keyboard_;
    QScrollArea* scroller_ = nullptr;
    QWidget* lines_ = nullptr;
    std::vector<ReplyKeyButton*> keys_;
    std::vector<std::size_t> lineOf_;  // by key, its line among the kept ones
    std::size_t lineCount_ = 0;
};

} // namespace tolm
