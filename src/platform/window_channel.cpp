/*
 * Answers method calls on the window channel by running the matching action: badge passes on a
 * label, flash asks for attention, and other names get notImplemented. An action left unset is
 * skipped and the call still answers ok.
 */
#include "platform/window_channel.h"

#include <QLoggingCategory>

namespace tolm {

QString windowChannelBadgeLabel(const QVariant& arguments) {
    const auto type = arguments.metaType().id();
    // Arguments of another type give an empty label, which invoke passes to setBadge like any
    // other instead of answering with an error.
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash) return {};
    const QVariant label = type == QMetaType::QVariantMap
                               ? arguments.toMap().value(QStringLiteral("label"))
                               : arguments.toHash().value(QStringLiteral("label"));
    // A missing key yields an invalid QVariant and ends here as well. Numbers are not converted: a
    // label of 5 reads as empty, "5" is kept.
    if (label.metaType().id() != QMetaType::QString) return {};
    return label.toString();
}

WindowChannel::WindowChannel(Actions actions) : actions_(std::move(actions)) {}

QString WindowChannel::name() const { return QString::fromLatin1(kWindowChannelName); }

ChannelReply WindowChannel::invoke(const QString& method, const QVariant& arguments) {
    if (method == QLatin1String("badge")) {
        const QString label = windowChannelBadgeLabel(arguments);
        if (actions_.setBadge) actions_.setBadge(label);
        qInfo().noquote() << QStringLiteral("Tolm: dock badge '%1'").arg(label);
        return ChannelReply::ok();
    }
    if (method == QLatin1String("flash")) {
        if (actions_.requestAttention) actions_.requestAttention();
        return ChannelReply::ok();
    }
    return ChannelReply::notImplemented();
}

} // namespace tolm
