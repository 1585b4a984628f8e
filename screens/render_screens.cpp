// Renders every screen built so far offscreen into PNG files, so anyone can
// look at the app without signing in: render_screens OUT_DIR.
#include "app/startup_failed.h"
#include "base/registry/registry.h"
#include "features/auth/login_screen.h"
#include "features/home/home_screen.h"
#include "ftv_samples.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPixmap>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tolm;

namespace {

struct Width {
    const char* name;
    int width;
    int height;
};
constexpr Width kWidths[] = {{"desktop", 1200, 800}, {"phone", 390, 844}};

bool save(QWidget& screen, const QDir& out, const QString& name, const Width& size) {
    screen.resize(size.width, size.height);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.show();
    QApplication::processEvents();
    const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(name, QLatin1String(size.name)));
    const bool ok = screen.grab().save(file);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    // The machine's locale must not pick the language of the pictures.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) return 1;

    // The screens read their providers only when used, so an empty container serves.
    ProviderContainer container;
    const std::pair<QString, std::function<std::unique_ptr<QWidget>()>> screens[] = {
        {QStringLiteral("login"), [&] { return std::make_unique<LoginScreen>(container); }},
        {QStringLiteral("home"), [&] { return std::make_unique<HomeScreen>(container); }},
        {QStringLiteral("startup-failed"), [] {
             return std::make_unique<StartupFailed>(
                 []() -> QCoro::Task<std::unique_ptr<QWidget>> { co_return std::make_unique<QWidget>(); },
                 []() -> QCoro::Task<void> { co_return; }, [](std::exception_ptr, const QString&) {},
                 std::make_exception_ptr(std::runtime_error("The database could not be opened")));
         }},
        {QStringLiteral("formatted-text-light"), [] { return screens::formattedTextSample(false); }},
        {QStringLiteral("formatted-text-night"), [] { return screens::formattedTextSample(true); }},
        {QStringLiteral("wallpaper-preview-light"), [] { return screens::wallpaperPreviewSample(false); }},
        {QStringLiteral("wallpaper-preview-night"), [] { return screens::wallpaperPreviewSample(true); }},
    };
    bool ok = true;
    for (const auto& [name, make] : screens)
        for (const Width& size : kWidths) {
            auto screen = make();
            ok = save(*screen, out, name, size) && ok;
        }
    return ok ? 0 : 1;
}
