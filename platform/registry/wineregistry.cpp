#include "platform/registry/wineregistry.h"

#include "platform/files/atomicfile.h"
#include "platform/files/textlines.h"
#include "platform/registry/registrynames.h"
#include "platform/registry/regtext.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <vector>

namespace platform {
namespace {

const QString kHeader = QStringLiteral("WINE REGISTRY Version 2");

// The file is handled one byte to one character, so that every byte we do
// not change is written back as it was; everything we write is ASCII.
QString fromBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}


bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Wine's escapes for names and strings: a backslash before "\" and before
// the two delimiters ("[]" in key names, the double quote elsewhere), C
// escapes and octal for control characters, "\x" and the UTF-16 code in
// hexadecimal for everything outside ASCII (four digits when a hex digit
// follows, so the code cannot run on into it).
QString wineEscaped(QStringView text, QStringView delimiters)
{
    static const char cEscapes[33] = ".......abtnvfr.............e....";
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool followedByDigit = i + 1 < text.size() && text[i + 1].unicode() < 128;
        if (c > 127) {
            const bool hexFollows = followedByDigit && isHexDigit(text[i + 1]);
            out += QStringLiteral("\\x") + QString::number(c, 16).rightJustified(hexFollows ? 4 : 0, u'0');
        } else if (c < 32) {
            if (cEscapes[c] != '.') {
                out += u'\\';
                out += QLatin1Char(cEscapes[c]);
            } else {
                const bool octalFollows = followedByDigit && text[i + 1] >= u'0' && text[i + 1] <= u'7';
                out += u'\\' + QString::number(c, 8).rightJustified(octalFollows ? 3 : 0, u'0');
            }
        } else {
            if (c == u'\\' || delimiters.contains(QChar(c)))
                out += u'\\';
            out += QChar(c);
        }
    }
    return out;
}

// Reads an escaped text from `at` up to the unescaped `end` character;
// moves `at` past it.  False when the text is not closed on the line.
// Bytes outside ASCII that stand unescaped are read as UTF-8.
bool readWineEscaped(QStringView line, qsizetype &at, QChar end, QString &out)
{
    out.clear();
    QByteArray raw;
    const auto flushRaw = [&] {
        if (!raw.isEmpty()) {
            out += QString::fromUtf8(raw);
            raw.clear();
        }
    };
    qsizetype i = at;
    for (; i < line.size() && line[i] != end; ++i) {
        const QChar c = line[i];
        if (c.unicode() > 127) {
            raw.append(static_cast<char>(c.unicode()));
            continue;
        }
        flushRaw();
        if (c != u'\\' || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        const QChar e = line[++i];
        static const QString cLetters = QStringLiteral("abtnvfre");
        static const char16_t cCodes[] = {7, 8, 9, 10, 11, 12, 13, 27};
        if (const qsizetype k = cLetters.indexOf(e); k >= 0) {
            out += QChar(cCodes[k]);
        } else if (e == u'x') {
            qsizetype digits = 0;
            while (digits < 4 && i + 1 + digits < line.size() && isHexDigit(line[i + 1 + digits]))
                ++digits;
            if (digits == 0) {
                out += e;
            } else {
                out += QChar(static_cast<char16_t>(line.sliced(i + 1, digits).toUInt(nullptr, 16)));
                i += digits;
            }
        } else if (e >= u'0' && e <= u'7') {
            qsizetype digits = 1;
            while (digits < 3 && i + digits < line.size() && line[i + digits] >= u'0' && line[i + digits] <= u'7')
                ++digits;
            out += QChar(static_cast<char16_t>(line.sliced(i, digits).toUInt(nullptr, 8)));
            i += digits - 1;
        } else {
            out += e;
        }
    }
    flushRaw();
    if (i >= line.size())
        return false;
    at = i + 1;
    return true;
}

class WineDialect : public RegDialect
{
public:
    bool readQuoted(QStringView line, qsizetype &at, QChar end, QString &out) const override
    {
        return readWineEscaped(line, at, end, out);
    }
    QString escaped(QStringView text, QStringView delimiters) const override { return wineEscaped(text, delimiters); }

    RegistryValue parseData(QStringView data) const override
    {
        // A plain string, or str(1) and str(2): strings, the latter holding
        // %variables% that the reader expands, as a string read accepts both.
        for (const char16_t *stringForm : {u"\"", u"str(1):\"", u"str(2):\""}) {
            const QStringView form(stringForm);
            if (data.startsWith(form, Qt::CaseInsensitive)) {
                RegistryValue value;
                qsizetype at = form.size();
                readWineEscaped(data, at, u'"', value.data);
                return value;
            }
        }
        for (const char16_t *stringForm : {u"hex(1):", u"hex(2):"}) {
            if (data.startsWith(QStringView(stringForm), Qt::CaseInsensitive)) {
                const QByteArray bytes = bytesFromHexList(data.sliced(7));
                return {RegistryValue::Kind::String,
                        withoutTrailingNuls(QStringDecoder(QStringDecoder::Utf16LE).decode(bytes))};
            }
        }
        return {RegistryValue::Kind::Other, {}};
    }

    // "[Software\\IncrediMail] 1797316420": the key, then the time of its
    // last change.
    std::optional<RegSection> parseSectionLine(QStringView line) const override
    {
        if (!line.startsWith(u'['))
            return std::nullopt;
        RegSection section;
        qsizetype at = 1;
        QString key;
        readWineEscaped(line, at, u']', key);
        section.key = normalizedRegistryKey(key);
        return section;
    }

    // "#time=..." below a key is a line of the key, not a comment.
    bool isComment(QStringView) const override { return false; }
    bool skipsBlanks() const override { return false; }
    bool hasDeletions() const override { return false; }
};

struct WineFile : RegText
{
    bool valid = false;
    bool win64 = false; // "#arch=win64": 32-bit programs see a view of their own
};

WineFile parseFile(const std::optional<QByteArray> &bytes)
{
    WineFile file;
    if (!bytes)
        return file;
    file.text = fromBytes(*bytes);
    const std::vector<TextLine> lines = splitTextLines(file.text);
    const QStringView text(file.text);
    const auto lineText = [&](size_t i) { return text.sliced(lines[i].begin, lines[i].end - lines[i].begin); };
    if (lines.empty() || !lineText(0).startsWith(kHeader))
        return file;
    file.valid = true;
    for (size_t i = 1; i < lines.size() && !lineText(i).startsWith(u'['); ++i) {
        if (lineText(i) == u"#arch=win64")
            file.win64 = true;
    }
    parseRegBody(file, lines, 1, WineDialect());
    return file;
}

// The mail client is a 32-bit program: in a 64-bit prefix its
// HKEY_LOCAL_MACHINE\Software is Software\Wow6432Node, as Windows redirects
// it (the classes below Software aside).
QString clientView(RootKey root, const QString &key, const WineFile &file)
{
    if (root != RootKey::LocalMachine || !file.win64)
        return key;
    const QStringList names = key.split(u'\\');
    if (names.size() < 2 || !sameRegistryName(names[0], u"Software") || sameRegistryName(names[1], u"Wow6432Node")
        || sameRegistryName(names[1], u"Classes"))
        return key;
    return names[0] + QStringLiteral("\\Wow6432Node\\") + names.mid(1).join(u'\\');
}

// A new key as Wine writes one: its name, the time of its last change in
// seconds since 1970 and, on the next line, as a Windows file time.
QString sectionHeader(const QString &key)
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    const quint64 fileTime = (static_cast<quint64>(seconds) + 11644473600ULL) * 10000000ULL;
    return u'[' + wineEscaped(key, u"[]") + QStringLiteral("] ") + QString::number(seconds) + u'\n'
           + QStringLiteral("#time=") + QString::number(fileTime, 16) + u'\n';
}

QString regKeyName(RootKey root, const QString &key)
{
    const QString hive = root == RootKey::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString path = normalizedRegistryKey(key);
    return path.isEmpty() ? hive : hive + u'\\' + path;
}

} // namespace

WineRegFileStore::WineRegFileStore(const QString &userFile, const QString &machineFile)
    : m_userFile(userFile)
    , m_machineFile(machineFile)
{
}

QString WineRegFileStore::fileOf(RootKey root) const
{
    return root == RootKey::CurrentUser ? m_userFile : m_machineFile;
}

bool WineRegFileStore::keyExists(RootKey root, const QString &key)
{
    const WineFile file = parseFile(readWholeFile(fileOf(root)));
    const QString wanted = clientView(root, normalizedRegistryKey(key), file);
    if (wanted.isEmpty())
        return file.valid;
    return file.holdsKeyAtOrAbove(std::nullopt, wanted);
}

bool WineRegFileStore::createKey(RootKey root, const QString &key)
{
    return update(root, key, std::nullopt);
}

std::optional<RegistryValue> WineRegFileStore::value(RootKey root, const QString &key, const QString &name)
{
    const WineFile file = parseFile(readWholeFile(fileOf(root)));
    const RegValueEntry *entry = file.lastValue(std::nullopt, clientView(root, normalizedRegistryKey(key), file), name);
    if (!entry)
        return std::nullopt;
    return entry->value;
}

bool WineRegFileStore::setString(RootKey root, const QString &key, const QString &name, const QString &data)
{
    return update(root, key, std::make_pair(name, data));
}

bool WineRegFileStore::update(RootKey root, const QString &key, const std::optional<std::pair<QString, QString>> &value)
{
    if (normalizedRegistryKey(key).isEmpty() && !value)
        return keyExists(root, key);
    return updateFileAtomically(fileOf(root), [&](const std::optional<QByteArray> &current) {
        // Only Wine makes its registry files; one that is missing or not
        // Wine's is left alone.
        const WineFile file = parseFile(current);
        if (!file.valid)
            return std::optional<QByteArray>();
        const QString wanted = clientView(root, normalizedRegistryKey(key), file);
        const QString text = regTextWithValue(file, std::nullopt, wanted, value, QStringLiteral("\n"),
                                              sectionHeader(wanted), WineDialect());
        return std::optional<QByteArray>(text.toLatin1());
    });
}

bool WineRegFileStore::deleteValue(RootKey root, const QString &key, const QString &name)
{
    if (!value(root, key, name))
        return true;
    return updateFileAtomically(fileOf(root), [&](const std::optional<QByteArray> &current) {
        const WineFile file = parseFile(current);
        if (!file.valid)
            return std::optional<QByteArray>();
        const QString wanted = clientView(root, normalizedRegistryKey(key), file);
        return std::optional<QByteArray>(regTextWithoutValue(file, std::nullopt, wanted, name).toLatin1());
    });
}

WineRegCommandStore::WineRegCommandStore(WinePrefix prefix)
    : m_prefix(std::move(prefix))
{
}

bool WineRegCommandStore::runReg(RootKey root, const QStringList &arguments) const
{
    const QString loader = wineLoader();
    if (loader.isEmpty())
        return false;
    QProcess reg;
    reg.setProgram(loader);
    QStringList all = QStringList{QStringLiteral("reg")} + arguments;
    // The 32-bit view, as the mail client sees the registry.
    if (root == RootKey::LocalMachine)
        all << QStringLiteral("/reg:32");
    reg.setArguments(all);
    reg.setProcessEnvironment(m_prefix.environment());
    reg.setStandardInputFile(QProcess::nullDevice());
    reg.setStandardOutputFile(QProcess::nullDevice());
    reg.setStandardErrorFile(QProcess::nullDevice());
    reg.start();
    if (!reg.waitForFinished(60000)) {
        reg.kill();
        reg.waitForFinished();
        return false;
    }
    return reg.exitStatus() == QProcess::NormalExit && reg.exitCode() == 0;
}

bool WineRegCommandStore::keyExists(RootKey root, const QString &key)
{
    return runReg(root, {QStringLiteral("query"), regKeyName(root, key)});
}

bool WineRegCommandStore::createKey(RootKey root, const QString &key)
{
    return runReg(root, {QStringLiteral("add"), regKeyName(root, key), QStringLiteral("/f")});
}

std::optional<RegistryValue> WineRegCommandStore::value(RootKey root, const QString &key, const QString &name)
{
    // The export goes to a private folder that Wine reaches through one of
    // the prefix's drives.
    std::optional<QTemporaryDir> folder;
    QString exportPath;
    for (const QString &base : {QDir::tempPath(), m_prefix.unixPath(QStringLiteral("C:\\windows\\temp"))}) {
        if (base.isEmpty())
            continue;
        folder.emplace(base + QStringLiteral("/quillbox-reg-XXXXXX"));
        if (folder->isValid())
            exportPath = m_prefix.windowsPath(folder->path());
        if (!exportPath.isEmpty())
            break;
    }
    if (exportPath.isEmpty())
        return std::nullopt;
    const QString file = folder->filePath(QStringLiteral("key.reg"));
    if (!runReg(root, {QStringLiteral("export"), regKeyName(root, key), exportPath + QStringLiteral("\\key.reg"), QStringLiteral("/y")}))
        return std::nullopt;
    return RegFileStore(file).value(root, key, name);
}

bool WineRegCommandStore::setString(RootKey root, const QString &key, const QString &name, const QString &data)
{
    QStringList arguments{QStringLiteral("add"), regKeyName(root, key)};
    if (name.isEmpty())
        arguments << QStringLiteral("/ve");
    else
        arguments << QStringLiteral("/v") << name;
    arguments << QStringLiteral("/t") << QStringLiteral("REG_SZ") << QStringLiteral("/d") << data << QStringLiteral("/f");
    return runReg(root, arguments);
}

bool WineRegCommandStore::deleteValue(RootKey root, const QString &key, const QString &name)
{
    if (!value(root, key, name))
        return true;
    QStringList arguments{QStringLiteral("delete"), regKeyName(root, key)};
    if (name.isEmpty())
        arguments << QStringLiteral("/ve");
    else
        arguments << QStringLiteral("/v") << name;
    arguments << QStringLiteral("/f");
    return runReg(root, arguments);
}

WineRegistryStore::WineRegistryStore(WinePrefix prefix)
    : m_prefix(prefix)
    , m_files(prefix.userRegistryPath(), prefix.systemRegistryPath())
    , m_command(prefix)
{
}

RegistryStore &WineRegistryStore::current()
{
    if (m_prefix.serverRunning())
        return m_command;
    return m_files;
}

bool WineRegistryStore::keyExists(RootKey root, const QString &key)
{
    return current().keyExists(root, key);
}

bool WineRegistryStore::createKey(RootKey root, const QString &key)
{
    if (m_prefix.serverRunning())
        return m_command.createKey(root, key);
    // A server that started meanwhile may have read the file before the
    // change and would write its copy back over it: the change goes to it too.
    return m_files.createKey(root, key) && (!m_prefix.serverRunning() || m_command.createKey(root, key));
}

std::optional<RegistryValue> WineRegistryStore::value(RootKey root, const QString &key, const QString &name)
{
    return current().value(root, key, name);
}

bool WineRegistryStore::setString(RootKey root, const QString &key, const QString &name, const QString &data)
{
    if (m_prefix.serverRunning())
        return m_command.setString(root, key, name, data);
    return m_files.setString(root, key, name, data)
           && (!m_prefix.serverRunning() || m_command.setString(root, key, name, data));
}

bool WineRegistryStore::deleteValue(RootKey root, const QString &key, const QString &name)
{
    if (m_prefix.serverRunning())
        return m_command.deleteValue(root, key, name);
    return m_files.deleteValue(root, key, name) && (!m_prefix.serverRunning() || m_command.deleteValue(root, key, name));
}

} // namespace platform
