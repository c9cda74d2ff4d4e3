#include "platform/files/filenames.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace platform {

namespace {

constexpr char16_t escapeBase = 0xDC00;

// A unit in U+DC80..U+DCFF is an escaped byte unless it is the low half of a
// pair (U+10080 is D800 DC80); decodeFileName writes no lone high surrogate.
bool isEscapeAt(QStringView name, qsizetype i)
{
    const char16_t unit = name[i].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()));
}

// The length of the valid UTF-8 sequence at `at`, or 0.  Overlong forms,
// surrogates and values past U+10FFFF are not valid: their bytes are escaped
// one by one, so that decoding and encoding again gives back the same bytes.
qsizetype validSequence(QByteArrayView bytes, qsizetype at, char32_t &value)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t value = 0;
        const qsizetype length = validSequence(bytes, at, value);
        if (length == 0) {
            name += QChar(static_cast<char16_t>(escapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        name += QString::fromUcs4(&value, 1);
        at += length;
    }
    return name;
}

QByteArray encodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            bytes += name.sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapeAt(name, i))
            continue;
        flushRun(i);
        bytes += static_cast<char>(name[i].unicode() - escapeBase);
        runStart = i + 1;
    }
    flushRun(name.size());
    return bytes;
}

bool hasForeignBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            return true;
    }
    return false;
}

QString displayFileName(QStringView name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            shown += QStringLiteral("\\x") + QString::number(name[i].unicode() - escapeBase, 16).toUpper();
        else
            shown += name[i];
    }
    return shown;
}

QString absoluteFileName(const QString &path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    // The current directory's own bytes: Qt's currentPath decodes them lossily.
    char buffer[PATH_MAX];
    const QString current = ::getcwd(buffer, sizeof buffer) ? decodeFileName(buffer) : QDir::currentPath();
    return QDir::cleanPath(current + u'/' + path);
}

QStringList decodeArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeFileName(QByteArrayView(argv[i]));
    return arguments;
}

} // namespace platform
