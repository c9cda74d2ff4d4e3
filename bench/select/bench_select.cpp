// Times Select as the user meets it: from the call (the dialog already
// answered) to the fields filled, and to the preview's loadFinished, for the
// shared sample packages, a 1 MB and a 20 MB package built here.
//
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 bin/bench_select [rounds]
//
// Goals: fields within 50 ms for a 1 MB package; page loaded within 300 ms
// once the first page of the run has loaded.
#include "bench/benchsupport.h"
#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/selectpackage.h"
#include "content/view/previewsandbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

namespace {

using bench::randomBytes;
using bench::writeFile;

// One row of the result table. The path points into the temporary client folder, for copied
// samples as well as for packages built here.
struct Package
{
    QString label;
    QString path;
    int kind;
};

// A Letter whose page shows one large picture of random bytes.
Package buildLetter(const QString &client, const QString &label, qsizetype pictureSize)
{
    // Removed with its files on return, so the package has to be compressed within this function.
    QTemporaryDir staging;
    writeFile(staging.path() + "/Content.ini",
              "[General]\r\nCollection=Bench\r\nDisplay=" + label.toLatin1() + "\r\nID=1\r\n");
    writeFile(staging.path() + "/Flavor.htm", "<html><body><img src=\"big.jpg\"><p>bench</p></body></html>\r\n");
    // Random bytes hardly compress, so the package ends up about as large as the picture and its
    // label stays true.
    writeFile(staging.path() + "/big.jpg", randomBytes(pictureSize));
    const QString path = client + "/Letter/" + label + ".imf";
    TCABFile builder;
    builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
    builder.setCABFile(path);
    if (!builder.Compress())
        qFatal("cannot build %s: is cabinet.so beside the benchmark?", qPrintable(path));
    return {label, path, content::kindLetter};
}

// Copies each package named in the manifest to the same relative path under the client folder, so
// that Select works on the copies. Without a manifest the list is empty, and the run goes on with
// the built packages alone.
std::vector<Package> samplePackages(const QString &client)
{
    std::vector<Package> packages;
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR) + "/samples";
    QFile manifestFile(samples + "/manifest.json");
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        std::printf("(no sample packages at %s)\n", qPrintable(samples));
        return packages;
    }
    const QStringList radio = content::kindRadioTexts();
    for (const QJsonValue &value : QJsonDocument::fromJson(manifestFile.readAll()).object()["packages"].toArray()) {
        const QJsonObject entry = value.toObject();
        const QString relative = entry["path"].toString();
        const QString path = client + "/" + relative;
        // QFile::copy does not create folders, so the target's folder has to be there first.
        QDir().mkpath(QFileInfo(path).path());
        QFile::copy(samples + "/" + relative, path);
        // The position of the kind's text in the radio list serves as the kind number; a text not
        // in the list gives -1.
        packages.push_back({relative, path, int(radio.indexOf(entry["kind"].toString()))});
    }
    return packages;
}

// Sorts its own copy, so the caller's values keep their order. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Qt WebEngine needs this attribute set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // At least one round, also for 0 or text that is no number. The min_element calls at the end
    // depend on it, as they dereference the result and need a list that is not empty.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir temp;
    const QString client = temp.path() + "/Client";
    const QString working = temp.path() + "/Working";
    // Ends in a slash, unlike the other two, because file names are appended to it directly.
    const QString program = temp.path() + "/Program/";
    for (const char *folder : {"Letter", "Ecard", "Sound", "Image", "Skin"})
        QDir().mkpath(client + "/" + folder);
    QDir().mkpath(working);
    QDir().mkpath(program);
    writeFile(program + "PreviewSound.htm", "<html><body><p>Sound</p></body></html>");
    writeFile(program + "PreviewSkin.htm", "<html><body><p>Skin</p></body></html>");

    std::vector<Package> packages = samplePackages(client);
    // 1 << 20 is 1048576 bytes and 20 << 20 is 20971520. They come after the samples, so the
    // uncounted first page is a sample's whenever there are any.
    packages.push_back(buildLetter(client, "random-1MB", 1 << 20));
    packages.push_back(buildLetter(client, "random-20MB", 20 << 20));

    // One view and one cabinet object serve all packages, so the cost of starting the web engine
    // falls on the first page only.
    QWebEngineView view;
    view.resize(650, 353);
    content::configurePreview(view, program, working);
    TCABFile cabinet;
    content::SelectRequest request{content::kindLetter, client, working, program, {}};

    std::printf("Select: %d rounds per package; median (min) in ms\n", rounds);
    std::printf("%-28s %10s %18s %18s\n", "package", "bytes", "fields filled", "page loaded");
    bool firstPage = true;
    for (const Package &package : packages) {
        std::vector<double> fields, loaded;
        for (int round = 0; round < rounds; ++round) {
            request.packagePath = package.path;
            request.kind = package.kind;
            // Connected before the navigation starts, and new in each round so that it holds no
            // signals from the page before.
            QSignalSpy finished(&view, &QWebEngineView::loadFinished);
            QElapsedTimer timer;
            timer.start();
            const content::SelectResult result = content::selectPackage(request, cabinet);
            // Taken before the page is asked for. The second reading uses the same start, so "page
            // loaded" includes the time to fill the fields.
            const double filled = timer.nsecsElapsed() / 1e6;
            content::navigatePreview(view, result.previewTarget);
            // Runs the event loop until the page reports or 30 s have passed. A round that times
            // out is still recorded, at about 30000 ms.
            if (!finished.wait(30000))
                std::fprintf(stderr, "%s: no loadFinished\n", qPrintable(package.label));
            const double done = timer.nsecsElapsed() / 1e6;
            if (firstPage) {
                std::printf("%-28s %10s %18.1f %18.1f  (first page of the run, not counted)\n",
                            qPrintable(package.label), "", filled, done);
                firstPage = false;
                // Cancels the loop's increment, so this round is repeated: round 0 becomes -1,
                // then 0 again. The first package thus still gets its full number of counted
                // rounds.
                --round;
                continue;
            }
            fields.push_back(filled);
            loaded.push_back(done);
        }
        std::printf("%-28s %10lld %10.1f (%5.1f) %10.1f (%5.1f)\n", qPrintable(package.label),
                    static_cast<long long>(QFileInfo(package.path).size()), median(fields),
                    *std::min_element(fields.begin(), fields.end()), median(loaded),
                    *std::min_element(loaded.begin(), loaded.end()));
    }
    return 0;
}
