#pragma once
// The settings search: a fixed index of the settings pages and the named
// settings on them, a word-prefix matcher, and the search page the settings
// tab's magnifier opens. Choosing a result opens the page that holds it.
// Entries whose page is not built are left out of the index, so a page that
// registers itself (settings_pages.h) is found from then on.
// Element keys: "settings-search-screen", "settings-search-field",
// "settings-search-clear", "settings-search-back", "settings-found",
// "settings-none", each result "settings-found-<n>" (n from 0).

#include "base/registry/watched.h"
#include "features/settings/settings_networks.h"
#include "features/settings/settings_pages.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLineEdit;

namespace tolm {

class AppLocalizations;
class GroupedList;
class SearchPill;

struct SettingsEntry {
    QString title;      // in the interface language; what is shown and searched
    QStringList path;   // the section above it; empty for a section entry
    SettingsPage page;  // what it opens

    bool operator==(const SettingsEntry&) const = default;
};

struct SettingsIndexFlags {
    bool phone = false;  // the phone layout (not the desktop one)
    bool telegram = false;  // each bridge reachable for the user
    bool whatsapp = false;
    bool instagram = false;
    // Leave out entries whose page is not built (the search page does).
    bool builtOnly = true;
};

// The index in its fixed order, in the language of l10n.
std::vector<SettingsEntry> settingsIndex(const AppLocalizations& l10n, const SettingsIndexFlags& flags);

// Lower case with "ё" as "е", split at blanks, commas, full stops, colons,
// «», straight quotes, brackets and "-"; empty parts dropped.
QStringList settingsWords(const QString& text);

// The entries whose titles have, for every word of query, a word it begins;
// in index order. None when the query has no word.
std::vector<SettingsEntry> searchSettings(const std::vector<SettingsEntry>& entries, const QString& query);

struct SettingsSearchUses {
    Watched<bool> desktop;    // the desktop layout, else the phone's
    SettingsBridges bridges;  // a network's entries while its bridge answers
    SettingsPageOpener openPage;
};

SettingsSearchUses settingsSearchUses(ProviderContainer& container);

class SettingsSearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSearchScreen(SettingsSearchUses uses, QWidget* parent = nullptr);
    ~SettingsSearchScreen() override;

    QLineEdit* field() const;
    const std::vector<SettingsEntry>& found() const { return found_; }
    // Sets the query as typing does.
    void setQuery(const QString& query);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    SettingsIndexFlags flags() const;

    SettingsSearchUses uses_;
    SearchPill* pill_ = nullptr;
    QWidget* body_ = nullptr;
    QString query_;
    std::vector<SettingsEntry> found_;
};

// Pushes the search page over from's page.
void openSettingsSearch(QWidget* from, ProviderContainer& container);

} // namespace tolm
