#include "features/settings/account_texts.h"

#include "data/identity.h"
#include "data/notify_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/plural_rules.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace tolm {

namespace {

constexpr AccountText kAccountTexts[] = {
    {"blockAdd", "Block user", "Заблокировать пользователя"},
    {"blockAsk", "Are you sure you want to block {name}?", "Вы точно хотите заблокировать {name}?"},
    {"blockConfirm", "Block user", "Заблокировать"},
    {"blockDone", "User blocked.", "Пользователь заблокирован."},
    {"blockEmpty", "No blocked users", "Заблокированных пользователей нет"},
    {"blockNote", "Messages of blocked users do not reach you, in private chats or in groups.",
     "Сообщения заблокированных пользователей до вас не доходят: ни в личных чатах, ни в группах."},
    {"blockNoPeople", "Nobody found", "Никого не нашлось"},
    {"blockSearch", "Search", "Поиск"},
    {"blockTitle", "Blocked Users", "Чёрный список"},
    {"blockUnblock", "Unblock", "Разблокировать"},
    {"blockUndone", "User unblocked.", "Пользователь разблокирован."},
    {"devicesBridge", "A bridge works through this session. It ends in that network's settings.",
     "Через этот сеанс работает мост. Он завершается в настройках этой сети."},
    {"devicesEndAsk", "Are you sure you want to terminate this session?", "Вы точно хотите завершить этот сеанс?"},
    {"devicesEndTitle", "Terminate Session", "Завершить сеанс"},
    {"devicesLastActive", "Last active: ", "Активность: "},
    {"devicesLogoutAll", "Sign out on all devices", "Выйти на всех устройствах"},
    {"devicesLogoutAsk",
     "Sign out of Tolm by Vantor on all devices, this one included? You will need to sign in again.",
     "Выйти из Tolm by Vantor на всех устройствах, включая это? Потом понадобится войти заново."},
    {"devicesLogoutConfirm", "Log out", "Выйти"},
    {"devicesName", "Device name", "Название устройства"},
    {"devicesOnline", "online", "в сети"},
    {"devicesOther", "Other sessions", "Другие сеансы"},
    {"devicesTapNote", "Tap on a session to terminate.", "Нажмите на сеанс, чтобы завершить его."},
    {"devicesTerminate", "Terminate", "Завершить"},
    {"devicesThis", "This device", "Это устройство"},
    {"devicesTitle", "Devices", "Устройства"},
    {"devicesUnknownNote",
     "A session you do not know, or a forgotten one, ends only with all of them: sign out on all devices and sign in "
     "here again.",
     "Незнакомый или забытый сеанс завершается только вместе со всеми: выйдите на всех устройствах, и здесь войдите "
     "заново."},
    {"devicesUnnamed", "Unnamed", "Без названия"},
    {"notifyAdd", "Add an Exception", "Добавить исключение"},
    {"notifyAllowed", "Notifications are allowed", "Уведомления разрешены"},
    {"notifyBackground", "In the background", "Работа в фоне"},
    {"notifyBattery", "Do not restrict in the background", "Не ограничивать в фоне"},
    {"notifyBatteryExempt", "The system does not stop the app", "Система не останавливает приложение"},
    {"notifyBlocked", "Notifications are blocked. Tap to open the system settings",
     "Уведомления запрещены. Нажмите, чтобы открыть настройки системы"},
    {"notifyChannels", "Channels", "Каналы"},
    {"notifyDelete", "Delete", "Удалить"},
    {"notifyDeleteAll", "Delete All Exceptions", "Удалить все исключения"},
    {"notifyDeleteAllAsk", "Are you sure you want to delete all exceptions?", "Вы точно хотите удалить все исключения?"},
    {"notifyDeleteOne", "Delete Exception", "Удалить исключение"},
    {"notifyDelivery", "Notification delivery", "Доставка уведомлений"},
    {"notifyDeliveryNoServices", "Background connection: this phone has no Google services",
     "Фоновое соединение: на телефоне нет сервисов Google"},
    {"notifyDeliveryPush", "Through Google, even when the app is closed", "Через Google, даже когда приложение закрыто"},
    {"notifyDeliveryUnavailable", "Background connection: delivery through Google is not working",
     "Фоновое соединение: доставка через Google не работает"},
    {"notifyDeliveryUnknown", "Checking delivery through Google…", "Проверяем доставку через Google…"},
    {"notifyEnabledChannels", "New posts in channels", "Новых сообщениях в каналах"},
    {"notifyEnabledGroups", "New Messages in Groups", "Новых сообщениях в группах"},
    {"notifyEnabledPrivate", "New Messages in Private Chats", "Новых сообщениях в личных чатах"},
    {"notifyExceptions", "Exceptions", "Исключения"},
    {"notifyForChats", "Notifications for chats", "Уведомления из чатов"},
    {"notifyGroups", "Groups", "Группы"},
    {"notifyInApp", "In-app notifications", "В приложении"},
    {"notifyInAppPreview", "In-App Preview", "Показывать текст"},
    {"notifyInAppSound", "In-App Sounds", "Звук"},
    {"notifyMeAbout", "Notify me about…", "Оповещать о..."},
    {"notifyMute", "Mute notifications", "Выключить уведомления"},
    {"notifyMuted", "Muted", "Без уведомлений"},
    {"notifyNoChats", "No chats to add", "Нет чатов, которые можно добавить"},
    {"notifyOff", "Off", "Отключены"},
    {"notifyOk", "OK", "OK"},
    {"notifyOn", "On", "Включены"},
    {"notifyPermission", "System permission", "Разрешение системы"},
    {"notifyPreview", "Message Preview", "Показывать текст"},
    {"notifyPrivate", "Private Chats", "Личные чаты"},
    {"notifyReset", "Reset", "Сброс"},
    {"notifyResetAll", "Reset All Notifications", "Сбросить настройки уведомлений"},
    {"notifyResetAsk", "Are you sure you want to reset all notification settings to default?",
     "Вы точно хотите сбросить настройки уведомлений и использовать настройки по умолчанию?"},
    {"notifyResetDone", "All notification settings reset to default", "Настройки уведомлений сброшены на стандартные"},
    {"notifyResetNote", "Undo all custom notification settings for all your chats and groups.",
     "Сбросить все особые настройки уведомлений для отдельных чатов и групп."},
    {"notifySettings", "Settings", "Настройки"},
    {"notifyStayConnected", "Stay connected in the background", "Оставаться на связи в фоне"},
    {"notifyStayNote",
     "While the app is minimized it keeps receiving messages, and a quiet \"Tolm by Vantor is connected\" notification "
     "stays in the shade. When off, messages arrive once you open the app.",
     "Пока приложение свёрнуто, оно продолжает получать сообщения, а в шторке висит тихое уведомление «Tolm by Vantor "
     "на связи». Если выключить, сообщения придут, когда вы откроете приложение."},
    {"notifySound", "Sound", "Звук"},
    {"notifyTapToChange", "Tap to change", "Нажмите для изменения"},
    {"notifyTitle", "Notifications and sounds", "Уведомления и звуки"},
    {"notifyUnmute", "Unmute notifications", "Включить уведомления"},
    {"notifyUnmuted", "Unmuted", "Уведомления"},
    {"notifyViewExceptions", "View Exceptions", "Показать исключения"},
    {"photosClose", "Close", "Закрыть"},
    {"photosDelete", "Delete", "Удалить"},
    {"photosDeleteAsk", "Are you sure you want to delete this photo?", "Вы точно хотите удалить это фото?"},
    {"photosMainNow", "This is your main profile photo now.", "Теперь это ваше основное фото."},
    {"photosOf", " of ", " из "},
    {"photosSetMain", "Set as main", "Сделать основным"},
    {"privacyEverybody", "Everybody", "Все"},
    {"privacyGroups", "Groups", "Группы"},
    {"privacyGroupsAsk", "Who can add me to group chats?", "Кто может приглашать меня?"},
    {"privacyGroupsNote",
     "You can restrict which users are allowed to add you to groups. Contacts are the people you have a chat with.",
     "Вы можете выбрать, кому разрешаете приглашать вас в группы. Контакты — это люди, с которыми у вас есть чат."},
    {"privacyLastSeen", "Last Seen & Online", "Время захода"},
    {"privacyLastSeenAsk", "Who can see your Last Seen time?", "Кто видит время моего последнего захода?"},
    {"privacyLastSeenNote", "When off, others do not see that you are online, and you do not see when they were.",
     "Если выключить, другие не увидят, что вы в сети, а вы не увидите, когда в сети были они."},
    {"privacyMyContacts", "My Contacts", "Контакты"},
    {"privacyNobody", "Nobody", "Никто"},
    {"privacyNone", "None", "Нет"},
    {"privacyOff", "Off", "Выкл."},
    {"privacyOn", "On", "Вкл."},
    {"privacyPasscode", "Passcode Lock", "Код-пароль"},
    {"privacyTitle", "Privacy and Security", "Конфиденциальность"},
    {"profileAbout", "About", "О себе"},
    {"profileAboutHint", "A few words about yourself", "Напишите немного о себе"},
    {"profileChooseUsername", "Choose a username", "Выберите имя пользователя"},
    {"profileId", "ID", "ID"},
    {"profileIdCopied", "ID copied", "ID скопирован"},
    {"profileName", "Name", "Имя"},
    {"profilePhoto", "Photo", "Фото"},
    {"profileTitle", "Profile", "Профиль"},
    {"profileUsername", "Username", "Имя пользователя"},
    {"profileUsernameCopied", "Username copied", "Имя пользователя скопировано"},
    {"usernameAvailable", "@{name} is available", "Имя @{name} свободно"},
    {"usernameCharacters", "Only a–z, 0–9 and underscores can be used",
     "Можно использовать только a–z, 0–9 и подчёркивания"},
    {"usernameChecking", "Checking…", "Проверка…"},
    {"usernameDigit", "A username can't start with a number", "Имя не может начинаться с цифры"},
    {"usernameHeader", "Set username", "Задайте имя пользователя"},
    {"usernameHelp",
     "You can choose a username on **Vantor**. If you do, people will be able to find you by this username and "
     "contact you even if you haven't talked before.\n\nYou can use **a–z**, **0–9** and underscores. Minimum length "
     "is **5** characters.",
     "Вы можете выбрать имя пользователя в **Vantor**. Тогда другие люди смогут найти вас по этому имени и написать "
     "вам, даже если вы ещё не общались.\n\nМожно использовать **a–z**, **0–9** и подчёркивания. Минимальная длина — "
     "**5** символов."},
    {"usernameHint", "username", "username"},
    {"usernameInvalid", "This username is invalid", "Недопустимое имя"},
    {"usernameSave", "Save", "Сохранить"},
    {"usernameShort", "At least 5 characters", "Минимум 5 символов"},
    {"usernameTaken", "This username is already taken", "Это имя уже занято"},
    {"usernameTitle", "Username", "Имя пользователя"},
    {"usernameTooLong", "No more than 32 characters", "Максимум 32 символа"},
    {"usernameUnderscore", "An underscore can't be first, last or twice in a row",
     "Подчёркивание не может стоять в начале, в конце или два раза подряд"},
};

// The table by key, sorted once.
const std::vector<const AccountText*>& byKey() {
    static const std::vector<const AccountText*> sorted = [] {
        std::vector<const AccountText*> out;
        for (const AccountText& t : kAccountTexts) out.push_back(&t);
        std::sort(out.begin(), out.end(), [](const AccountText* a, const AccountText* b) { return a->key < b->key; });
        return out;
    }();
    return sorted;
}

QString filled(QString text, std::string_view name, const QString& value) {
    return text.replace(QLatin1Char('{') + QString::fromUtf8(name.data(), qsizetype(name.size())) + QLatin1Char('}'),
                        value);
}

} // namespace

std::span<const AccountText> accountTexts() { return kAccountTexts; }

QString accountText(const AppLocalizations& l10n, std::string_view key) {
    const auto& sorted = byKey();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                     [](const AccountText* a, std::string_view k) { return a->key < k; });
    if (it == sorted.end() || (*it)->key != key) return QString::fromUtf8(key.data(), qsizetype(key.size()));
    return QString::fromUtf8(l10n.isRussian() ? (*it)->ru : (*it)->en);
}

QString accountText(const QWidget* at, std::string_view key) { return accountText(AppLocalizations::of(at), key); }

QString notifyTypeName(const AppLocalizations& l10n, NotifyType kind) {
    switch (kind) {
    case NotifyType::private_: return accountText(l10n, "notifyPrivate");
    case NotifyType::groups: return accountText(l10n, "notifyGroups");
    case NotifyType::channels: return accountText(l10n, "notifyChannels");
    }
    return {};
}

QString exceptionCount(const AppLocalizations& l10n, std::int64_t count) {
    const PluralCategory form = pluralCategory(l10n.language(), count);
    const char* ending = nullptr;
    if (l10n.isRussian())
        ending = form == PluralCategory::one ? " исключение" : form == PluralCategory::few ? " исключения" : " исключений";
    else
        ending = form == PluralCategory::one ? " exception" : " exceptions";
    return QString::number(count) + QString::fromUtf8(ending);
}

QString exceptionNotice(const AppLocalizations& l10n, NotifyType kind, std::int64_t count) {
    // English: one, other; Russian: one, few, many and other.
    struct Endings {
        const char* enOne;
        const char* enOther;
        const char* ruOne;
        const char* ruFew;
        const char* ruMany;
    };
    static constexpr Endings kEndings[] = {
        {" chat is listed as an exception and won't be affected by this change.",
         " chats are listed as exceptions and won't be affected by this change.",
         " чат, на который не повлияет это изменение.", " чата, на которые не повлияет это изменение.",
         " чатов, на которые не повлияет это изменение."},
        {" group is listed as an exception and won't be affected by this change.",
         " groups are listed as exceptions and won't be affected by this change.",
         " группа, на которую не повлияет это изменение.", " группы, на которые не повлияет это изменение.",
         " групп, на которые не повлияет это изменение."},
        {" channel is listed as an exception and won't be affected by this change.",
         " channels are listed as exceptions and won't be affected by this change.",
         " канал, на который не повлияет это изменение.", " канала, на которые не повлияет это изменение.",
         " каналов, на которые не повлияет это изменение."},
    };
    const Endings& e = kEndings[static_cast<int>(kind)];
    const PluralCategory form = pluralCategory(l10n.language(), count);
    const char* ending = l10n.isRussian()
                             ? (form == PluralCategory::one ? e.ruOne : form == PluralCategory::few ? e.ruFew : e.ruMany)
                             : (form == PluralCategory::one ? e.enOne : e.enOther);
    const QString prefix = l10n.isRussian() ? QStringLiteral("Учтите, что в списке исключений ")
                                            : QStringLiteral("Please note that ");
    return prefix + QString::number(count) + QString::fromUtf8(ending);
}

QString usernameProblemText(const AppLocalizations& l10n, UsernameProblem problem) {
    switch (problem) {
    case UsernameProblem::tooShort: return accountText(l10n, "usernameShort");
    case UsernameProblem::tooLong: return accountText(l10n, "usernameTooLong");
    case UsernameProblem::startsWithDigit: return accountText(l10n, "usernameDigit");
    case UsernameProblem::underscore: return accountText(l10n, "usernameUnderscore");
    case UsernameProblem::characters: return accountText(l10n, "usernameCharacters");
    }
    return {};
}

// Fills {name} in a text of the table.
QString accountTextWith(const AppLocalizations& l10n, std::string_view key, const QString& name) {
    return filled(accountText(l10n, key), "name", name);
}

} // namespace tolm
