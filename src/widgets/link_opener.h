#pragma once
// The one way a link leaves the app: every place that opens a web, mail,
// telephone or app link outside goes through launchLink, so the rule of
// which schemes open without asking (content/link_launch.h) holds everywhere.

#include "base/registry/registry.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace tolm {

// Hands a link to an outside application; false on any failure.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual bool open(const QUrl& link) = 0;
};

// The system's default handler of the link's scheme.
class ExternalLinkOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override;
};

extern const Provider<std::shared_ptr<LinkOpener>> linkOpenerProvider;

// Shows the full address and answers whether the user agreed to open it.
using ConfirmLink = std::function<bool(const QUrl& link)>;

enum class LinkLaunchResult { opened, declined, failed };

// Opens link outside. It asks first when its scheme is not one that opens
// directly, or when the caller asks anyway (a link whose text hides its
// address). Without a way to ask, such a link is not opened.
LinkLaunchResult launchLink(LinkOpener& opener, const QUrl& link, const ConfirmLink& confirm,
                            bool askAnyway = false);

} // namespace tolm
