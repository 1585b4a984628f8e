/*
 * Shows the folders as a bottom sheet and hands back which one was tapped. chooseFolder opens the
 * sheet and suspends until it closes; the constructor builds the rows and works out their checks
 * once, and a tap goes through choose, which records the answer and closes the dialog. Nothing is
 * written here, and the checks don't follow later changes to the chats.
 */
#include "features/chat_list/folder_sheet.h"

#include "data/folder_texts.h"
#include "features/chat_list/folder_parts.h"
#include "features/chat_list/tile_glyphs.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolm::chatlist {

bool folderHoldsAll(const ChatFolder& folder, const ChatRowsList& chats, const ChatKindOf& kind) {
    // all_of is true for an empty range, so without this line every folder would be checked when
    // no chats are given.
    if (chats.empty()) return false;
    const FolderRule rule(folder, kind);
    return std::all_of(chats.begin(), chats.end(), [&](const ChatSummaryPtr& c) { return rule.includes(*c); });
}

FolderSheet::FolderSheet(bool canCreate, std::vector<ChatFolder> folders, const ChatRowsList& chats,
                         const ChatKindOf& kind, QWidget* parent)
    : QDialog(parent), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("folder-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    // Texts and theme are read from the parent where there is one, so the sheet matches the screen
    // it opens over.
    const QWidget* origin = parent ? parent : this;
    const auto l10n = AppLocalizations::of(origin);
    const Theme& theme = Theme::of(origin);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 12);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("folder-sheet-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the body fills its background, so the sheet painted in paintEvent
    // shows through behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = body_ = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    auto* title = makeSheetTitle(l10n.text("folderSheetTitle"), theme, body);
    title->setObjectName(QStringLiteral("folder-sheet-title"));
    column->addWidget(title);
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        const ChatFolder& folder = folders_[i];
        // checked_ grows in step with folders_, so one index serves both. chats and kind are used
        // only while the rows are built and are not kept.
        checked_.push_back(folderHoldsAll(folder, chats, kind));
        auto* row = new FolderRowButton(folderName(l10n, folder), paintFolderGlyph, body);
        row->setObjectName(QStringLiteral("folder-sheet-") + folder.id);
        if (checked_.back()) row->setTrailing(paintCheckGlyph);
        // The row captures its index, which stays right because folders_ is not changed after
        // construction.
        connect(row, &QPushButton::clicked, this, [this, i] { choose(i); });
        column->addWidget(row);
    }
    if (canCreate) {
        auto* create = new FolderRowButton(l10n.text("folderCreateNew"), paintAddCircleGlyph, body);
        create->setObjectName(QStringLiteral("folder-sheet-create"));
        create->setAccent(true);
        connect(create, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
        column->addWidget(create);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    setMinimumWidth(320);
}

void FolderSheet::showEvent(QShowEvent* event) {
    // No taller than 0.8 of the window; the list scrolls beyond that.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // The cap needs the window's height at the moment of showing. In a window 1000 high it is 800:
    // a list that wants 500 gets 500 + 24 = 524, one that wants 900 gets 800 and scrolls. Without
    // a parent the cap is 600.
    const int cap = window ? static_cast<int>(window->height() * 0.8) : 600;
    // The 24 is the outer layout's margins, 12 above and 12 below, which the body's size hint
    // doesn't count.
    const int wanted = body_->sizeHint().height() + 24;
    resize(width(), std::min(cap, wanted));
    QDialog::showEvent(event);
}

// There are two levels of none: chosen_ stays empty when the sheet is dismissed, while a
// FolderChoice with no folder inside means a new one. An index past the end is ignored and the
// sheet stays open.
void FolderSheet::choose(std::optional<std::size_t> index) {
    if (index && *index >= folders_.size()) return;
    // Stored before accept() ends the dialog, so whoever waits for the end finds the answer in
    // place.
    chosen_ = FolderChoice{index ? std::optional<ChatFolder>(folders_[*index]) : std::nullopt};
    accept();
}

void FolderSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

// The arguments come by value so that the coroutine holds its own copies, whatever happens to the
// caller's.
QCoro::Task<std::optional<FolderChoice>> chooseFolder(QWidget* parent, bool canCreate, ChatRowsList chats,
                                                      std::vector<ChatFolder> folders, ChatKindOf kind) {
    auto choosing = openAndWait(new FolderSheet(canCreate, std::move(folders), chats, kind, parent),
                                [](FolderSheet& sheet) { return sheet.chosen(); });
    std::optional<FolderChoice> choice = co_await std::move(choosing);
    co_return choice;
}

} // namespace tolm::chatlist
