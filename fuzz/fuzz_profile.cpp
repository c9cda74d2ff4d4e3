/*
 * fuzz_profile.cpp - an INI file of any bytes, one value written, every
 * value read back: the written one reads as written (by the profile rules:
 * one line, blanks and one pair of quotes around it dropped) and no other
 * reads differently.
 *
 * Input: one byte choosing the value written (which key, the value's
 * length), the value as UTF-8, then the file.
 */
#include "fuzzcheck.h"
#include "platform/files/profilefile.h"
#include "platform/files/textencoding.h"
#include "platform/files/textlines.h"
#include "scratch.h"

using namespace fuzzsupport;
using platform::ProfileFile;

namespace {

struct Probe {
    QString section;
    QString key;
};

// Every section and key name the file mentions, read by the layer's own
// notion of a line: sections of "[...]" lines, keys left of a "=".
std::vector<Probe> probesOf(const QString &text)
{
    QStringList sections, keys;
    const auto add = [](QStringList &list, QStringView name) {
        if (list.size() < 24 && !list.contains(name.toString(), Qt::CaseInsensitive))
            list.append(name.toString());
    };
    for (const platform::TextLine &line : platform::splitTextLines(text)) {
        const QStringView content = QStringView(text).sliced(line.begin, line.end - line.begin);
        const QStringView trimmed = platform::trimBlanks(content);
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            add(sections, platform::trimBlanks(trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1)));
        } else if (content.contains(u'=')) {
            add(keys, platform::trimBlanks(content.first(content.indexOf(u'='))));
        }
    }
    std::vector<Probe> probes;
    for (const QString &section : sections) {
        for (const QString &key : keys)
            probes.push_back({section, key});
    }
    return probes;
}

QString expectedRead(QString value)
{
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    QString trimmed = platform::trimBlanks(value).toString();
    if (trimmed.size() >= 2 && (trimmed.front() == u'"' || trimmed.front() == u'\'') && trimmed.back() == trimmed.front())
        trimmed = trimmed.sliced(1, trimmed.size() - 2);
    return trimmed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const Probe targets[] = {{"General", "Display"}, {"$\\", "Replace"}, {"general", "COLLECTION"},
                                    {"Fresh Section", "Key"}};
    const Probe &target = targets[data[0] & 3];
    const size_t valueLength = std::min<size_t>(data[0] >> 2, size - 1);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(valueLength));
    const uint8_t *file = data + 1 + valueLength;
    const size_t fileSize = size - 1 - valueLength;

    const QString folder = freshScratch();
    const QString path = folder + QStringLiteral("/Content.ini");
    writeBytes(path, file, fileSize);
    const QString text = platform::decodeText(QByteArray(reinterpret_cast<const char *>(file), static_cast<qsizetype>(fileSize))).text;
    std::vector<Probe> probes = probesOf(text);
    ProfileFile ini(path);
    std::vector<QString> before;
    for (const Probe &p : probes)
        before.push_back(ini.readString(p.section, p.key, QStringLiteral("\x01missing")));

    ini.writeString(target.section, target.key, value);

    FUZZ_CHECK(entriesOf(folder) == QStringList{QStringLiteral("Content.ini")});
    const QString readBack = ini.readString(target.section, target.key, QStringLiteral("\x01missing"));
    if (readBack != expectedRead(value).left(2047)) {
        std::fprintf(stderr, "wrote [%s] read [%s]\n", qPrintable(value), qPrintable(readBack));
        FUZZ_CHECK(false);
    }
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe &p = probes[i];
        if (platform::trimBlanks(p.section).compare(target.section, Qt::CaseInsensitive) == 0
            && platform::trimBlanks(p.key).compare(target.key, Qt::CaseInsensitive) == 0)
            continue;
        const QString after = ini.readString(p.section, p.key, QStringLiteral("\x01missing"));
        if (after != before[i]) {
            std::fprintf(stderr, "[%s] %s was [%s], now [%s]\n", qPrintable(p.section), qPrintable(p.key),
                         qPrintable(before[i]), qPrintable(after));
            FUZZ_CHECK(false);
        }
    }
    return 0;
}
