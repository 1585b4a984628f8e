/*
 * Decides from a file's name alone whether it opens at once, goes to an application chooser or
 * needs a question first; the contents are not read. The lower-cased extension is looked up in
 * three fixed sets, and the order of the tests settles what happens when an extension is in more
 * than one of them. Trust in the sender and the user's settings lift some warnings but not others.
 */
#include "features/media/launch_check.h"

namespace tolm {
namespace {

// Splits a space-separated list into a set. Adjacent literals are joined by the language, so a
// line that continues must end in a space or two extensions melt into one. Entries must be
// lower-case to match what fileExtension() returns.
QSet<QString> words(const char* text) {
    QSet<QString> out;
    for (const QString& w : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// What the system would run or install when opened: the desktop's own kinds
// first (this program opens files on Linux), then the other systems' kinds,
// since files move on to other computers.
const QSet<QString>& executable() {
    // Tested before the other sets, so an extension listed here warns even if known() has it too,
    // as with "key".
    static const QSet<QString> set = words(
        // Linux and other Unix systems
        "desktop appimage run deb rpm snap flatpak flatpakref flatpakrepo bash zsh fish elf so out ko tcl "
        // the rest
        "iso img vhd vhdx dmg sparseimage sparsebundle pkg mpkg command terminal tool action workflow scpt scptd "
        "applescript osax prefpane kext dylib webloc inetloc ad ade adp ahk app application appref-ms asp aspx asx "
        "bas bat bin cab cdxml cer cfg cgi chi chm cmd cnt com conf cpl crt csh der diagcab dll drv eml exe fon fxp "
        "gadget grp hlp hpj hta htt inf ini ins inx isp isu its jar jnlp job js jse jsp key ksh lexe library-ms lnk "
        "local lua mad maf mag mam manifest maq mar mas mat mau mav maw mcf mda mdb mde mdt mdw mdz mht mhtml mjs "
        "mmc mof msc msg msh msh1 msh2 msh1xml msh2xml mshxml msi msp mst ops osd paf pcd phar php php3 php4 php5 "
        "php7 phps php-s pht phtml pif pl plg pm pod prf prg ps1 ps2 ps1xml ps2xml psc1 psc2 psd1 psm1 pssc pst py "
        "py3 pyc pyd pyi pyo pyw pyzw pyz rb reg rgs scf scr sct search-ms settingcontent-ms sh shb shs slk sys swf "
        "t tmp u3p url vb vbe vbp vbs vbscript vdx vsmacros vsd vsdm vsdx vss vssm vssx vst vstm vstx vsw vsx vtx "
        "website wlua ws wsc wsf wsh xbap xll xlsb xlsm xnk xs");
    return set;
}

// Kinds that warn only for a sender who is not verified, and only while the setting is on. With it
// off they go on to the later tests, where "svg" opens because known() lists it.
const QSet<QString>& ipRevealing() {
    static const QSet<QString> set = words("htm html svg m4v m3u m3u8 xhtml xml kml kmz xspf wpl");
    return set;
}

// Extensions that open without a question once the earlier tests have passed. One that is in none
// of the sets is asked about, so a new file kind warns until it is added here.
const QSet<QString>& known() {
    static const QSet<QString> set = [] {
        QSet<QString> all = words(  // images
            "afdesign ai avif bmp dng gif heic icns ico jfif jpeg jpg jpg-large jxl nef png png-large psd qoi raw "
            "sketch svg tga tif tiff webp");
        all.unite(words(  // video
            "3g2 3gp 3gpp aep avi flv h264 m4s m4v mkv mov mp4 mpeg mpg ogv srt tgs tgv vob webm wmv"));
        all.unite(words(  // audio
            "aac ac3 aif amr caf cda cue flac m4a m4b mid midi mp3 ogg opus wav wma"));
        all.unite(words(  // documents
            "pdf doc docx ppt pptx pps ppsx xls xlsx txt rtf odt ods odp csv text log tl tex xspf xml djvu diag ps "
            "ost kml pub epub mobi cbr cbz fb2 prc ris pem p7b m3u m3u8 wpd wpl htm html xhtml key"));
        all.unite(words("7z arj bz2 gz rar tar xz z zip zst"));  // archives
        all.unite(words("tdesktop-theme tdesktop-palette tgios-theme attheme"));  // theme files
        all.unite(words(  // other harmless kinds
            "c cc cpp cxx h m mm swift cs ts class java css ninja cmake patch diff plist gyp gitignore strings "
            "asoundrc torrent csr json xaml md keylayout sql sln xib mk dmg vcd pdb eot ics ips ipa core mem pcap "
            "ovpn part pcapng dmp pkpass dat zxp crash file bak gbr plain dlc fon fnt otf ttc ttf gpx db rss cur "
            "tdesktop-endpoints"));
        return all;
    }();
    return set;
}

} // namespace

// Scans from the end: "a.tar.gz" gives "gz", "Setup.EXE" gives "exe" and ".profile" gives
// "profile". A slash of either kind ends the search, so a dot in a folder's name does not count. A
// name without a dot, or ending in one, gives an empty string.
QString fileExtension(QStringView name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return {};
        if (c == QLatin1Char('.'))
            return name.mid(i + 1).toString().toLower();
    }
    return {};
}

LaunchCheck launchCheck(QStringView fileName, bool senderVerified, bool ipRevealWarning,
                        const QSet<QString>& noWarningExtensions) {
    const QString ext = fileExtension(fileName);
    if (ext.isEmpty())
        return LaunchCheck::openWith;
    const bool runs = executable().contains(ext);
    // Comes before the sender test on purpose of order: "run.sh" from a verified person still
    // warns, and only the user's own exception for "sh" lifts that.
    if (runs)
        return noWarningExtensions.contains(ext) ? LaunchCheck::open : LaunchCheck::warnExecutable;
    if (senderVerified)
        return LaunchCheck::open;
    // Stands before the exceptions, so while the setting is on an exception for "html" does not
    // silence this warning; turning the setting off does.
    if (ipRevealing().contains(ext) && ipRevealWarning)
        return LaunchCheck::warnIpReveal;
    if (noWarningExtensions.contains(ext))
        return LaunchCheck::open;
    if (!known().contains(ext))
        return LaunchCheck::warnOther;
    return LaunchCheck::open;
}

} // namespace tolm
