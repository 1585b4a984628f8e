#pragma once
// The meeting point of the host program and the app library: the window the
// host made (hidden until the app shows it), the window channel it answers,
// and the platform facilities it registered.

#include <QCoroTask>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <typeindex>
#include <vector>

class QWidget;

namespace tolm {

// The answer to a channel call: a value, or "not implemented" (the app then
// behaves as if the facility were missing).
struct ChannelReply {
    bool implemented = false;
    QVariant value;

    static ChannelReply notImplemented() { return {}; }
    static ChannelReply ok(QVariant v = {}) { return {true, std::move(v)}; }
};

// A named method channel ("com.vantor.chat/window"): the host answers calls.
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    virtual QString name() const = 0;
    virtual ChannelReply invoke(const QString& method, const QVariant& arguments) = 0;
};

// Platform facilities registered by the host, in registration order. The app
// looks one up by its interface type; a missing one means "do nothing".
class PlatformPlugins {
public:
    template <class Interface>
    void add(QString name, std::shared_ptr<Interface> plugin) {
        entries_.push_back({std::move(name), std::type_index(typeid(Interface)), plugin});
    }
    template <class Interface>
    std::shared_ptr<Interface> find() const {
        for (const auto& e : entries_)
            if (e.type == std::type_index(typeid(Interface)))
                return std::static_pointer_cast<Interface>(e.plugin);
        return nullptr;
    }
    QStringList names() const {
        QStringList out;
        for (const auto& e : entries_) out << e.name;
        return out;
    }

private:
    struct Entry {
        QString name;
        std::type_index type;
        std::shared_ptr<void> plugin;
    };
    std::vector<Entry> entries_;
};

struct Host {
    QWidget* window = nullptr;              // the main window; hidden at launch
    MethodChannel* windowChannel = nullptr; // "com.vantor.chat/window"
    PlatformPlugins* plugins = nullptr;
};

// The app library's entry. arguments are the process's command-line arguments
// without the program path. Completes once the root view is in the window and
// the rule for showing the window has been applied.
QCoro::Task<void> appMain(QStringList arguments, Host host);

} // namespace tolm
