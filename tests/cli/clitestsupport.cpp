/*
 * Runs quillbox-cli and peer tools as child processes and prepares the folders, packages and
 * environments they work on. A test typically takes an environment from environmentFor, builds its
 * input with writeFile or makePackage, passes the environment to runCli and compares filesBelow
 * with the expected map. Problems in these helpers are reported as gtest failures or by a fallback
 * value such as -1 or "<missing>", so the calling test goes on unless it checks for them.
 */
#include "clitestsupport.h"

#include "cabinet/cabfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clitest {

CliRun runCli(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUILLBOX_BIN_DIR "/quillbox-cli"), arguments);
    CliRun run;
    // Starting and finishing share one failure path. The returned CliRun still has status -1, so a
    // test's own status check fails too.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        ADD_FAILURE() << "quillbox-cli did not run: " << process.errorString().toStdString();
        process.kill();
        return run;
    }
    // exitCode means nothing after a crash or a signal, hence -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList commandNames(const QProcessEnvironment &environment)
{
    const CliRun help = runCli({QStringLiteral("--help")}, environment);
    QStringList names;
    bool listing = false;
    for (const QString &line : help.out.split(u'\n')) {
        // The heading has to match exactly, so the environment must be one in which the program
        // speaks English. The names are the first words of the lines from here to the next blank
        // one.
        if (line == u"Commands:") {
            listing = true;
            continue;
        }
        if (listing && line.trimmed().isEmpty())
            break;
        if (listing)
            names << line.trimmed().section(u' ', 0, 0);
    }
    return names;
}

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("QUILLBOX_REGISTRY"), home + QStringLiteral("/registry.reg"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // The texts as designed, whatever language the machine speaks; a test
    // of another language sets its own.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // These two folders are made in advance; the other locations are only named, and a test
    // creates those it needs.
    QDir().mkpath(home + QStringLiteral("/tmp"));
    QDir().mkpath(home + QStringLiteral("/run"));
    return environment;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves just this function; the caller carries on with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

Files filesBelow(const QString &folder)
{
    Files files;
    const QDir root(folder);
    // Hidden files are asked for, or an unexpected dot file would go unnoticed. Empty folders do
    // not show in the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(root.relativeFilePath(path), readFile(path));
    }
    return files;
}

void makePackage(const QString &path, const Files &files)
{
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    TCABFile cabinet;
    int index = 0;
    for (auto it = files.begin(); it != files.end(); ++it, ++index) {
        // Each source in a folder of its own, so that any stored name, even
        // one a file system could not hold, can be made.
        QString stored = it.key();
        stored.replace(u'/', u'\\');
        // "images/deep/a.gif" is stored as "images\deep\a.gif" with cut at 11, giving the source
        // name "a.gif" and RelPath "images\deep". Without a separator cut is -1, so mid(0) is the
        // whole name and RelPath stays empty.
        const qsizetype cut = stored.lastIndexOf(u'\\');
        const QString source = sources.path() + QStringLiteral("/%1/").arg(index) + stored.mid(cut + 1);
        writeFile(source, it.value());
        TCABFileEntry *entry = cabinet.CABFileContents()->Add();
        entry->Name = source;
        entry->RelPath = cut < 0 ? QString() : stored.left(cut);
    }
    cabinet.setCABFile(path);
    // Compress needs the source files on disk, so it has to run before sources goes out of scope
    // and deletes them.
    ASSERT_TRUE(cabinet.Compress()) << cabinet.ErrorString().toStdString();
}

QByteArray contentIni(const QString &collection, const QString &title, const QString &id, const QString &file)
{
    // The four values are filled in by a single arg call, so a percent sign inside a title is not
    // taken for another placeholder. They follow the order of the markers, not of the parameters.
    return QStringLiteral("[General]\r\nID=%1\r\nCollection=%2\r\nDisplay=%3\r\nFile=%4\r\n\r\n[$\\]\r\nReplace=\r\n")
        .arg(id, collection, title, file)
        .toLatin1();
}

// Standard error is merged into output, so a failure message can show both. A timeout or a crash
// gives -1, like a tool that could not start.
int runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool haveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QJsonArray samplePackages()
{
    const QString folder = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    QJsonArray packages;
    for (const QJsonValue &value :
         QJsonDocument::fromJson(manifest.readAll()).object()[QStringLiteral("packages")].toArray()) {
        QJsonObject sample = value.toObject();
        sample.insert(QStringLiteral("source"), folder + u'/' + sample[QStringLiteral("path")].toString());
        packages.append(sample);
    }
    return packages;
}

void copySample(const QJsonObject &sample, const QString &path)
{
    // QFile::copy does not overwrite, so path must not exist yet.
    ASSERT_TRUE(QFile::copy(sample[QStringLiteral("source")].toString(), path)) << path.toStdString();
    // The shared copies are read-only, which would keep Convert from
    // deleting the package it replaced.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

Files cabextractFiles(const QString &cabinet, const QString &folder)
{
    QString output;
    // This check does not stop the function: after a failure the caller still gets what was
    // extracted. The folder should start out empty, since files already in it would be returned as
    // well.
    EXPECT_EQ(runTool(QStringLiteral("cabextract"), {QStringLiteral("-q"), QStringLiteral("-d"), folder, cabinet}, &output), 0)
        << output.toStdString();
    return filesBelow(folder);
}

} // namespace clitest
