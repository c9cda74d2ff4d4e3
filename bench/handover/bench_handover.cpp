// Times what a user feels of the hand-over after Convert: the real main
// window (offscreen), Select of a 1 MB Letter, then Convert, from the click
// until the window answers the next event.  The desktop is a stand-in on the
// PATH: xdg-mime answers each query at once ("fast") or after 2 s ("slow"),
// xdg-open only writes down what it was given.  Both desktops in turn, in one
// run; the goal is a slow desktop no more than 100 ms slower than a fast one.
//
//   QT_QPA_PLATFORM=offscreen bin/bench_handover [rounds]
#include "app/startup/appservices.h"
#include "app/windows/UnitMain.h"
#include "bench/benchsupport.h"
#include "cabinet/cabfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::randomBytes;
using bench::writeFile;

void makeExecutable(const QString &path, const QByteArray &script)
{
    writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A Letter of 1 MB: its page, its description and one picture of random bytes.
void buildLetter(const QString &path)
{
    QTemporaryDir staging;
    writeFile(staging.path() + "/Content.ini", "[General]\r\nCollection=Bench\r\nDisplay=Summer\r\nID=1\r\n");
    writeFile(staging.path() + "/Flavor.htm",
              "<html><body><X-FILE>Summer.imf</X-FILE>\r\n<X-FCOL>Bench</X-FCOL>\r\n<X-FDIS>Summer</X-FDIS>\r\n"
              "<img src=\"big.jpg\"></body></html>\r\n");
    writeFile(staging.path() + "/big.jpg", randomBytes(1 << 20));
    TCABFile builder;
    builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
    builder.setCABFile(path);
    if (!builder.Compress())
        qFatal("cannot build %s: is cabinet.so beside the benchmark?", qPrintable(path));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One Select and Convert on a fresh client folder and settings; the
// milliseconds from the click until a zero timer posted after it has run.
double convertOnce(const QString &root, const QString &desktop, int round)
{
    const QString home = QStringLiteral("%1/%2-%3").arg(root, desktop).arg(round);
    const QString client = home + "/client";
    QDir().mkpath(client + "/Letter");
    QDir().mkpath(home + "/config");
    QDir().mkpath(home + "/program");
    writeFile(home + "/program/Preview.htm", "<html><body>Start</body></html>");
    writeFile(home + "/registry.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                                          + QDir::toNativeSeparators(client).toUtf8().replace("\\", "\\\\")
                                          + "\"\r\n");
    qputenv("QUILLBOX_REGISTRY", QFile::encodeName(home + "/registry.reg"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qputenv("PATH", QFile::encodeName(root + "/" + desktop) + ":" + qgetenv("BENCH_PATH"));
    const QString package = client + "/Letter/Summer.imf";
    buildLetter(package);

    AppServices services = AppServices::standard();
    services.programFolder = home + "/program/";
    services.isClientRunning = [] { return false; };
    TfrmMain window(services);
    window.show();
    window.selectGivenPackage(package);
    window.edtNewTitle->setText(QStringLiteral("Winter %1").arg(round));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window.btnConvert, Qt::LeftButton);
    bool answered = false;
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    if (!QTest::qWaitFor([&answered] { return answered; }, 30000))
        qFatal("the window did not answer within 30 s");
    const double ms = clock.nsecsElapsed() / 1e6;
    // The background queries end before the window goes, so that one
    // round's desktop does not answer in the next.
    if (!QTest::qWaitFor([&] { return QFile::exists(root + "/" + desktop + "/opened"); }, 10000))
        qFatal("the new package was never handed over");
    QFile::remove(root + "/" + desktop + "/opened");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
#if !defined(__OPTIMIZE__)
    std::fprintf(stderr, "bench_handover: this is not an optimised build\n");
    return 1;
#endif
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir root;
    qputenv("BENCH_PATH", qgetenv("PATH"));
    for (const auto &[desktop, delay] : {std::pair{"fast", "0"}, std::pair{"slow", "2"}}) {
        const QString bin = root.filePath(QLatin1String(desktop));
        QDir().mkpath(bin);
        makeExecutable(bin + "/xdg-mime", QByteArray("#!/bin/sh\nsleep ") + delay
                                              + "\ncase \"$2\" in filetype) echo application/x-incredimail-letter ;;\n"
                                                "default) echo incredimail.desktop ;; esac\n");
        makeExecutable(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
    }
    std::vector<double> fast, slow;
    for (int round = 0; round < rounds; ++round) {
        fast.push_back(convertOnce(root.path(), QStringLiteral("fast"), round));
        slow.push_back(convertOnce(root.path(), QStringLiteral("slow"), round));
        std::printf("round %d: fast desktop %.1f ms, slow desktop %.1f ms\n", round + 1, fast.back(), slow.back());
    }
    const double difference = median(slow) - median(fast);
    std::printf("Convert until the window answers, median of %d: fast desktop %.1f ms, slow desktop %.1f ms\n",
                rounds, median(fast), median(slow));
    std::printf("slow desktop later by %.1f ms (goal at most 100 ms): %s\n", difference,
                difference <= 100 ? "met" : "MISSED");
    return 0;
}
