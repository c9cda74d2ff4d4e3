/*
 * Exports a package as a single HTML file, a mail message or a folder. exportPackage lists the
 * package's files, picks a free name and has documentFor build the page, passing it a callback
 * that says how a part is referred to: a data: URI, a cid: or a relative link. While building,
 * documentFor records which files are shown, which are attached and what was dropped, and the
 * writer for the format works from those lists. The file map is shared along this path, as a WAV
 * rendered from MIDI is added to it. Nothing existing is overwritten: a name taken meanwhile leads
 * to another attempt.
 */
#include "content/exportpackage.h"

#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/packagecharset.h"
#include "content/selectpackage.h"
#include "content/standardpage.h"
#include "content/texts.h"
#include "content/workfolder.h"
#include "platform/files/winfiles.h"
#include "platform/sound/midirender.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <map>

namespace content {
namespace {

// %1 the folder.
const char *const noTargetMessage = QT_TRANSLATE_NOOP("content", "The export cannot be written to %1: the folder does "
                                                                 "not exist or cannot be written.");
// %1 the file or folder, %2 why.
const char *const writeFailedMessage = QT_TRANSLATE_NOOP("content", "%1 could not be written: %2");
const char *const nothingToExportMessage =
    QT_TRANSLATE_NOOP("content", "The package has nothing to show: no page, picture or sound.");
// %1 the sound's file name.
const char *const soundAttachedNote = QT_TRANSLATE_NOOP("content", "The sound is attached: %1");
// %1 why not.
const char *const noRenderingNote = QT_TRANSLATE_NOOP("content", "a WAV of the MIDI sound (%1)");
const char *const midiNotPlayedNote =
    QT_TRANSLATE_NOOP("content", "The MIDI sound lies beside the page; browsers and mail clients do not play MIDI.");

// Goes by the last suffix in any case, so PHOTO.JPG gives image/jpeg. An unlisted suffix gives
// application/octet-stream, which makes the file neither picture nor sound for the two tests
// below: a type added here also becomes exportable there.
QString mimeTypeOf(const QString &file)
{
    static const std::map<QString, QString> types{
        {"gif", "image/gif"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"bmp", "image/bmp"},
        {"png", "image/png"},  {"wav", "audio/wav"},  {"mid", "audio/midi"},  {"midi", "audio/midi"},
        {"css", "text/css"},   {"htm", "text/html"},  {"html", "text/html"},
    };
    const auto it = types.find(QFileInfo(file).suffix().toLower());
    return it == types.end() ? QStringLiteral("application/octet-stream") : it->second;
}

bool isPicture(const QString &file)
{
    return mimeTypeOf(file).startsWith(QLatin1String("image/"));
}

bool isSound(const QString &file)
{
    return mimeTypeOf(file).startsWith(QLatin1String("audio/"));
}

// The page as a browser reads it: in the charset it declares, UTF-8 when it
// declares that or carries its mark, else the Windows code page the pages
// were written in.
QString decodePage(const QByteArray &bytes)
{
    // The three bytes of the mark are cut off so that they do not end up as a character at the
    // start of the page.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Latin-1 turns each byte into one character and cannot fail, which is enough to look for the
    // declaration before the real charset is known.
    const QString declared = declaredCharset(QString::fromLatin1(bytes));
    QStringDecoder decoder(declared.isEmpty() ? "windows-1252" : declared.toLatin1().constData());
    // A declared name that Qt has no decoder for is treated like a page without a declaration.
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    return decoder(bytes);
}

// A page of our own for a package without one: its pictures, or its sound
// with a player.  Every text in it is the package's, so it is escaped.
QString ownPage(const QString &title, const QString &body)
{
    // Both values go in through one arg call, which replaces them in a single pass: a title that
    // contains %2 is not taken for the place of the body. The title is escaped here, while the
    // body is markup and must arrive with its texts already escaped.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>\nbody { font-family: Tahoma, sans-serif; text-align: center; margin: 16px; }\n"
                          "figure { display: inline-block; margin: 12px; }\n</style>\n</head>\n<body>\n%2</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), body);
}

// The files an export may use, by the name they go under: the package's,
// and a rendering made for it.
using Files = std::map<QString, QString>; // name -> full path

// The names come out in the map's sorted order, so a search that takes the first match gives the
// same file each time.
QStringList namesOf(const Files &files)
{
    QStringList names;
    for (const auto &[name, path] : files)
        names << name;
    return names;
}

// What documentFor hands to the writers. An empty html means that the package has nothing to show,
// and exportPackage then writes no document. A file can be in both parts and attachments, as a
// played WAV is.
struct Document
{
    QString html;
    QStringList parts;       // the package files the page shows, in order
    QStringList attachments; // the package files that go with it unshown
    QStringList dropped;
};

// The document for the package's kind; `reference` gives a part's
// reference in the chosen format.
Document documentFor(const ExportRequest &request, Files &files, const QString &renderFolder, const QString &title,
                     const std::function<QString(const QString &)> &reference,
                     const std::function<QString(const QString &)> &styleReference = {})
{
    Document document;
    // A snapshot taken before any rendering: a WAV added to files further down is not in this
    // list.
    const QStringList names = namesOf(files);
    const auto named = [&names](const QString &ref) { return packageFileNamed(ref, names); };
    // Each part once, however often the page shows it, under one reference.
    std::map<QString, QString> references;
    // Calls reference once for a new file and repeats the stored answer afterwards. A picture
    // shown three times is thus one part with one cid:. It also keeps the calls in the order of
    // parts, which the message export relies on to match its content ids.
    const auto add = [&](const QString &file) {
        if (!references.count(file)) {
            document.parts << file;
            references[file] = reference(file);
        }
        return references[file];
    };
    // Only letters and e-cards are built from this page; without it they fall through to the plain
    // picture list at the end.
    const std::optional<QString> flavor = packageFileNamed(QStringLiteral("Flavor.htm"), names);
    if ((request.kind == kindLetter || request.kind == kindEcard) && flavor) {
        QFile page(files.at(*flavor));
        // Reads at most 16 MiB of the page; a page that cannot be opened counts as empty.
        const QByteArray bytes = page.open(QIODevice::ReadOnly) ? page.read(16 * 1024 * 1024) : QByteArray();
        // This local hides the map of the same name above. The add callback was bound to the map
        // before, so the two do not mix.
        PageReferences references;
        references.packageFile = named;
        references.forElement = add;
        // Only the message export passes this callback; for the other two formats it is empty.
        references.forStyle = styleReference;
        // A message keeps its backgrounds as attributes, the one way mail
        // clients show a cid: part behind the page.
        references.backgroundAttributes = request.format == ExportFormat::Eml;
        const StandardPage standard = standardPage(decodePage(bytes), references, title);
        document.html = standard.html;
        document.dropped = standard.dropped;
        // The sounds are not shown by the page, so they travel as attachments; the single HTML
        // file reports them as dropped instead.
        document.attachments = standard.sounds;
        return document;
    }
    QString body;
    if (request.kind == kindSound) {
        // The file that the package itself names comes first; if it is not among the files, the
        // first sound by name is taken. With neither, the document is returned empty.
        QString sound = replaceValue(request.packageFolder);
        std::optional<QString> file = named(sound);
        if (!file) {
            for (const QString &candidate : names) {
                if (isSound(candidate)) {
                    file = candidate;
                    break;
                }
            }
        }
        if (!file)
            return document;
        body += QStringLiteral("<h1>%1</h1>\n").arg(title.toHtmlEscaped());
        // Browsers and mail clients play no MIDI: it goes with a WAV of it,
        // made with the synthesiser Play uses.
        std::optional<QString> playable = mimeTypeOf(*file) == u"audio/wav" ? file : std::nullopt;
        // Reached for a sound that is not a WAV, and skipped when there is no temporary folder to
        // render into.
        if (!playable && !renderFolder.isEmpty()) {
            QString wave = QFileInfo(*file).completeBaseName() + QStringLiteral(".wav");
            // A package holding both tune.mid and tune.wav gets its rendering as tune
            // (rendered).wav, so that the entry for its own WAV is not replaced.
            if (files.count(wave))
                wave = QFileInfo(*file).completeBaseName() + QStringLiteral(" (rendered).wav");
            const QString path = QDir(renderFolder).filePath(wave);
            QString why;
            if (platform::renderMidiToWave(files.at(*file), path, &why)) {
                // From here on the rendering is looked up by name like any package file, though it
                // lies in the temporary folder. The writers need this entry to embed, attach or
                // copy it.
                files[wave] = path;
                playable = wave;
            } else {
                // A failed rendering does not stop the export: the reason joins the dropped list
                // and the page is made without a player.
                document.dropped << translated(noRenderingNote).arg(why);
            }
        }
        if (request.format == ExportFormat::Eml) {
            // Mail clients play no player inside a message: the sound is
            // its attachment.
            const QString attached = playable && *playable != *file ? *file + QStringLiteral(", ") + *playable : *file;
            body += QStringLiteral("<p>%1</p>\n").arg(translated(soundAttachedNote).arg(attached).toHtmlEscaped());
        } else if (playable) {
            // Going through add makes the WAV a part, so the player gets the reference that suits
            // the format.
            body += QStringLiteral("<p><audio controls src=\"%1\"></audio></p>\n").arg(add(*playable).toHtmlEscaped());
        } else {
            body += QStringLiteral("<p>%1</p>\n").arg(translated(midiNotPlayedNote).toHtmlEscaped());
        }
        // The rendering and the original both go along, as tune.wav and then tune.mid. When the
        // playable file is the original itself, it is listed once.
        if (playable && *playable != *file)
            document.attachments << *playable;
        document.attachments << *file;
    } else if (request.kind == kindAnimation) {
        // As with sounds, the named file is preferred. If it is missing or not a picture, every
        // picture in the package is shown.
        const std::optional<QString> file = named(replaceValue(request.packageFolder));
        QStringList shown;
        if (file && isPicture(*file))
            shown << *file;
        else
            for (const QString &candidate : names)
                if (isPicture(candidate))
                    shown << candidate;
        for (const QString &picture : shown)
            body += QStringLiteral("<img src=\"%1\" alt=\"%2\">\n").arg(add(picture).toHtmlEscaped(), title.toHtmlEscaped());
    } else {
        // A skin, or a letter without a page: its pictures, each named.
        for (const QString &candidate : names) {
            // Other files are passed over without an entry in dropped.
            if (!isPicture(candidate))
                continue;
            body += QStringLiteral("<figure><img src=\"%1\" alt=\"%2\"><figcaption>%2</figcaption></figure>\n")
                        .arg(add(candidate).toHtmlEscaped(), candidate.toHtmlEscaped());
        }
    }
    // The page is only wrapped when something was collected. Otherwise html stays empty, the sign
    // for nothing to export.
    if (!document.parts.isEmpty() || !document.attachments.isEmpty())
        document.html = ownPage(title, body);
    return document;
}

// Takes the whole file into memory; one that cannot be opened gives the same empty result as an
// empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The type comes from the path's suffix, so a rendering in the temporary folder is labelled
// audio/wav like any other WAV.
QString dataUri(const QString &path)
{
    return QStringLiteral("data:%1;base64,%2").arg(mimeTypeOf(path), QString::fromLatin1(readFile(path).toBase64()));
}

// Base64 in lines of 76 characters, as MIME wants it.
QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // 100 bytes encode to 136 characters and give two lines, of 76 and 60. The last line ends with
    // CRLF as well, and empty input gives no line at all.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

// A header value with anything but printable ASCII as an RFC 2047 word.
QByteArray headerText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    bool plain = true;
    // Bytes of a non-ASCII character fail the test whether char is signed or not: they are either
    // below 0x20 as negatives or above 0x7f. Control characters such as a line break fail too, so
    // a title cannot start a new header line.
    for (const char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7f;
    if (plain)
        return utf8;
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// A file name parameter: quoted ASCII, or RFC 2231's encoded form.
QByteArray nameParameter(const char *parameter, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    bool plain = true;
    // Quotes and backslashes would need escaping inside the quoted form, so a name with either
    // takes the encoded form too.
    for (const char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    if (plain)
        return QByteArray(parameter) + "=\"" + utf8 + "\"";
    return QByteArray(parameter) + "*=UTF-8''" + QUrl::toPercentEncoding(name);
}

QString contentId(int index)
{
    // The index tells the parts of one message apart; the random number, padded to eight hex
    // digits, tells messages apart. Part 1 with the number 48879 gives part1.0000beef@quillbox.
    return QStringLiteral("part%1.%2@quillbox").arg(index).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QByteArray boundary()
{
    // Every body part is written as base64, whose alphabet has no hyphen, so no content line can
    // be mistaken for a boundary line.
    return "----=_quillbox_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// Builds the message from the inside out. The page and its parts form a multipart/related body,
// and any attachments wrap this in a multipart/mixed one. contentIds must hold one id for each
// entry of document.parts, in the same order, as the two are matched by position.
QByteArray message(const Document &document, const QStringList &contentIds, const Files &files, const QString &title)
{
    const QByteArray related = boundary();
    QByteArray body;
    body += "--" + related + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    body += base64Lines(document.html.toUtf8());
    for (qsizetype i = 0; i < document.parts.size(); ++i) {
        const QString &file = document.parts.at(i);
        body += "\r\n--" + related + "\r\nContent-Type: " + mimeTypeOf(file).toLatin1() + "; " + nameParameter("name", file)
                + "\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" + contentIds.at(i).toLatin1()
                + ">\r\nContent-Disposition: inline; " + nameParameter("filename", file) + "\r\n\r\n";
        body += base64Lines(readFile(files.at(file)));
    }
    body += "\r\n--" + related + "--\r\n";
    // Kept apart from the body because its place depends on the attachments: without them it joins
    // the message's own headers, with them it heads the first section of the outer body.
    QByteArray top = "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + related + "\"\r\n";
    if (!document.attachments.isEmpty()) {
        const QByteArray mixed = boundary();
        // The blank line after top ends that section's headers; without it the related body would
        // be read as part of them.
        QByteArray outer = "--" + mixed + "\r\n" + top + "\r\n" + body;
        for (const QString &file : document.attachments) {
            outer += "\r\n--" + mixed + "\r\nContent-Type: " + mimeTypeOf(file).toLatin1() + "; " + nameParameter("name", file)
                     + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                     + nameParameter("filename", file) + "\r\n\r\n";
            outer += base64Lines(readFile(files.at(file)));
        }
        outer += "\r\n--" + mixed + "--\r\n";
        top = "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n";
        body = outer;
    }
    // RFC 5322's date, in English whatever the user's language.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 offset = now.offsetFromUtc() / 60;
    // The sign is set apart and the rest computed from the absolute value, as dividing a negative
    // offset would put minus signs into the digits. An offset of -210 minutes gives -0330.
    const QByteArray zone = (offset < 0 ? "-" : "+") + QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0')
                            + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0');
    const QByteArray dateLine = QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + ' ' + zone;
    // The sentence after the blank line stands before the first boundary, where MIME readers skip
    // it; only programs that do not know MIME show it.
    return "MIME-Version: 1.0\r\nDate: " + dateLine + "\r\nSubject: " + headerText(title) + "\r\n" + top + "\r\n"
           + "This is a message in MIME format.\r\n\r\n" + body;
}

// Writes `bytes` as a new file at `path`, never over one: through a file
// beside it that is renamed only where nothing has the name.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString &why)
{
    // Lying in the target's own folder, the file can be put in place by a rename within one file
    // system, and nobody sees a half-written document under the final name.
    QTemporaryFile temporary(QFileInfo(path).dir().filePath(QStringLiteral(".quillbox-export-XXXXXX")));
    // Flushing here brings out errors that buffered writing would hide until later, such as a full
    // disk. On an early return the temporary file removes itself.
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush()) {
        why = temporary.errorString();
        return false;
    }
    temporary.close();
    if (!platform::moveFile(temporary.fileName(), path)) {
        // exportPackage compares against this very text to decide whether to try another name, so
        // both places must change together.
        why = translated(QT_TRANSLATE_NOOP("content", "a file of that name came in the meantime"));
        return false;
    }
    // The content now belongs to the new path, so the temporary file's clean-up is switched off.
    temporary.setAutoRemove(false);
    // A document for others to read, not the private file it was made as.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

} // namespace

// Case does not matter, so HTML and html are the same; an unknown name gives no value instead of a
// default format.
std::optional<ExportFormat> exportFormatNamed(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == u"html")
        return ExportFormat::Html;
    if (lower == u"eml")
        return ExportFormat::Eml;
    if (lower == u"folder")
        return ExportFormat::Folder;
    return std::nullopt;
}

// Summer and Waves give Summer - Waves; if one of them is blank, the other stands alone without
// the dash. With both blank, the package's file name without its last suffix is used. The result
// is free at the moment of the check only, so the caller must still create it without overwriting.
QString exportName(const QString &folder, const QString &collection, const QString &title, const QString &packageName,
                   const QString &extension)
{
    QString base = collection.trimmed().isEmpty() || title.trimmed().isEmpty()
        ? collection.trimmed() + title.trimmed()
        : collection.trimmed() + QStringLiteral(" - ") + title.trimmed();
    if (base.isEmpty())
        base = QFileInfo(packageName).completeBaseName();
    base = safeFileName(base).trimmed();
    // The underscore keeps a name from being empty and from starting with a dot, which would hide
    // the file on Unix systems.
    if (base.isEmpty() || base.startsWith(u'.'))
        base = u'_' + base;
    // The bare name counts as well as the one with the extension: a folder Waves also blocks
    // Waves.eml. Case is ignored, so waves.eml blocks it too.
    const auto taken = [&](const QString &name) {
        const QString path = QDir(folder).filePath(name);
        return platform::fileExistsIgnoreCase(path + extension) || platform::fileExistsIgnoreCase(path);
    };
    if (!taken(base))
        return base + extension;
    // Numbering starts at 2, since the unnumbered name is the first: Waves.eml is followed by
    // Waves (2).eml.
    for (int number = 2;; ++number) {
        const QString numbered = QStringLiteral("%1 (%2)").arg(base).arg(number);
        if (!taken(numbered))
            return numbered + extension;
    }
}

// On success the result holds the path and the dropped list, otherwise an error text for the user.
// Inside the loop, continue means that the name was lost and another is tried, break that the
// package has nothing to show, and a return ends the export either way.
ExportResult exportPackage(const ExportRequest &request)
{
    ExportResult result;
    if (!QFileInfo(request.targetFolder).isDir() || !QFileInfo(request.targetFolder).isWritable()) {
        result.error = translated(noTargetMessage).arg(request.targetFolder);
        return result;
    }
    Files files;
    for (const QString &name : QDir(request.packageFolder).entryList(QDir::Files, QDir::Name))
        files[name] = QDir(request.packageFolder).filePath(name);
    // Renderings made for the export live only as long as it.
    QTemporaryDir renderings;
    // Without a temporary folder the path is empty, which makes documentFor leave out the
    // rendering.
    const QString renderFolder = renderings.isValid() ? renderings.path() : QString();
    const QString title = request.title.isEmpty() ? QFileInfo(request.packageName).completeBaseName() : request.title;

    const QString extension = request.format == ExportFormat::Eml ? QStringLiteral(".eml")
        : request.format == ExportFormat::Html                    ? QStringLiteral(".html")
                                                                  : QString();
    // A name is taken again if someone else took it while this one was
    // being written: up to a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Chosen afresh on each attempt, so a name that has been taken since the last one is now
        // seen and passed over.
        const QString name = exportName(request.targetFolder, request.collection, request.title, request.packageName, extension);
        const QString path = QDir(request.targetFolder).filePath(name);
        QStringList contentIds;
        Document document;
        QString why;
        bool written = false;
        if (request.format == ExportFormat::Html) {
            document = documentFor(request, files, renderFolder, title,
                                   [&](const QString &file) { return dataUri(files.at(file)); });
            if (document.html.isEmpty())
                break;
            // A single HTML file has no place for attachments, so a page's sounds are named as
            // dropped. Packages of the sound kind are left out of this note.
            for (const QString &sound : std::as_const(document.attachments))
                if (!document.dropped.contains(sound) && request.kind != kindSound)
                    document.dropped << translated(QT_TRANSLATE_NOOP("content", "the background sound %1 (the message "
                                                                                 "and the folder carry it)"))
                                            .arg(sound);
            written = writeNewFile(path, document.html.toUtf8(), why);
        } else if (request.format == ExportFormat::Eml) {
            // Mail clients resolve cid: in <img> and background attributes
            // but not inside CSS: a picture only CSS names goes in as data:.
            document = documentFor(
                request, files, renderFolder, title,
                [&](const QString &) {
                    // The new id's position in contentIds equals the part's position in
                    // document.parts, because documentFor asks once for each new part.
                    contentIds << contentId(int(contentIds.size()) + 1);
                    return QStringLiteral("cid:") + contentIds.last();
                },
                [&](const QString &file) { return dataUri(files.at(file)); });
            if (document.html.isEmpty())
                break;
            written = writeNewFile(path, message(document, contentIds, files, title), why);
        } else {
            // The folder first, claimed by its creation, then the page and
            // the files beside it.
            if (!QDir().mkdir(path))
                continue;
            // The files lie beside the page, so the encoded name is the whole link: a b#1.gif
            // becomes a%20b%231.gif. Left bare, the # would cut the name off and start a fragment.
            document = documentFor(request, files, renderFolder, title, [](const QString &file) {
                return QString::fromLatin1(QUrl::toPercentEncoding(file, "~!$&'()*+,;=@"));
            });
            // The folder was made before it was known whether there is anything to show, so it is
            // taken away again while still empty.
            if (document.html.isEmpty()) {
                QDir().rmdir(path);
                break;
            }
            written = true;
            QStringList copied;
            for (const QString &file : document.parts + document.attachments) {
                // A played WAV is in both lists; a second copy would meet the first one in the
                // folder.
                if (copied.contains(file))
                    continue;
                platform::CopyFailure failure;
                if (!platform::copyFile(files.at(file), QDir(path).filePath(file), &failure)) {
                    why = copyFailureText(failure);
                    written = false;
                    break;
                }
                copied << file;
            }
            // The page is named after its folder: the folder Summer - Waves holds Summer -
            // Waves.htm.
            const QString page = QFileInfo(name).fileName() + QStringLiteral(".htm");
            written = written && writeNewFile(QDir(path).filePath(page), document.html.toUtf8(), why);
            // The copies and the page go before the folder, since rmdir removes only an empty one.
            if (!written) {
                for (const QString &file : copied + QStringList{page})
                    QFile::remove(QDir(path).filePath(file));
                QDir().rmdir(path);
            }
        }
        // Only a lost name is worth another attempt; any other failure is reported at once with
        // its reason.
        if (!written && why == translated(QT_TRANSLATE_NOOP("content", "a file of that name came in the meantime")))
            continue;
        if (!written) {
            result.error = translated(writeFailedMessage).arg(path, why);
            return result;
        }
        result.exported = true;
        result.path = path;
        result.dropped = document.dropped;
        return result;
    }
    // Reached without a return from the loop, as when the document came back empty.
    if (result.error.isEmpty())
        result.error = translated(nothingToExportMessage);
    return result;
}

} // namespace content
