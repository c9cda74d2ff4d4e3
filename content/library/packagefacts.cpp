#include "content/library/packagefacts.h"

#include "cabinet/cabfiles.h"
#include "cabinet/cabinetmessages.h"
#include "content/kinds.h"
#include "content/packagedescription.h"
#include "content/privatefolder.h"
#include "content/selectpackage.h"
#include "platform/files/foldertree.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace content {

namespace {

// A real package unpacks to a few hundred kilobytes; the index reads every
// package it finds, hostile ones included, into memory-backed folders.
constexpr qint64 mostUnpackedBytes = qint64{64} << 20;
constexpr int mostUnpackedFiles = 2000;

} // namespace

QString PackageFacts::fileName() const
{
    return QFileInfo(path).fileName();
}

bool isPackageFileName(const QString &name)
{
    if (name.size() < 5 || name.at(name.size() - 4) != u'.')
        return false;
    const QStringView suffix = QStringView(name).right(3);
    for (const char *known : {"imf", "imw", "imi", "ims"}) {
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

PackageFacts readPackageFacts(const QString &path)
{
    PackageFacts facts;
    facts.path = path;
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(path);
    facts.kind = kindForPackagePath(path).value_or(-1);
    if (stamp) {
        facts.size = stamp->size;
        facts.modified = stamp->modifiedMs;
    }
    if (!stamp) {
        facts.damaged = true;
        facts.problem = QCoreApplication::translate("content", "It is not a file that can be read.");
        return facts;
    }

    PrivateWorkingFolder folder;
    if (!folder.isValid()) {
        // Not the package's fault: it is read again on the next scan.
        facts.problem = folder.errorString();
        return facts;
    }
    RecordingCabinetMessages warnings;
    const ThreadCabinetMessages quiet(warnings);
    TCABFile cabinet;
    cabinet.setExtractionLimits({mostUnpackedBytes, mostUnpackedFiles});
    cabinet.setCABFile(path);
    cabinet.setTargetPath(folder.path());
    if (!cabinet.Decompress() || cabinet.LastFailure() != TCABFile::Failure::None) {
        // A full disk or a missing cabinet module is no damage: the problem
        // is kept, and the package is read again on the next scan.
        facts.damaged = packageAtFault(cabinet);
        facts.problem = cabinet.ErrorString();
        if (facts.problem.isEmpty())
            facts.problem = QCoreApplication::translate("content", "It could not be read whole.");
    }
    const PackageDescription description = readDescription(folder.path());
    facts.collection = description.collection;
    facts.title = description.title;
    facts.id = description.id;
    return facts;
}

bool matchesSearch(const PackageFacts &facts, const QString &text)
{
    if (text.isEmpty())
        return true;
    return facts.collection.contains(text, Qt::CaseInsensitive) || facts.title.contains(text, Qt::CaseInsensitive)
           || facts.fileName().contains(text, Qt::CaseInsensitive);
}

} // namespace content
