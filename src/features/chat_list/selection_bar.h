#pragma once
// The header shown while chats are selected: a close button, the count of
// chosen chats, the offered command buttons and a More menu with the rest.
// It owns no data: the screen gives the offers and runs the commands.
// Element keys: "selection-bar", "selection-close", "selection-count",
// "selection-more" and each command's "menu-..." key.

#include "features/chat_list/chat_list_model.h"
#include "widgets/glyphs.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace tolm::chatlist {

class SelectionBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectionBar(QWidget* parent = nullptr);

    void show(std::size_t count, const SelectionOffers& offers);
    const SelectionOffers& offers() const { return offers_; }
    QMenu* moreMenu() const { return menu_; }
    // The words of a command for these offers.
    static QString commandText(const AppLocalizations& l10n, const QString& key, const SelectionOffers& offers);
    static Glyph commandGlyph(const QString& key, const SelectionOffers& offers);

Q_SIGNALS:
    void closeRequested();
    void commandChosen(const QString& key);

private:
    QHBoxLayout* buttons_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    SelectionOffers offers_;
};

} // namespace tolm::chatlist
