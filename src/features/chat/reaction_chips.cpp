/*
 * Lays out and paints reaction chips, each a glyph followed by either the faces of those who
 * reacted or their number. layoutReactionChips picks the faces, sizes the chips and wraps them
 * into rows; paintReactionChip later draws one of them, moved by the caller's origin. Both take
 * their measures from scaledChipLook and the same width and style helpers, which keeps the drawing
 * in step with the layout.
 */
#include "features/chat/reaction_chips.h"

#include "features/chat/message_row.h"
#include "widgets/avatar.h"
#include "widgets/reaction_glyph.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <numeric>

namespace tolm::bubble {
namespace {

// From this count on facesOf gives way to numbers, so a chip shows three faces at most.
constexpr int kFewReactions = 4;

TextStyle chipCountStyle(const Theme& theme, const ChipLook& look) {
    const TextStyle& style = theme.text.reactionCount;
    return look.countSize ? style.withSize(*look.countSize) : style;
}

// The look is already scaled and the maximum is not, hence k on that alone. A glyph takes at least
// its box, but the maximum has the last word.
double chipGlyphWidth(const QString& key, const ChipLook& look, double k) {
    return std::min(kMessageRowMetrics.reactions.glyphMaxWidth * k, std::max(look.glyphBox, reactionGlyphWidth(key, look.glyphBox, look.emojiSize)));
}

// The look's measures at the theme's interface scale.
ChipLook scaledChipLook(const Theme& theme) {
    // A copy, because chipLook hands out a shared constant and the measures are scaled in place. A
    // new length in ChipLook also has to join the list below.
    ChipLook look = chipLook(theme.desktop);
    const double k = theme.metrics.appScale();
    if (k == 1) return look;
    for (double* v : {&look.height, &look.minWidth, &look.insetBefore, &look.insetAfterCount, &look.insetAfterFaces,
                      &look.glyphBox, &look.emojiSize, &look.gapCount, &look.gapFaces, &look.face, &look.faceStep,
                      &look.ring})
        *v *= k;
    if (look.countSize) *look.countSize *= k;
    return look;
}

} // namespace

const ChipLook& chipLook(bool desktopLook) {
    static const ChipLook desktop{22, 0, 5, 7, 1, 18, 15.46875, 3, 1, 20, 13, 1.0, 13.0};
    static const ChipLook phone{26, 42, 8, 8, 3, 20, 20, 4, 4, 20, 16, 1.67, std::nullopt};
    return desktopLook ? desktop : phone;
}

// An empty result means the chip shows its number. Faces need a people list as long as the count,
// so that nobody is left out. Outside a group the own user comes first and the others keep their
// order: [a, own, b] becomes [own, a, b].
std::vector<Person> facesOf(const Reaction& reaction, bool inGroup, const QString& ownUserId, std::int64_t total) {
    if (reaction.count != std::int64_t(reaction.people.size()) || reaction.count >= kFewReactions)
        return {};
    if (!inGroup) {
        std::vector<Person> out;
        for (const Person& person : reaction.people)
            if (!ownUserId.isEmpty() && person.mxid == ownUserId)
                out.push_back(person);
        for (const Person& person : reaction.people)
            if (ownUserId.isEmpty() || person.mxid != ownUserId)
                out.push_back(person);
        return out;
    }
    // In a group the sum over all reactions counts too: two reactions of 2 make 4, so both show
    // numbers, while outside a group each could show faces.
    if (total >= kFewReactions)
        return {};
    return {reaction.people.rbegin(), reaction.people.rend()};
}

ReactionChips layoutReactionChips(const std::vector<Reaction>& reactions, const Theme& theme, bool inGroup,
                                  const QString& ownUserId, double maxWidth) {
    const ChipLook look = scaledChipLook(theme);
    const double k = theme.metrics.appScale();
    const double spacing = kMessageRowMetrics.reactions.chipSpacing * k;
    const std::int64_t total = std::accumulate(reactions.begin(), reactions.end(), std::int64_t(0),
                                               [](std::int64_t sum, const Reaction& r) { return sum + r.count; });
    const QFontMetricsF count(chipCountStyle(theme, look).font());
    ReactionChips out;
    double x = 0, y = 0;
    for (const Reaction& r : reactions) {
        ReactionChip chip;
        chip.key = r.key;
        chip.faces = facesOf(r, inGroup, ownUserId, total);
        // Faces after the first add only the step: two faces of 20 with a step of 16 take 36.
        double w = look.insetBefore + chipGlyphWidth(r.key, look, k);
        if (chip.faces.empty())
            w += look.gapCount + count.horizontalAdvance(QString::number(r.count)) + look.insetAfterCount;
        else
            w += look.gapFaces + double(chip.faces.size() - 1) * look.faceStep + look.face + look.insetAfterFaces;
        w = std::max(w, look.minWidth);
        // Testing x > 0 lets a chip wider than maxWidth have a row to itself without an empty row
        // before it. With a maximum of 100 and a spacing of 6, chips of 50 and 48 reach 104, so
        // the second wraps.
        if (x > 0 && x + w > maxWidth) {
            x = 0;
            y += look.height + spacing;
        }
        chip.rect = QRectF(x, y, w, look.height);
        x += w + spacing;
        // x already includes the spacing after the chip, which is not part of the total width.
        out.size.setWidth(std::max(out.size.width(), x - spacing));
        out.chips.push_back(std::move(chip));
    }
    out.size.setHeight(reactions.empty() ? 0 : y + look.height);
    return out;
}

// The reaction must be the one the chip was laid out for: the chip's faces decide between faces
// and number, and the reaction gives the glyph, the number and the colours. The context's theme
// must be set.
void paintReactionChip(QPainter& p, const ReactionChip& chip, const Reaction& reaction, ChipPlace place,
                       const RowContext& ctx, QPointF origin) {
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ChipLook look = scaledChipLook(th);
    QColor fill, on;
    switch (place) {
    case ChipPlace::bubbleless:
        fill = reaction.mine ? tc.accent : tc.servicePill;
        on = reaction.mine ? tc.onAccent : tc.onServicePill;
        break;
    case ChipPlace::outgoing:
        fill = reaction.mine ? tc.reactionOutChosen : tc.reactionOut;
        on = reaction.mine ? tc.onReactionOutChosen : tc.onReactionOut;
        break;
    case ChipPlace::incoming:
        fill = reaction.mine ? tc.reactionInChosen : tc.reactionIn;
        on = reaction.mine ? tc.onReactionInChosen : tc.onReactionIn;
        break;
    }
    const QRectF r = chip.rect.translated(origin);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The content stands centred in the chip (a chip may be wider than it).
    const double glyphW = chipGlyphWidth(reaction.key, look, th.metrics.appScale());
    double contentW = glyphW;
    const TextStyle countStyle = chipCountStyle(th, look);
    const QString countText = QString::number(reaction.count);
    if (chip.faces.empty())
        contentW += look.gapCount + QFontMetricsF(countStyle.font()).horizontalAdvance(countText);
    else
        contentW += look.gapFaces + double(chip.faces.size() - 1) * look.faceStep + look.face;
    const double after = chip.faces.empty() ? look.insetAfterCount : look.insetAfterFaces;
    // Room beyond insets and content is split evenly: a chip 42 wide with insets of 8 and content
    // of 20 has 6 to spare, so the content starts at 8 + 3 = 11.
    double x = r.left() + look.insetBefore + std::max(0.0, (r.width() - look.insetBefore - after - contentW) / 2);
    std::optional<QImage> picture;
    if (isPictureReaction(reaction.key) && ctx.avatars)
        picture = ctx.avatars(reaction.key, int(std::ceil(look.glyphBox * ctx.pixelRatio)));
    p.save();
    // glyphW is capped, so a wider glyph is cut here instead of running into what follows it.
    p.setClipRect(QRectF(x, r.top(), glyphW, r.height()));
    paintReactionGlyph(p, QPointF(x, r.center().y() - look.glyphBox / 2), reaction.key, look.glyphBox, look.emojiSize,
                       th, picture.value_or(QImage()));
    p.restore();
    x += glyphW;
    if (chip.faces.empty()) {
        x += look.gapCount;
        p.setFont(countStyle.font());
        p.setPen(on);
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, countText);
    } else {
        x += look.gapFaces;
        const double top = r.center().y() - look.face / 2;
        for (std::size_t i = 0; i < chip.faces.size(); ++i) {
            const Person& person = chip.faces[i];
            const QRectF face(x + double(i) * look.faceStep, top, look.face, look.face);
            // Saved for each face, so that the clip set below ends with it.
            p.save();
            if (i > 0) {
                // Each face lies under the one before it, a thin ring apart.
                QPainterPath own;
                own.addEllipse(face);
                QPainterPath before;
                // With a face of 20 and a ring of 1 the hole has a radius of 11; it is centred one
                // step to the left, where the previous face stands.
                const double cut = look.face / 2 + look.ring;
                before.addEllipse(face.center() - QPointF(look.faceStep, 0), cut, cut);
                p.setClipPath(own.subtracted(before));
            }
            std::optional<QImage> avatar;
            if (ctx.avatars && person.avatar && !person.avatar->isEmpty())
                avatar = ctx.avatars(*person.avatar, int(std::ceil(look.face * ctx.pixelRatio)));
            paintAvatar(p, face, th, person.mxid, person.name, avatar.value_or(QImage()));
            p.restore();
        }
    }
    p.restore();
}

} // namespace tolm::bubble
