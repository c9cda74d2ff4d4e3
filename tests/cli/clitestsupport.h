#pragma once
// Running quillbox-cli as a separate program, and the packages and folders
// its tests work on.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace clitest {

struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};

// Runs build/bin/quillbox-cli with `arguments` in `environment` (the test's
// own registry store and XDG folders: see environmentFor).
CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment);

// An environment whose registry store, configuration, data, cache, runtime ("run",
// where private working folders go) and temporary ("tmp") folders lie in
// `home`, with nothing of the user's.
QProcessEnvironment environmentFor(const QString &home);

// The commands `quillbox-cli --help` lists, in its order: every test that
// walks the commands takes them from here, so a new one cannot pass unseen.
QStringList commandNames(const QProcessEnvironment &environment);

// Relative path (with "/") to bytes.
using Files = QMap<QString, QByteArray>;

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Every file below `folder`, by relative path.
Files filesBelow(const QString &folder);

// Builds a cabinet at `path` holding `files` (stored names with "\" between
// folders), through the cabinet component and the real module.
void makePackage(const QString &path, const Files &files);

// A Content.ini in the package's usual shape (CR LF, [General] first).
QByteArray contentIni(const QString &collection, const QString &title, const QString &id,
                      const QString &file = QString());

// Runs a peer tool; -1 when it could not be started.
int runTool(const QString &program, const QStringList &arguments, QString *output = nullptr);
bool haveTool(const QString &program);

// The sample packages of the shared manifest, each with "source" set to its
// full path; empty when the samples are not here.
QJsonArray samplePackages();
// A copy of a sample at `path` that the test may change and delete.
void copySample(const QJsonObject &sample, const QString &path);

// What cabextract extracts from `cabinet` into `folder`.
Files cabextractFiles(const QString &cabinet, const QString &folder);

} // namespace clitest
