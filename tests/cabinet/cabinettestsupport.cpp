/*
 * These helpers write and read test files, decode cabinet records straight from the bytes, run
 * outside programs and restore process-wide state. The two parsers take a cabinet already loaded
 * into memory, so a test reads the file first; the "<missing>" marker of an unreadable file fails
 * their signature check and yields an empty list. The guards change the directory or environment
 * when constructed and put the old value back when destroyed, so they must be scoped around the
 * code that needs the change.
 */
#include "cabinettestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace cabtest {

namespace {

uint16_t get16(const QByteArray &b, qsizetype at)
{
    // Little-endian: bytes 34 12 give 0x1234. The casts to uint8_t stop a byte such as 0xF0 from
    // being sign-extended over the high half. Callers check the bounds.
    return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | (static_cast<uint8_t>(b.at(at + 1)) << 8));
}

uint32_t get32(const QByteArray &b, qsizetype at)
{
    return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}

} // namespace

void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QByteArray readRawFile(const QByteArray &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in)
        return QByteArray("<missing>");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

QDateTime modified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Directory order is unspecified, so sorting lets tests compare against a fixed list.
    found.sort();
    return found;
}

void writeCabinet(const QString &path, const std::string &bytes)
{
    writeFile(path, QByteArray::fromStdString(bytes));
}

std::vector<StoredFile> storedFiles(const QByteArray &cabinet)
{
    std::vector<StoredFile> files;
    if (cabinet.size() < 36 || !cabinet.startsWith("MSCF"))
        return files;
    qsizetype at = get32(cabinet, 0x10);
    const int count = get16(cabinet, 0x1C);
    // A record is 16 fixed bytes and a NUL-terminated name. The bound guarantees the fixed part,
    // and a cut-off cabinet yields just the records read so far. With a record at 44 and a
    // five-letter name, `end` is 65 and the next record starts at 66.
    for (int i = 0; i < count && at + 16 < cabinet.size(); ++i) {
        StoredFile file;
        file.size = get32(cabinet, at);
        file.date = get16(cabinet, at + 10);
        file.time = get16(cabinet, at + 12);
        file.attribs = get16(cabinet, at + 14);
        const qsizetype end = cabinet.indexOf('\0', at + 16);
        if (end < 0)
            break;
        file.name = cabinet.mid(at + 16, end - at - 16);
        files.push_back(file);
        at = end + 1;
    }
    return files;
}

std::vector<uint16_t> folderCompressions(const QByteArray &cabinet)
{
    std::vector<uint16_t> types;
    if (cabinet.size() < 36 || !cabinet.startsWith("MSCF"))
        return types;
    // Our builds carry no reserve areas and no neighbour names, so the
    // folder records follow the 36-byte header directly.
    const int folders = get16(cabinet, 0x1A);
    // Records are 8 bytes with the type at offset 6, so the second folder's type is read at 36 + 8
    // + 6 = 50.
    for (int i = 0; i < folders && 36 + 8 * (i + 1) <= cabinet.size(); ++i)
        types.push_back(get16(cabinet, 36 + 8 * i + 6));
    return types;
}

QString realModule()
{
    return QStringLiteral(QUILLBOX_BIN_DIR "/cabinet.so");
}

QString stubModule()
{
    return QStringLiteral(QUILLBOX_STUB_MODULE);
}

QDateTime dosStep(const QDateTime &when)
{
    QDateTime local = when.toLocalTime();
    const QTime t = local.time();
    // 12:34:57 becomes 12:34:56, and milliseconds are dropped.
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2), Qt::LocalTime);
}

int runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A failed start or a run beyond two minutes returns -1 and leaves `output` untouched; a crash
    // also returns -1, but with its output filled in.
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

CurrentDirectory::CurrentDirectory(const QString &path)
    : m_saved(QDir::currentPath())
{
    QDir::setCurrent(path);
}

CurrentDirectory::~CurrentDirectory()
{
    QDir::setCurrent(m_saved);
}

EnvironmentVariable::EnvironmentVariable(const char *name, const QByteArray &value)
    : m_name(name)
    , m_saved(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    // The old value is saved in the initialisers, before this overwrites it. Only the pointer to
    // `name` is kept, so the string must outlive the guard.
    qputenv(name, value);
}

EnvironmentVariable::~EnvironmentVariable()
{
    // qgetenv gives an empty array for both an unset and an empty variable; the flag tells them
    // apart.
    if (m_wasSet)
        qputenv(m_name, m_saved);
    else
        qunsetenv(m_name);
}

} // namespace cabtest
