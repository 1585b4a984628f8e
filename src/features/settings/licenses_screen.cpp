#include "features/settings/licenses_screen.h"

#include "data/host_settings.h"
#include "features/settings/settings_glyphs.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/link_opener.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <sqlite3.h>
#include <unicode/uvernum.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

namespace tolm {

namespace {

// The ":/" prefix means a Qt resource, carried inside the program. File names are appended
// directly, so the closing slash is needed here and in the folder below.
constexpr auto kTgCallsFolder = ":/assets/licenses/tgcalls/";
// The system keeps each installed package's copyright file here.
constexpr auto kCopyrightFolder = "/usr/share/doc/";

// An empty result means the file could not be opened, while an existing empty file gives an empty
// string. Callers rely on the difference: joinedLicenseTexts skips the first but keeps the second.
std::optional<QString> readLicenseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Gives the page a scaffold without margins and lets its back request pop the page. Using the page
// as the connection's context ends the connection together with the page.
GroupedScaffold* licensesFrame(QWidget* page, const QString& title) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(title, page);
    QObject::connect(scaffold, &GroupedScaffold::backRequested, page, [page] { PageStack::popPageOf(page); });
    column->addWidget(scaffold);
    return scaffold;
}

QWidget* licensesSpace(int height, QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setFixedHeight(height);
    return space;
}

// Does nothing when the widget is not inside a PageStack. The stack becomes the new page's parent,
// so the text page does not depend on the page that opened it.
void pushLicenseText(QWidget* from, const QString& title, const QString& text) {
    if (PageStack* stack = PageStack::of(from)) stack->push(new LicenseTextScreen(title, text, stack), QStringLiteral("license-text"));
}

// Version "1.2" with licence "MIT" gives "1.2 · MIT"; an empty version gives just "MIT", with no
// stray dot.
QString licenseSubtitle(const QString& version, const QString& license) {
    return version.isEmpty() ? license : version + QStringLiteral(" · ") + license;
}

} // namespace

// Reads tab-separated lines of name, version, licence and files. The line "abc", "1.2", "MIT",
// "LICENSE, NOTICE" becomes one component with two file names. Order and duplicates are kept as
// they stand in the text, and an empty text gives an empty list.
std::vector<LicensedComponent> parseLicenseIndex(const QString& text) {
    std::vector<LicensedComponent> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Starts at 1 because the first line is taken as the column heading and is never parsed.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        // Drops any line without exactly four fields, including the empty one that split leaves
        // after a final line break.
        if (fields.size() != 4) continue;
        LicensedComponent c;
        c.name = fields[0].trimmed();
        c.version = fields[1].trimmed();
        c.license = fields[2].trimmed();
        // Trimming removes the space after a comma and also a carriage return at the line's end.
        // Blank parts are dropped, so "A,,B" gives two files.
        for (const QString& part : fields[3].split(QLatin1Char(',')))
            if (const QString file = part.trimmed(); !file.isEmpty()) c.files.push_back(file);
        out.push_back(std::move(c));
    }
    return out;
}

// Null stands for an index that could not be read; an index with no valid lines gives an object
// with no components instead. Only the index is read here, and load fetches each text when asked.
const Provider<std::shared_ptr<const TgCallsLicenses>> tgCallsLicensesProvider(
    QStringLiteral("tgCallsLicensesProvider"), [](Ref&) -> std::shared_ptr<const TgCallsLicenses> {
        const std::optional<QString> index = readLicenseFile(QString::fromLatin1(kTgCallsFolder) + QStringLiteral("index.tsv"));
        if (!index) return nullptr;
        auto licenses = std::make_shared<TgCallsLicenses>();
        licenses->components = parseLicenseIndex(*index);
        licenses->load = [](const QString& file) -> std::optional<QString> {
            // Only plain names inside the folder.
            if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file == u".." ) return std::nullopt;
            return readLicenseFile(QString::fromLatin1(kTgCallsFolder) + file);
        };
        return licenses;
    });

QString tgCallsSourceUri() {
    // Works on a copy of the chat host's URL and replaces just its path, so scheme, host and port
    // follow the active host. It is built anew at each call, for the row's subtitle and again for
    // the tap.
    QUrl url = activeHosts().chatHost;
    url.setPath(QStringLiteral("/source/tgcalls/README.txt"));
    return url.toString();
}

std::span<const LinkedLibrary> linkedLibraries() {
    // Built once and kept for the whole run, so the span stays valid. The Qt, SQLite and zlib
    // versions are asked of the libraries loaded at run time, whereas those of JSON and ICU come
    // from header macros and are fixed at build time. An empty version shows the licence alone.
    // The last field is a package name that becomes part of a file path, so it must match the
    // installed package's folder exactly.
    static const std::vector<LinkedLibrary> libraries{
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0"), QStringLiteral("libqt6core6")},
        {QStringLiteral("Qt Multimedia"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0"),
         QStringLiteral("libqt6multimedia6")},
        {QStringLiteral("QCoro"), QString(), QStringLiteral("MIT"), QStringLiteral("libqcoro6core0")},
        {QStringLiteral("QtKeychain"), QString(), QStringLiteral("BSD-3-Clause"), QStringLiteral("libqt6keychain1")},
        {QStringLiteral("JSON for Modern C++"), QStringLiteral("%1.%2.%3")
                                                    .arg(NLOHMANN_JSON_VERSION_MAJOR)
                                                    .arg(NLOHMANN_JSON_VERSION_MINOR)
                                                    .arg(NLOHMANN_JSON_VERSION_PATCH),
         QStringLiteral("MIT"), QStringLiteral("nlohmann-json3-dev")},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()), QStringLiteral("Public domain"),
         QStringLiteral("libsqlite3-0")},
        {QStringLiteral("ICU"), QStringLiteral(U_ICU_VERSION), QStringLiteral("Unicode-DFS-2016"), QStringLiteral("libicu72")},
        {QStringLiteral("Gumbo"), QString(), QStringLiteral("Apache-2.0"), QStringLiteral("libgumbo1")},
        {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion()), QStringLiteral("Zlib"), QStringLiteral("zlib1g")},
        {QStringLiteral("rlottie"), QString(), QStringLiteral("MIT"), QStringLiteral("librlottie0-1")},
        {QStringLiteral("PCRE2"), QString(), QStringLiteral("BSD-3-Clause"), QStringLiteral("libpcre2-16-0")},
        {QStringLiteral("Roboto"), QString(), QStringLiteral("Apache-2.0"), QStringLiteral("fonts-roboto")},
        {QStringLiteral("Open Sans"), QString(), QStringLiteral("Apache-2.0"), QStringLiteral("fonts-open-sans")},
        {QStringLiteral("Noto Color Emoji"), QString(), QStringLiteral("OFL-1.1"), QStringLiteral("fonts-noto-color-emoji")},
        {QStringLiteral("Material Design icons"), QString(), QStringLiteral("Apache-2.0"),
         QStringLiteral("fonts-material-design-icons-iconfont")},
    };
    return libraries;
}

// Joins the readable texts in the order of files and skips the others. With A and C readable but B
// not, the result is A, a rule of eight line characters, then C, with no second rule for the gap.
// An empty load function or an empty file list gives an empty string.
QString joinedLicenseTexts(const QStringList& files, const std::function<std::optional<QString>(const QString&)>& load) {
    QStringList texts;
    for (const QString& file : files)
        if (std::optional<QString> text = load ? load(file) : std::nullopt) texts.push_back(*text);
    return texts.join(QStringLiteral("\n\n") + QString(8, QChar(0x2500)) + QStringLiteral("\n\n"));
}

LicensesScreen::Uses LicensesScreen::usesOf(ProviderContainer& container) {
    return Uses{container.read(tgCallsLicensesProvider), container.read(linkOpenerProvider)};
}

// Builds its list once and has no listener, so the rows stay as they were when the page opened.
LicensesScreen::LicensesScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("licenses-screen"));
    scaffold_ = licensesFrame(this, AppLocalizations::of(this).text("settingsLicenses"));
    auto* list = new GroupedList(scaffold_);
    list->add(licensesSpace(12, list));
    // Each component row's handler keeps its own share of this pointer, so the load function is
    // still there whenever the row is tapped.
    const std::shared_ptr<const TgCallsLicenses> calls = uses_.calls;
    if (calls) {
        list->add(new SectionHeader(AppLocalizations::of(this).text("settingsTelegramCalls")));
        auto* card = list->add(new SectionCard(64, list));
        auto* source = card->add(new SettingsRow(AppLocalizations::of(this).text("settingsSourceCodeOfThe"),
                                                 tgCallsSourceUri()));
        source->setObjectName(QStringLiteral("licenses-source"));
        source->setLeading(new IconSquare(settings_glyphs::code, 5));
        // The opener may be null, and the tap then does nothing.
        source->setOnTap([this] {
            if (auto opener = uses_.links) opener->open(QUrl(tgCallsSourceUri()));
        });
        // Rows are keyed by position, from licenses-component-0 on, so two components with the
        // same name still get different keys.
        int n = 0;
        for (const LicensedComponent& component : calls->components) {
            auto* row = card->add(new SettingsRow(component.name, licenseSubtitle(component.version, component.license)));
            row->setObjectName(QStringLiteral("licenses-component-%1").arg(n++));
            // Copies the component and reads its files at the tap, which keeps opening this page
            // free of loading every text.
            row->setOnTap([this, component, calls] {
                pushLicenseText(this, component.name, joinedLicenseTexts(component.files, calls->load));
            });
        }
        const Theme& theme = Theme::of(this);
        list->add(pageLabel(
            AppLocalizations::of(this).text("settingsTelegramCallsRunOn"),
            theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary), Qt::AlignLeft,
            QMargins(21, 8, 21, 16), list));
    }
    // Stands outside the check above, so the way to the other libraries is there even when the
    // call licences are missing.
    auto* other = list->add(new SectionCard(64, list));
    auto* row = other->add(new SettingsRow(AppLocalizations::of(this).text("settingsOtherLibrariesOfThe")));
    row->setObjectName(QStringLiteral("licenses-other"));
    row->setOnTap([this] {
        // The stack is looked up at the tap, and the new page is given the stack as its parent
        // rather than this page.
        if (PageStack* stack = PageStack::of(this))
            stack->push(new LinkedLibrariesScreen(stack), QStringLiteral("licenses-libraries"));
    });
    list->add(licensesSpace(16, list));
    scaffold_->setBody(list);
}

// Turns the library table into rows, one for each entry and in the same order.
LinkedLibrariesScreen::LinkedLibrariesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("licenses-libraries"));
    GroupedScaffold* scaffold =
        licensesFrame(this, AppLocalizations::of(this).text("settingsOtherLibrariesOfThe"));
    auto* list = new GroupedList(scaffold);
    list->add(licensesSpace(12, list));
    auto* card = list->add(new SectionCard(21, list));
    int n = 0;
    for (const LinkedLibrary& library : linkedLibraries()) {
        auto* row = card->add(new SettingsRow(library.name, licenseSubtitle(library.version, library.license)));
        row->setObjectName(QStringLiteral("licenses-library-%1").arg(n++));
        const LinkedLibrary shown = library;
        row->setOnTap([this, shown] {
            // The package names are the table's own, never outside text.
            const QString text = readLicenseFile(QString::fromLatin1(kCopyrightFolder) + shown.package + QStringLiteral("/copyright"))
                                     .value_or(QString());
            pushLicenseText(this, shown.name, text);
        });
    }
    const Theme& theme = Theme::of(this);
    list->add(pageLabel(AppLocalizations::of(this).text("settingsBuiltWith"),
                        theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary), Qt::AlignLeft,
                        QMargins(21, 8, 21, 16), list));
    scaffold->setBody(list);
}

// Shows one text in a scrolling area. The text arrives complete, and nothing here reads a file.
LicenseTextScreen::LicenseTextScreen(const QString& title, const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("license-text"));
    GroupedScaffold* scaffold = licensesFrame(this, title);
    auto* area = new QScrollArea(scaffold);
    // Makes the label follow the width of the viewport; otherwise it would keep its own size when
    // the window changes.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    const Theme& theme = Theme::of(this);
    // Created without a parent, because setWidget below takes ownership of it.
    auto* body = pageLabel(text, theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary),
                           Qt::AlignLeft | Qt::AlignTop, QMargins(21, 16, 21, 24));
    body->setObjectName(QStringLiteral("license-text-body"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setWidget(body);
    // Must come after setWidget, which switches automatic background filling on for the widget it
    // receives. Turned off earlier, the label would be filled again and hide the scaffold's
    // background.
    area->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scaffold->setBody(area);
}

// The page's dependencies are read from the container when the factory is called, not when this
// object is created at program start.
const SettingsPageRegistration kSettingsLicensesPage{
    SettingsPage::licenses,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new LicensesScreen(LicensesScreen::usesOf(container), parent);
    }};

} // namespace tolm
