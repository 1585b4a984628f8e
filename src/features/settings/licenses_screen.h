#pragma once
// The licences of the software the app is built from. The Telegram calls
// section lists the call library's components from the index shipped with
// the app's assets, only while that index can be read. The other libraries
// this build links are listed from a fixed table, each with its licence text
// read from the system's copyright file of its package.
// Element keys: "licenses-screen", "licenses-source", "licenses-other",
// "licenses-component-<n>"; the other libraries' page "licenses-libraries"
// with "licenses-library-<n>"; a licence text page "license-text" with its
// text "license-text-body".

#include "base/registry/registry.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tolm {

class GroupedScaffold;
class LinkOpener;

struct LicensedComponent {
    QString name;
    QString version;
    QString license;
    QStringList files;

    bool operator==(const LicensedComponent&) const = default;
};

// The components of an index text: the first line is a header; every other
// line of exactly four tab-separated fields is one component (name, version,
// licence trimmed; the fourth split at commas, trimmed, empty parts dropped).
std::vector<LicensedComponent> parseLicenseIndex(const QString& text);

struct TgCallsLicenses {
    std::vector<LicensedComponent> components;
    // The text of a licence file of the index's folder; none when it cannot be read.
    std::function<std::optional<QString>(const QString& file)> load;
};

// Read once, on first use: none when the index cannot be read.
extern const Provider<std::shared_ptr<const TgCallsLicenses>> tgCallsLicensesProvider;

// The published source of the call library, on the service's chat host.
QString tgCallsSourceUri();

// A library this build links, with its licence and the package whose
// copyright file holds the licence text.
struct LinkedLibrary {
    QString name;
    QString version;
    QString license;
    QString package;
};
std::span<const LinkedLibrary> linkedLibraries();

// The licence texts of files joined by a line of eight "─" with a blank line
// on each side; files that fail to load are skipped.
QString joinedLicenseTexts(const QStringList& files, const std::function<std::optional<QString>(const QString&)>& load);

class LicensesScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<const TgCallsLicenses> calls;  // none: no call library, no section
        std::shared_ptr<LinkOpener> links;  // the call library's source
    };
    explicit LicensesScreen(Uses uses, QWidget* parent = nullptr);
    static Uses usesOf(ProviderContainer& container);
    GroupedScaffold* scaffold() const { return scaffold_; }

private:
    Uses uses_;
    GroupedScaffold* scaffold_ = nullptr;
};

// The other libraries of the app, each row opening its licence text.
class LinkedLibrariesScreen : public QWidget {
    Q_OBJECT
public:
    explicit LinkedLibrariesScreen(QWidget* parent = nullptr);
};

// One licence text under a title, selectable.
class LicenseTextScreen : public QWidget {
    Q_OBJECT
public:
    LicenseTextScreen(const QString& title, const QString& text, QWidget* parent = nullptr);
};

} // namespace tolm
