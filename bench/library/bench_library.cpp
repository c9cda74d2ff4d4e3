// bench_library COMMAND DIR: the library's parts over a collection in DIR
// (its kind folders), each timed in this process.
//   make DIR COUNT   COUNT packages made from the shared samples, with names
//                    and sizes varied (a seeded random picture added to each)
//   thumbnails DIR   every package's picture put in the thumbnail cache, as
//                    the thumbnailer draws its sample's
//   scan DIR         brings the index up to date; prints the time it took
//   search DIR       searches as the window does; prints the slowest time
//   window DIR       the main window, then the library window with every
//                    picture; prints the memory the library window took
// The index and the thumbnail cache lie under $XDG_CACHE_HOME.
#include "app/windows/UnitMain.h"
#include "app/windows/library/librarymodel.h"
#include "app/windows/library/librarywindow.h"
#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/library/packageindex.h"
#include "content/library/thumbnailcache.h"
#include "content/view/previewsandbox.h"
#include "platform/files/profilefile.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// An empty variable counts as unset. The fallback is found from the executable's folder, so an
// application object has to exist before this is called.
QString sharedSamples()
{
    const QString given = qEnvironmentVariable("QUILLBOX_SHARED_DIR");
    return (given.isEmpty() ? QCoreApplication::applicationDirPath() + "/../../../shared" : given) + "/samples";
}

// Goes through all subfolders and compares suffixes in lower case, so "A.IMF" is found too. The
// sort gives a fixed order, on which make relies for pairing numbers with samples.
QStringList packagesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QStringList{"imf", "imw", "imi", "ims"}.contains(QFileInfo(path).suffix().toLower()))
            found << path;
    }
    found.sort();
    return found;
}

// One folder for each content kind. scan and search both pass this list to the index, so that
// search asks for the same folders that scan filled in.
QStringList roots(const QString &dir)
{
    QStringList folders;
    for (int kind = 0; kind < content::kindCount; ++kind)
        folders << dir + u'/' + content::contentKind(kind).subFolder;
    return folders;
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes give 100 MB.
// Returns -1 when the file cannot be opened.
double rssMegabytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Unpacks a sample, changes its title, adds a file of random size and packs it again under a
// numbered name. The fixed seed makes the same samples and count give the same titles and padding
// in each run. It stops with 1 at the first failure and leaves the packages made until then in
// place.
int make(const QString &dir, int count)
{
    const QStringList samples = packagesUnder(sharedSamples());
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no samples under %s\n", qPrintable(sharedSamples()));
        return 1;
    }
    QRandomGenerator random(20261218);
    for (int i = 0; i < count; ++i) {
        // The samples are used in rotation: with 3 of them, packages 0, 3 and 6 come from the
        // first.
        const QString sample = samples.at(i % samples.size());
        // A new folder for each package, as everything in it is packed below; a shared one would
        // carry files of one sample into the next.
        QTemporaryDir staging;
        TCABFile reader;
        reader.setCABFile(sample);
        reader.setTargetPath(staging.path());
        if (!reader.Decompress())
            return 1;
        // A title of its own, and a picture of a size of its own.
        const QString ini = staging.filePath("Content.ini");
        platform::ProfileFile description(ini);
        const QString title = description.readString("General", "Display", "Package") + QStringLiteral(" %1").arg(i);
        description.writeString("General", "Display", title);
        // Between 0 and 49151 bytes. Each byte has one of 64 values, so it holds six random bits
        // and the padding can still be compressed somewhat.
        QByteArray padding(int(random.bounded(48 * 1024)), Qt::Uninitialized);
        for (char &byte : padding)
            byte = char(random.bounded(64));
        QFile extra(staging.filePath("padding.gif"));
        if (!extra.open(QIODevice::WriteOnly) || extra.write("GIF89a" + padding) < 0)
            return 1;
        // Closing writes out what QFile still buffers, before the folder is packed.
        extra.close();
        // The sample's parent folder names its kind, so samples/Letter/Summer.imf goes to
        // DIR/Letter.
        const QString kindFolder = QFileInfo(sample).dir().dirName();
        QDir().mkpath(dir + u'/' + kindFolder);
        TCABFile writer;
        writer.CABFileContents()->AddFiles(staging.path() + "/*.*");
        // The number is filled up to four digits, as in "Summer 0007.imf". thumbnails cuts off
        // exactly five characters, the space and the digits, to get back to the sample's name, so
        // the two must change together; this holds for numbers up to 9999.
        writer.setCABFile(QStringLiteral("%1/%2/%3 %4.%5")
                              .arg(dir, kindFolder, QFileInfo(sample).completeBaseName())
                              .arg(i, 4, 10, QChar('0'))
                              .arg(QFileInfo(sample).suffix()));
        if (!writer.Compress())
            return 1;
    }
    std::printf("made %d packages in %s\n", count, qPrintable(dir));
    return 0;
}

int thumbnails(const QString &dir)
{
    // Each sample drawn once by the real thumbnailer; each package of the
    // collection gets its sample's picture under its own name and keys.
    QHash<QString, QImage> drawn;
    const bool noSandbox = ::geteuid() == 0;
    for (const QString &sample : packagesUnder(sharedSamples())) {
        QString error;
        const QImage picture = content::makeThumbnail(
            {sample, QCoreApplication::applicationDirPath() + "/quillbox-thumbnailer", noSandbox,
             content::ThumbnailSize::Normal},
            error);
        if (picture.isNull())
            std::fprintf(stderr, "no thumbnail of %s: %s\n", qPrintable(sample), qPrintable(error));
        // A picture that failed is stored as null and passed over below. When two samples share a
        // base name, the later one replaces the earlier.
        drawn.insert(QFileInfo(sample).completeBaseName(), picture);
    }
    int stored = 0;
    for (const QString &package : packagesUnder(dir)) {
        // "Summer 0007" becomes "Summer", the key used above. chopped needs a name of at least
        // five characters, as the names from make have; a name with no matching sample gives a
        // null picture and is not counted.
        const QImage picture = drawn.value(QFileInfo(package).completeBaseName().chopped(5));
        if (!picture.isNull() && content::storeThumbnail(package, picture))
            ++stored;
    }
    std::printf("thumbnails: %d in the cache\n", stored);
    return 0;
}

int scan(const QString &dir)
{
    // Started before the index is constructed, so the total also contains the time to open the
    // database, which is printed separately as well.
    QElapsedTimer timer;
    timer.start();
    content::PackageIndex index;
    const qint64 opened = timer.nsecsElapsed();
    const content::PackageIndex::ScanSummary summary = index.scan(roots(dir));
    const qint64 ms = timer.elapsed();
    if (!summary.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(summary.error));
        return 1;
    }
    std::printf("scan: %d packages, %d read, %d damaged, %lld ms (the database opened in %.1f ms)\n", summary.found,
                summary.read, summary.damaged, ms, double(opened) / 1e6);
    return 0;
}

// Reads what an earlier scan put in the index and does not scan itself. Loading and the first
// ordering happen before any clock starts, so only the change of search text is timed.
int search(const QString &dir)
{
    content::PackageIndex index;
    LibraryModel model;
    LibraryFilter filter;
    filter.setSourceModel(&model);
    model.setPackages(index.packages(roots(dir)));
    filter.setOrder(LibraryFilter::Order::Title);
    double slowest = 0;
    // As typed, letter by letter, then cleared.
    for (const char *typed : {"s", "su", "sum", "summ", "summer", "summer 1", "", "blue", "ocean waves 19", ""}) {
        QElapsedTimer timer;
        timer.start();
        filter.setSearch(typed);
        // Asked for before the clock is read, so that filtering put off until someone wants the
        // rows is counted too.
        const int shown = filter.rowCount();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        std::printf("search \"%s\": %d shown, %.2f ms\n", typed, shown, ms);
    }
    std::printf("search: %lld packages, slowest %.2f ms\n", qlonglong(model.rowCount()), slowest);
    return 0;
}

int window(const QString &dir)
{
    // The main window comes first and gets time to settle, so that memory both windows share is
    // already in `before` and the difference is what the library adds.
    TfrmMain main(AppServices::standard());
    main.show();
    QTest::qWait(3000); // the start page and the web engine settle
    const double before = rssMegabytes();
    LibraryWindow::Setup setup = LibraryWindow::standardSetup();
    setup.clientDataFolder = dir;
    LibraryWindow library(setup);
    library.show();
    QElapsedTimer timer;
    timer.start();
    // True once scanning has ended and every package has its picture. An empty list counts as not
    // ready, as the rows may not have arrived yet; an empty collection, or one package without a
    // picture, therefore waits out the ten minutes and ends in the error.
    const auto allShown = [&] {
        if (library.isScanning() || library.model().rowCount() == 0)
            return false;
        for (const content::PackageFacts &facts : library.model().packages()) {
            if (!library.model().hasPicture(facts.path))
                return false;
        }
        return true;
    };
    if (!QTest::qWaitFor(allShown, 600000)) {
        std::fprintf(stderr, "not every picture came\n");
        return 1;
    }
    // Brings the end of the list into view and gives it half a second to draw, so that the memory
    // reading includes that work.
    library.lvPackages->scrollToBottom();
    QTest::qWait(500);
    const double after = rssMegabytes();
    std::printf("window: %lld packages with pictures in %lld ms; main window %.0f MB, with the library %.0f MB: "
                "%.0f MB more\n",
                qlonglong(library.model().rowCount()), timer.elapsed(), before, after, after - before);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Read from argv directly, because the command decides which kind of application object is
    // made and there may be only one in a process.
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_library make|thumbnails|scan|search|window DIR [COUNT]\n");
        return 2;
    }
    const QString command = arguments.at(0);
    const QString dir = QDir(arguments.at(1)).absolutePath();
    if (command == "window") {
        // Has to stay ahead of QApplication: process-wide settings for the web engine, such as
        // shared OpenGL contexts, must be in place before the application object exists.
        content::preparePreviewEngine();
        QApplication app(argc, argv);
        return window(dir);
    }
    if (command == "search") {
        QApplication app(argc, argv);
        return search(dir);
    }
    // The remaining commands open no window of their own and get by without a display connection
    // in this process.
    QCoreApplication app(argc, argv);
    // Without a count 2000 packages are made; text that is not a number turns into 0 and makes
    // none.
    if (command == "make")
        return make(dir, arguments.value(2, "2000").toInt());
    if (command == "thumbnails")
        return thumbnails(dir);
    if (command == "scan")
        return scan(dir);
    std::fprintf(stderr, "unknown command %s\n", qPrintable(command));
    return 2;
}
