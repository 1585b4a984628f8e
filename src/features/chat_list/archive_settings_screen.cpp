/*
 * Lays out the two archive switches and ties them to the flags of the shared folder set. A flip
 * goes through change() into the writing() coroutine, which asks FolderChanges to alter one flag.
 * The way back is the feed of shown folders: its listener calls show(), which sets both switches
 * and decides whether the second group is visible.
 */
#include "features/chat_list/archive_settings_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_changes.h"
#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm::chatlist {

ArchiveSettingsScreen::ArchiveSettingsScreen(Uses uses, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("archive-settings-screen"));
    folders_ = std::move(uses.folders);
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const PageBar bar = makePageBar(l10n.text("archiveSettings"), theme, this);
    bar.back->setObjectName(QStringLiteral("archive-settings-back"));
    connect(bar.back, &QToolButton::clicked, this, &ArchiveSettingsScreen::backRequested);
    column->addWidget(bar.bar);
    // Adds the label to the column at once, so the order of the calls is the order on the page.
    // The colour passed in is a fallback for a style without its own. The label is returned for
    // the two that show() hides later.
    auto label = [&](const char* key, const TextStyle& style, const QColor& color) {
        auto* l = new QLabel(l10n.text(key), this);
        l->setFont(style.font());
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, style.colorOr(color));
        l->setPalette(palette);
        l->setWordWrap(true);
        l->setContentsMargins(16, 8, 16, 8);
        column->addWidget(l);
        return l;
    };
    label("archiveUnmutedSection", theme.text.sectionHeader, theme.colors.sectionHeaderText);
    keepUnmuted_ = new SwitchRow(l10n.text("archiveKeepArchived"), std::nullopt, false, this);
    keepUnmuted_->setObjectName(QStringLiteral("archive-keep-unmuted"));
    // The first argument picks the flag: true for keepArchivedUnmuted, false for
    // keepArchivedInFolders.
    keepUnmuted_->setOnChanged([this](bool on) { change(true, on); });
    column->addWidget(keepUnmuted_);
    label("archiveUnmutedNote", theme.text.sectionNote, theme.colors.textSecondary);
    foldersHeader_ = label("archiveFoldersSection", theme.text.sectionHeader, theme.colors.sectionHeaderText);
    keepInFolders_ = new SwitchRow(l10n.text("archiveKeepArchived"), std::nullopt, false, this);
    keepInFolders_->setObjectName(QStringLiteral("archive-keep-folders"));
    keepInFolders_->setOnChanged([this](bool on) { change(false, on); });
    column->addWidget(keepInFolders_);
    foldersNote_ = label("archiveFoldersNote", theme.text.sectionNote, theme.colors.textSecondary);
    column->addStretch(1);
    // Subscribed last, since show() uses both switches and the folders' header and note without
    // null checks.
    watch_ = folders_->shown().listen([this](const ChatFolders& f) { show(f); });
}

ArchiveSettingsScreen::~ArchiveSettingsScreen() = default;

void ArchiveSettingsScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT backRequested();
        // Returning without the base call leaves the event accepted, so Qt does not pass Escape on
        // to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

// This overload hides QWidget::show() for the whole class: showing the page itself takes a QWidget
// pointer or a qualified call.
void ArchiveSettingsScreen::show(const ChatFolders& folders) {
    keepUnmuted_->setValue(folders.keepArchivedUnmuted);
    keepInFolders_->setValue(folders.keepArchivedInFolders);
    // Chats from folders matter only while unmuted chats may leave.
    const bool second = !folders.keepArchivedUnmuted;
    // Header, switch and note go together. With keepArchivedUnmuted on all three are hidden, yet
    // the second switch keeps following its flag and is right when it reappears.
    foldersHeader_->setVisible(second);
    keepInFolders_->setVisible(second);
    foldersNote_->setVisible(second);
}

void ArchiveSettingsScreen::change(bool unmuted, bool on) { tasks_.spawn(writing(unmuted, on)); }

QCoro::Task<void> ArchiveSettingsScreen::writing(bool unmuted, bool on) {
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        // The function edits a copy of whatever set it is handed and touches one flag, so the
        // other flag and the folders pass through unchanged. For example, writing(false, true)
        // sets keepArchivedInFolders and leaves keepArchivedUnmuted as it was.
        auto write = tasks_.run(folders->change([unmuted, on](const ChatFolders& f) {
            ChatFolders next = f;
            if (unmuted) next.keepArchivedUnmuted = on;
            else next.keepArchivedInFolders = on;
            return next;
        }));
        co_await std::move(write);
    } catch (const ChatException& e) {
        showChatError(this, e.error());
    }
}

} // namespace tolm::chatlist
