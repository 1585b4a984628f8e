#include "widgets/texts/bubble_text.h"

namespace tolm::bubble_text {
namespace {

QString pick(bool russian, const char16_t* en, const char16_t* ru) {
    return QString::fromUtf16(russian ? ru : en);
}

} // namespace

QString forwardedFrom(bool russian) { return pick(russian, u"Forwarded from", u"Переслано от"); }
QString edited(bool russian) { return pick(russian, u"edited", u"изменено"); }
QString editedAt(const QString& time, bool russian) {
    return pick(russian, u"Edited: ", u"Изменено: ") + time;
}
QString file(bool russian) { return pick(russian, u"File", u"Файл"); }
QString unreadMessages(bool russian) { return pick(russian, u"Unread Messages", u"Непрочитанные сообщения"); }
QString savedEmptyTitle(bool russian) { return pick(russian, u"Your cloud storage", u"Ваше облачное хранилище"); }

QString savedEmptyLine(int index, bool russian) {
    switch (index) {
    case 0:
        return pick(russian, u"Forward messages here to save them", u"Пересылайте сюда сообщения, чтобы сохранить их");
    case 1:
        return pick(russian, u"Send photos and files to store them", u"Отправляйте фото и файлы, чтобы хранить их");
    case 2:
        return pick(russian, u"Open this chat from any device", u"Открывайте этот чат с любого устройства");
    case 3:
        return pick(russian, u"Use search to find things quickly", u"Ищите сохранённое через поиск");
    default:
        return {};
    }
}

} // namespace tolm::bubble_text
