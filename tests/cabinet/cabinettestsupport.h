#pragma once
// Helpers shared by the cabinet component's tests: files with chosen times,
// the records of a built cabinet read back byte by byte, guards for the
// current directory and the environment, and the independent peers.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace cabtest {

void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified = {});
QByteArray readFile(const QString &path);
// A file whose name is bytes that are not UTF-8.
QByteArray readRawFile(const QByteArray &path);
QDateTime modified(const QString &path);
// Every file below `folder`, as sorted relative paths.
QStringList filesBelow(const QString &folder);
void writeCabinet(const QString &path, const std::string &bytes);

// A CFFILE record of a cabinet on disk.
struct StoredFile
{
    QByteArray name;
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint16_t attribs = 0;
};
std::vector<StoredFile> storedFiles(const QByteArray &cabinet);
// The compression type of every CFFOLDER record.
std::vector<uint16_t> folderCompressions(const QByteArray &cabinet);

// The real module in the program folder, and the recording stand-in.
QString realModule();
QString stubModule();

// A local moment rounded down to the DOS two-second step.
QDateTime dosStep(const QDateTime &when);

// Runs a peer tool; returns its exit code (-1 when it could not run).
int runTool(const QString &program, const QStringList &arguments, QString *output = nullptr);

class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString &path);
    ~CurrentDirectory();

private:
    QString m_saved;
};

class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value);
    ~EnvironmentVariable();

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace cabtest
