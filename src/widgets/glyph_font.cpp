#include "widgets/glyph_font.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace tolm {
namespace {

struct GlyphRow {
    Glyph glyph;
    const char* name;
};

constexpr GlyphRow kGlyphRows[] = {
#define TOLM_GLYPH_ROW(id, name, code) {Glyph::id, name},
    TOLM_GLYPHS(TOLM_GLYPH_ROW)
#undef TOLM_GLYPH_ROW
};

constexpr auto kAllGlyphs = [] {
    std::array<Glyph, std::size(kGlyphRows)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = kGlyphRows[i].glyph;
    return all;
}();

} // namespace

std::span<const Glyph> allGlyphs() { return kAllGlyphs; }

QString glyphName(Glyph glyph) {
    for (const GlyphRow& row : kGlyphRows)
        if (row.glyph == glyph) return QString::fromLatin1(row.name);
    return {};
}

std::optional<Glyph> glyphNamed(QStringView name) {
    auto find = [](QStringView n) -> std::optional<Glyph> {
        for (const GlyphRow& row : kGlyphRows)
            if (n == QLatin1String(row.name)) return row.glyph;
        return std::nullopt;
    };
    if (auto exact = find(name)) return exact;
    // The font has the filled style only.
    for (const char* suffix : {"_outlined", "_rounded", "_sharp"}) {
        const QLatin1String s(suffix);
        if (name.endsWith(s)) return find(name.chopped(s.size()));
    }
    return std::nullopt;
}

QString glyphText(Glyph glyph) { return QString(QChar(static_cast<char16_t>(glyph))); }

QString iconFontPath() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

const QString& iconFontFamily() {
    static const QString family = [] {
        // The system's fonts are listed first: a face added before them loses
        // to the package's other copies of the family (its WOFF2, unpacked
        // into memory), so the icons would be drawn from another file
        // depending on whether any text was drawn before.
        (void)QFontDatabase::families();
        const int id = QFontDatabase::addApplicationFont(iconFontPath());
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // Without the file, the family the package registers with the system.
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.front();
    }();
    return family;
}

QFont glyphFont(double pixelSize) {
    QFont font(iconFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    // A missing glyph must not be drawn from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintGlyph(QPainter& p, const QRectF& box, Glyph glyph, const QColor& color, double size) {
    const QFont font = glyphFont(size);
    const QFontMetricsF m(font);
    const QString text = glyphText(glyph);
    // The em square centred: the font's glyphs are drawn on it.
    const double x = box.center().x() - m.horizontalAdvance(text) / 2;
    const double baseline = box.center().y() + (m.ascent() - m.descent()) / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baseline), text);
    p.restore();
}

void setButtonGlyph(QAbstractButton* button, Glyph glyph, double size) {
    button->setFont(glyphFont(size));
    button->setText(glyphText(glyph));
}

QIcon glyphIcon(Glyph glyph, const QColor& color, double size) {
    QIcon icon;
    // Drawn sharp for ordinary and doubled pixel density.
    for (const double ratio : {1.0, 2.0}) {
        const int side = static_cast<int>(std::ceil(size * ratio));
        QPixmap pixmap(side, side);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintGlyph(p, QRectF(0, 0, size, size), glyph, color, size);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void paintGlyphFace(QPainter& p, const QAbstractButton& button, Glyph glyph, double size, const QColor& color,
                    const QColor& overlay) {
    const QRectF box(button.rect());
    if (button.isDown() || button.underMouse()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        const double side = std::min(box.width(), box.height());
        p.drawEllipse(box.center(), side / 2, side / 2);
        p.restore();
    }
    QColor tint = color;
    if (!button.isEnabled()) tint.setAlphaF(0.38f);
    // A button whose text was cleared shows something else in its place.
    if (!button.text().isEmpty()) paintGlyph(p, box, glyph, tint, size);
}

} // namespace tolm
