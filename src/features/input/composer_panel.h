#pragma once
// The panel under the composer with the emoji, GIF and sticker pages side by
// side and a tab bar under them; the emoji tab adds a backspace key that
// deletes at the composer's caret and repeats while held. The GIF and sticker
// pages are built elsewhere and handed in; a tab without its page is not
// offered.

#include "data/composer_memory.h"
#include "features/input/emoji_page.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;

namespace tolm {

class Clock;
class ComposerController;
class ComposerMemoryController;
class EmojiPage;
class TimerHandle;

// The backspace key's repeat: the delay after one that fired.
int backspaceNextDelay(int delayMs);

// The tab bar's geometry: each label's left edge and width, and the bar's
// inner width, from the measured label widths.
struct ComposerTabGeometry {
    std::vector<double> labelLeft;
    std::vector<double> labelWidth;
    std::vector<double> tabLeft;
    std::vector<double> tabWidth;
    double width = 0;
};
ComposerTabGeometry composerTabGeometry(const std::vector<double>& labelWidths, const std::vector<double>& sideSpaces);
// The chosen highlight at page position p (clamped): left and width.
std::pair<double, double> composerTabHighlight(const ComposerTabGeometry& geometry, double page);

class ComposerBackspaceKey : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 350;
    static constexpr int kLeastDelayMs = 50;

    ComposerBackspaceKey(std::function<void()> onBackspace, std::shared_ptr<Clock> clock, QWidget* parent = nullptr);
    ~ComposerBackspaceKey() override;

    void press();
    void release();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void arm(int delayMs);

    std::function<void()> onBackspace_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> repeat_;
    bool repeated_ = false;
};

class ComposerPanel : public QWidget {
    Q_OBJECT
public:
    // controller and memory are borrowed; memory may be null. emoji: what
    // the emoji tab reads.
    ComposerPanel(EmojiPageUses emoji, ComposerController& controller, ComposerMemoryController* memory,
                  QWidget* parent = nullptr, std::shared_ptr<Clock> clock = nullptr);
    ~ComposerPanel() override;

    // Pages made elsewhere; the panel takes them as children. Null hides the tab.
    void setGifPage(QWidget* page);
    void setStickerPage(QWidget* page);

    EmojiPage* emojiPage() const { return emoji_; }
    const std::vector<ComposerTab>& tabs() const { return tabs_; }
    ComposerTab tab() const { return tab_; }
    void choose(ComposerTab tab);
    // The tab at a point of the tab bar (panel coordinates), for tests.
    QRect tabRect(ComposerTab tab) const;
    ComposerBackspaceKey* backspaceKey() const { return backspace_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void retab();
    void showTab();
    QWidget* pageOf(ComposerTab tab) const;
    ComposerTabGeometry tabGeometry() const;
    double barLeft() const;

    ComposerController& controller_;
    ComposerMemoryController* memory_;
    std::shared_ptr<Clock> clock_;
    QStackedWidget* pages_ = nullptr;
    EmojiPage* emoji_ = nullptr;
    QWidget* gif_ = nullptr;
    QWidget* stickers_ = nullptr;
    ComposerBackspaceKey* backspace_ = nullptr;
    std::vector<ComposerTab> tabs_;
    ComposerTab tab_ = ComposerTab::emoji;
    double page_ = 0;  // the highlight's page position
    std::shared_ptr<void> slide_;
};

} // namespace tolm
