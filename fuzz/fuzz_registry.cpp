/*
 * fuzz_registry.cpp - a registry store file of any bytes, one string value
 * written, every value read back: the written one reads as written (line
 * breaks become blanks) and no other reads differently.  A file that is not
 * a registry file is left exactly as it was.
 *
 * Input: one byte choosing the value written (which key and name, the
 * value's length), the value as UTF-8, then the file.
 */
#include "fuzzcheck.h"
#include "platform/files/textencoding.h"
#include "platform/files/textlines.h"
#include "platform/registry/registrystore.h"
#include "scratch.h"

using namespace fuzzsupport;
using platform::RegFileStore;
using platform::RegistryValue;
using platform::RootKey;

namespace {

// One place a value can be read from: a hive, a key path below it and a value name, where an empty
// name means the key's default value.
struct Probe {
    RootKey root;
    QString key;
    QString name;
};

// Reads from after the opening quote to the next unescaped quote, or to the end of the line if
// there is none. A backslash is dropped and the character after it kept, so "a\"b"=1 gives a"b; a
// backslash that ends the line stays.
QString unquoted(QStringView line)
{
    QString name;
    for (qsizetype i = 1; i < line.size() && line[i] != u'"'; ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            ++i;
        name += line[i];
    }
    return name;
}

// Every key and value name the file mentions: keys of "[...]" lines under
// either hive, names of lines starting with a quote, and the default value.
std::vector<Probe> probesOf(const QString &text)
{
    // The caps below bound the work per input: 16 keys, 24 names with the empty one counted, and
    // two hives make at most 768 probes.
    QStringList keys, names{QString()};
    for (const platform::TextLine &line : platform::splitTextLines(text)) {
        const QStringView content = platform::trimBlanks(QStringView(text).sliced(line.begin, line.end - line.begin));
        if (content.startsWith(u'[')) {
            QStringView inside = content.sliced(1);
            if (inside.endsWith(u']'))
                inside.chop(1);
            // A key marked for deletion is probed as well: [-HKEY_CURRENT_USER\Software\Test]
            // gives Software\Test.
            if (inside.startsWith(u'-'))
                inside = inside.sliced(1);
            // The hive's name is cut off because each key is tried under both hives. A line
            // without a backslash gives the empty key, the hive itself.
            const qsizetype slash = inside.indexOf(u'\\');
            if (keys.size() < 16)
                keys.append(slash < 0 ? QString() : inside.sliced(slash + 1).toString());
        } else if (content.startsWith(u'"') && names.size() < 24) {
            names.append(unquoted(content));
        }
    }
    std::vector<Probe> probes;
    for (const QString &key : keys) {
        for (const QString &name : names) {
            probes.push_back({RootKey::CurrentUser, key, name});
            probes.push_back({RootKey::LocalMachine, key, name});
        }
    }
    return probes;
}

QString normalized(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// Two missing values count as the same; two present ones must agree in kind as well as data.
bool same(const std::optional<RegistryValue> &a, const std::optional<RegistryValue> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->kind == b->kind && a->data == b->data);
}

QString describe(const std::optional<RegistryValue> &v)
{
    return !v ? QStringLiteral("<none>") : v->kind == RegistryValue::Kind::String ? v->data : QStringLiteral("<other>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without the choice byte there is nothing to pick from, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    static const Probe targets[] = {{RootKey::CurrentUser, "Software\\IncrediMail", "Display"},
                                    {RootKey::CurrentUser, "Software\\IncrediMail", ""},
                                    {RootKey::LocalMachine, "Software\\Test", "Blob"},
                                    {RootKey::CurrentUser, "Software\\New\\Key", "Name"}};
    // The low two bits pick the target and the upper six the value's length, 0 to 63, cut to what
    // the input holds. A first byte of 0x16 (22) picks entry 2, the Blob value, and asks for five
    // bytes.
    const Probe &target = targets[data[0] & 3];
    const size_t valueLength = std::min<size_t>(data[0] >> 2, size - 1);
    // Malformed UTF-8 turns into replacement characters here, so the later check compares with
    // this string and not with the input's bytes.
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(valueLength));
    const QByteArray file(reinterpret_cast<const char *>(data + 1 + valueLength), static_cast<qsizetype>(size - 1 - valueLength));

    const QString folder = freshScratch();
    const QString path = folder + QStringLiteral("/registry.reg");
    writeBytes(path, reinterpret_cast<const uint8_t *>(file.data()), static_cast<size_t>(file.size()));
    const std::vector<Probe> probes = probesOf(platform::decodeText(file).text);
    RegFileStore store(path);
    std::vector<std::optional<RegistryValue>> before;
    // These readings must be taken before the write; before[i] belongs to probes[i].
    for (const Probe &p : probes)
        before.push_back(store.value(p.root, p.key, p.name));

    const bool written = store.setString(target.root, target.key, target.name, value);

    // Holds whether or not the write succeeded. Hidden entries are listed too, so a leftover
    // temporary file would fail the check.
    FUZZ_CHECK(entriesOf(folder) == QStringList{QStringLiteral("registry.reg")});
    if (written) {
        QString expected = value;
        // Each character is replaced by itself, so a CR LF pair becomes two blanks.
        expected.replace(u'\r', u' ').replace(u'\n', u' ');
        const std::optional<RegistryValue> readBack = store.value(target.root, target.key, target.name);
        if (!readBack || readBack->kind != RegistryValue::Kind::String || readBack->data != expected) {
            std::fprintf(stderr, "wrote [%s] read [%s]\n", qPrintable(expected), qPrintable(describe(readBack)));
            FUZZ_CHECK(false);
        }
    } else {
        FUZZ_CHECK(readBytes(path) == file); // not ours: left alone
    }
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe &p = probes[i];
        // The written value is expected to change, so it is left out. The file may spell its key
        // or name in another case or with extra backslashes, hence the loose comparison.
        if (p.root == target.root && normalized(p.key).compare(target.key, Qt::CaseInsensitive) == 0
            && p.name.compare(target.name, Qt::CaseInsensitive) == 0)
            continue;
        const std::optional<RegistryValue> after = store.value(p.root, p.key, p.name);
        if (!same(after, before[i])) {
            std::fprintf(stderr, "[%s] \"%s\" was [%s], now [%s]\n", qPrintable(p.key), qPrintable(p.name),
                         qPrintable(describe(before[i])), qPrintable(describe(after)));
            FUZZ_CHECK(false);
        }
    }
    return 0;
}
