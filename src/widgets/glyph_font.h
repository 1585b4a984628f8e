#pragma once
// The app's icon font: the glyphs of the Material icon font (Debian's
// fonts-material-design-icons-iconfont) the app uses, named as the icon set
// names them and looked up in one table, and their drawing. Needs only Qt
// Gui, so that the app's helper programs draw the same glyphs
// (widgets/glyphs.h holds the rest of the app's icons).

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

class QAbstractButton;
class QPainter;

namespace tolm {

// Every icon of the font the app uses: X(identifier, name, code point).
#define TOLM_GLYPHS(X) \
    X(close, "close", 0xE5CD) \
    X(arrow_back, "arrow_back", 0xE5C4) \
    X(more_vert, "more_vert", 0xE5D4) \
    X(menu, "menu", 0xE5D2) \
    X(check, "check", 0xE5CA) \
    X(calendar_today, "calendar_today", 0xE935) \
    X(edit, "edit", 0xE3C9) \
    X(content_copy, "content_copy", 0xE14D) \
    X(forward, "forward", 0xE154) \
    X(delete_, "delete", 0xE872) \
    X(delete_outline, "delete_outline", 0xE92E) \
    X(photo_camera, "photo_camera", 0xE412) \
    X(camera_alt, "camera_alt", 0xE3B0) \
    X(photo, "photo", 0xE410) \
    X(photo_library, "photo_library", 0xE413) \
    X(collections, "collections", 0xE3B6) \
    X(insert_drive_file, "insert_drive_file", 0xE24D) \
    X(location_on, "location_on", 0xE0C8) \
    X(my_location, "my_location", 0xE55C) \
    X(person_outline, "person_outline", 0xE7FF) \
    X(person_off, "person_off", 0xE510) \
    X(poll, "poll", 0xE801) \
    X(attach_file, "attach_file", 0xE226) \
    X(link, "link", 0xE157) \
    X(sentiment_satisfied, "sentiment_satisfied", 0xE813) \
    X(send, "send", 0xE163) \
    X(mic, "mic", 0xE029) \
    X(reply, "reply", 0xE15E) \
    X(keyboard_return, "keyboard_return", 0xE31B) \
    X(play_arrow, "play_arrow", 0xE037) \
    X(crop, "crop", 0xE3BE) \
    X(draw, "draw", 0xE746) \
    X(push_pin, "push_pin", 0xF10D) \
    X(volume_off, "volume_off", 0xE04F) \
    X(volume_up, "volume_up", 0xE050) \
    X(archive, "archive", 0xE149) \
    X(unarchive, "unarchive", 0xE169) \
    X(schedule, "schedule", 0xE8B5) \
    X(search, "search", 0xE8B6) \
    X(info, "info", 0xE88E) \
    X(arrow_upward, "arrow_upward", 0xE5D8) \
    X(arrow_downward, "arrow_downward", 0xE5DB) \
    X(person_search, "person_search", 0xF106) \
    X(notifications, "notifications", 0xE7F4) \
    X(folder, "folder", 0xE2C7) \
    X(folder_copy, "folder_copy", 0xEBBD) \
    X(group, "group", 0xE7EF) \
    X(campaign, "campaign", 0xEF49) \
    X(smart_toy, "smart_toy", 0xF06C) \
    X(chat, "chat", 0xE0B7) \
    X(chat_bubble_outline, "chat_bubble_outline", 0xE0CB) \
    X(add, "add", 0xE145) \
    X(add_circle_outline, "add_circle_outline", 0xE148) \
    X(remove_circle_outline, "remove_circle_outline", 0xE15D) \
    X(chevron_right, "chevron_right", 0xE5CC) \
    X(chevron_left, "chevron_left", 0xE5CB) \
    X(expand_more, "expand_more", 0xE5CF) \
    X(keyboard_arrow_down, "keyboard_arrow_down", 0xE313) \
    X(drag_handle, "drag_handle", 0xE25D) \
    X(lock, "lock", 0xE897) \
    X(lock_open, "lock_open", 0xE898) \
    X(done_all, "done_all", 0xE877) \
    X(tune, "tune", 0xE429) \
    X(help_outline, "help_outline", 0xE8FD) \
    X(broken_image, "broken_image", 0xE3AD) \
    X(save_alt, "save_alt", 0xE171) \
    X(share, "share", 0xE80D) \
    X(speed, "speed", 0xE9E4) \
    X(person, "person", 0xE7FD) \
    X(people, "people", 0xE7FB) \
    X(bookmark, "bookmark", 0xE866) \
    X(mark_chat_read, "mark_chat_read", 0xF18B) \
    X(mark_chat_unread, "mark_chat_unread", 0xF189) \
    X(cleaning_services, "cleaning_services", 0xF0FF) \
    X(folder_off, "folder_off", 0xEB83) \
    X(create_new_folder, "create_new_folder", 0xE2CC) \
    X(playlist_add, "playlist_add", 0xE03B) \
    X(playlist_remove, "playlist_remove", 0xEB80) \
    X(notifications_off, "notifications_off", 0xE7F6) \
    X(logout, "logout", 0xE9BA) \
    X(error_outline, "error_outline", 0xE001) \
    X(settings, "settings", 0xE8B8) \
    X(person_add, "person_add", 0xE7FE) \
    X(phone_in_talk, "phone_in_talk", 0xE61D) \
    X(priority_high, "priority_high", 0xE645) \
    X(visibility_off, "visibility_off", 0xE8F5) \
    X(title, "title", 0xE264) \
    X(music_note, "music_note", 0xE405) \
    X(call, "call", 0xE0B0) \
    X(videocam, "videocam", 0xE04B) \
    X(call_made, "call_made", 0xE0B2) \
    X(call_received, "call_received", 0xE0B5) \
    X(call_end, "call_end", 0xE0B1) \
    X(mic_off, "mic_off", 0xE02B) \
    X(videocam_off, "videocam_off", 0xE04C) \
    X(switch_camera, "switch_camera", 0xE41E) \
    X(visibility, "visibility", 0xE8F4) \
    X(translate, "translate", 0xE8E2) \
    X(check_circle_outline, "check_circle_outline", 0xE92D) \
    X(favorite_border, "favorite_border", 0xE87E) \
    X(favorite, "favorite", 0xE87D) \
    X(flag, "flag", 0xE153) \
    X(undo, "undo", 0xE166) \
    X(refresh, "refresh", 0xE5D5) \
    X(format_quote, "format_quote", 0xE244) \
    X(star_border, "star_border", 0xE83A) \
    X(star, "star", 0xE838) \
    X(whatshot, "whatshot", 0xE80E) \
    X(download, "download", 0xE2C4) \
    X(folder_open, "folder_open", 0xE2C8) \
    X(image, "image", 0xE3F4) \
    X(timer, "timer", 0xE425) \
    X(notifications_paused, "notifications_paused", 0xE7F8) \
    X(drive_folder_upload, "drive_folder_upload", 0xE9A3) \
    X(backspace, "backspace", 0xE14A) \
    X(access_time, "access_time", 0xE192) \
    X(emoji_emotions, "emoji_emotions", 0xEA22) \
    X(emoji_nature, "emoji_nature", 0xEA1C) \
    X(emoji_food_beverage, "emoji_food_beverage", 0xEA1B) \
    X(emoji_events, "emoji_events", 0xEA23) \
    X(emoji_transportation, "emoji_transportation", 0xEA1F) \
    X(emoji_objects, "emoji_objects", 0xEA24) \
    X(emoji_symbols, "emoji_symbols", 0xEA1E) \
    X(emoji_flags, "emoji_flags", 0xEA1A) \
    X(keyboard, "keyboard", 0xE312) \
    X(sticky_note_2, "sticky_note_2", 0xF1FC) \
    X(gif_box, "gif_box", 0xE7A3) \
    X(arrow_forward, "arrow_forward", 0xE5C8) \
    X(vpn_key, "vpn_key", 0xE0DA) \
    X(admin_panel_settings, "admin_panel_settings", 0xEF3D) \
    X(block, "block", 0xE14B) \
    X(link_off, "link_off", 0xE16F) \
    X(person_remove, "person_remove", 0xEF66) \
    X(web_asset, "web_asset", 0xE069) \
    X(credit_card, "credit_card", 0xE870) \
    X(radio_button_unchecked, "radio_button_unchecked", 0xE836) \
    X(check_circle, "check_circle", 0xE86C) \
    X(pause, "pause", 0xE034) \
    X(pause_circle_filled, "pause_circle_filled", 0xE035) \
    X(play_circle_filled, "play_circle_filled", 0xE038) \
    X(repeat, "repeat", 0xE040) \
    X(repeat_one, "repeat_one", 0xE041) \
    X(shuffle, "shuffle", 0xE043) \
    X(skip_next, "skip_next", 0xE044) \
    X(skip_previous, "skip_previous", 0xE045) \
    X(stop, "stop", 0xE047) \
    X(bolt, "flash_on", 0xE3E7)

enum class Glyph : char16_t {
#define TOLM_GLYPH_ENUM(id, name, code) id = code,
    TOLM_GLYPHS(TOLM_GLYPH_ENUM)
#undef TOLM_GLYPH_ENUM
};

// Every glyph of the table, in table order.
std::span<const Glyph> allGlyphs();
// The icon set's name of a glyph ("more_vert").
QString glyphName(Glyph glyph);
// The glyph of an icon set name; a style suffix ("_outlined", "_rounded",
// "_sharp") falls back to the one style the font has. None when unknown.
std::optional<Glyph> glyphNamed(QStringView name);
// The glyph as text in the icon font.
QString glyphText(Glyph glyph);

// Where Debian installs the icon font.
QString iconFontPath();
// The font's family; the font file is loaded on the first call (on the UI
// thread, when the first icon is drawn), not at start-up.
const QString& iconFontFamily();
// The icon font at a pixel size (an icon of size 24 is 24 pixels square).
QFont glyphFont(double pixelSize);

// Paints the glyph size pixels square, centred in box, in color.
void paintGlyph(QPainter& painter, const QRectF& box, Glyph glyph, const QColor& color, double size = 24);
// Shows the glyph as a button's face (its colour is the button's text colour).
void setButtonGlyph(QAbstractButton* button, Glyph glyph, double size = 24);
// The glyph as an icon (menu entries), size pixels square in color.
QIcon glyphIcon(Glyph glyph, const QColor& color, double size = 24);

// An icon button's face: the round press overlay while it is down or
// under the pointer, then the glyph (dimmed when disabled) unless its text
// was cleared.
void paintGlyphFace(QPainter& painter, const QAbstractButton& button, Glyph glyph, double size, const QColor& color,
                    const QColor& overlay);

} // namespace tolm
