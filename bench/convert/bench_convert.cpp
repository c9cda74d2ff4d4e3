// Times Convert as the user meets it: after a Select of the package (not
// timed), from the click to the new package in place in the kind's folder,
// which is the moment the shell is asked to open it.  The peer does the same
// job with the Debian tools: cabextract, an edit of Content.ini, gcab -z and
// a move, one process each, timed on the same package in the same run.
//
//   bin/bench_convert [rounds]
//
// Goal: within 100 ms for the 1 MB package.
#include "bench/benchsupport.h"
#include "cabinet/cabfiles.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/selectpackage.h"
#include "content/workfolder.h"
#include "platform/desktop/shellopen.h"
#include "platform/registry/registrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::randomBytes;
using bench::writeFile;

// The moment the shell is asked to open the new package.
class StopwatchShell : public platform::ShellOpener
{
public:
    // Opens nothing, so no other program disturbs the timing, and reports success so that Convert
    // carries on as after a real opening.
    bool open(const QString &, quintptr) override
    {
        handedOver = timer ? timer->nsecsElapsed() / 1e6 : 0;
        return true;
    }
    const QElapsedTimer *timer = nullptr;
    double handedOver = 0;
};

// A Letter with marker lines and one large picture of random bytes.
QString buildLetter(const QString &folder, const QString &label, qsizetype pictureSize)
{
    // The staging folder and its files vanish when this function returns; only the finished
    // cabinet in the caller's folder stays.
    QTemporaryDir staging;
    writeFile(staging.path() + "/Content.ini", "[General]\r\nCollection=Bench\r\nDisplay=" + label.toLatin1()
                                                   + "\r\nID=1\r\n");
    // The collection must read Bench here, since the peers' script looks for exactly that text
    // when it edits this page.
    writeFile(staging.path() + "/Flavor.htm", "<html><body><X-FILE>" + label.toLatin1()
                                                  + ".imf</X-FILE>\r\n<X-FCOL>Bench</X-FCOL>\r\n<X-FDIS>"
                                                  + label.toLatin1() + "</X-FDIS>\r\n<img src=\"big.jpg\">"
                                                  + "</body></html>\r\n");
    // Random bytes hardly compress, so the package stays about as large as the picture and the
    // compressor has to work through all of it.
    writeFile(staging.path() + "/big.jpg", randomBytes(pictureSize));
    const QString path = folder + "/" + label + ".imf";
    TCABFile builder;
    builder.CABFileContents()->AddFiles(staging.path() + "/*.*");
    builder.setCABFile(path);
    // The contents and the target path must both be set by now. A failure ends the run, as there
    // would be nothing to measure.
    if (!builder.Compress())
        qFatal("cannot build %s: is cabinet.so beside the benchmark?", qPrintable(path));
    return path;
}

// What a script would do with the peers, one process each.
const char peerScript[] = R"(set -e
work=$1; package=$2; target=$3
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cabextract -q "$package"
sed -i -e 's/^Collection=.*/Collection=Converted/' -e 's/^Display=.*/Display=Peer/' Content.ini
sed -i -e 's/<X-FCOL>Bench</<X-FCOL>Converted</' Flavor.htm
gcab -c -z new.cab *
mv -n new.cab "$target"
)";

// On a busy machine the wall clock mostly shows waiting (for the CPU, for
// the disk's syncs); the process's CPU time shows the work done.
double cpuMilliseconds()
{
    timespec now{};
    // Counts all threads of this process but not the peers' child processes. A reading of 2 s and
    // 500,000,000 ns gives 2500 ms.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy because sorting reorders it. With an even number of values it gives the upper of
// the middle two, so 1, 2, 3, 4 gives 3; with none it gives 0, which is how missing peer figures
// reach the table.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#if !defined(__OPTIMIZE__)
    // Figures from an unoptimised build would mislead, so such a build stops here before anything
    // is measured.
    std::fprintf(stderr, "bench_convert: this is not an optimised build; configure with "
                         "-DCMAKE_BUILD_TYPE=Release or RelWithDebInfo\n");
    return 1;
#endif
    // Text that is no number reads as 0 and is raised to 1, so there is at least one round and the
    // minimum below has a value to point at. The default of 7 is odd, which gives the median a
    // true middle.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    // The script needs both tools; with one missing the peers are left out and Convert is still
    // timed.
    const bool peers = !QStandardPaths::findExecutable("gcab").isEmpty()
                       && !QStandardPaths::findExecutable("cabextract").isEmpty();

    QTemporaryDir temp;
    const QString client = temp.path() + "/Client";
    const QString working = temp.path() + "/Working";
    const QString program = temp.path() + "/Program/";
    const QString masters = temp.path() + "/Masters";
    // These must exist before the rounds begin, because QFile::copy makes no folders.
    for (const char *folder : {"Letter", "Ecard", "Sound", "Image", "Skin"})
        QDir().mkpath(client + "/" + folder);
    for (const QString &folder : {working, program, masters})
        QDir().mkpath(folder);
    // The registry is a file in the temporary folder, so the run leaves no entries behind.
    platform::RegFileStore registry(temp.path() + "/registry.reg");
    // One cabinet object serves every Select and Convert of the run, so setting it up is not part
    // of any round's time.
    TCABFile cabinet;
    content::SelectRequest selectRequest;
    selectRequest.kind = content::kindLetter;
    selectRequest.clientDataFolder = client;
    selectRequest.workingFolder = working;
    selectRequest.programFolder = program;
    StopwatchShell shell;

    std::printf("Select then Convert: %d rounds per package; median (min) in ms from the click to the new "
                "package in place\n",
                rounds);
    std::printf("%-12s %10s %16s %10s %18s %8s\n", "package", "bytes", "Convert", "(CPU)", "peers' script",
                "ratio");
    // The sizes are 1,048,576 and 20,971,520 bytes. Both divide by 4, which randomBytes needs to
    // fill its buffer to the end with whole 32-bit numbers.
    for (const auto &[label, size] : {std::pair{QStringLiteral("random-1MB"), qsizetype(1) << 20},
                                      std::pair{QStringLiteral("random-20MB"), qsizetype(20) << 20}}) {
        const QString master = buildLetter(masters, label, size);
        const QString selected = client + "/Letter/" + label + ".imf";
        std::vector<double> ours, theirs, cpu;
        for (int round = 0; round < rounds; ++round) {
            // QFile::copy refuses to overwrite, so the last round's package has to go first; every
            // round then starts from the same bytes.
            QFile::remove(selected);
            QFile::copy(master, selected);
            selectRequest.packagePath = selected;
            const content::SelectResult selection = content::selectPackage(selectRequest, cabinet);

            // Everything Convert needs to know of the selection travels in this request, and the
            // folders must be the ones Select was given, since the unpacked files lie there.
            content::ConvertRequest request;
            request.kind = content::kindLetter;
            request.clientDataFolder = client;
            request.workingFolder = working;
            request.programFolder = program;
            request.selectedPackagePath = selection.selectedPackagePath;
            request.selectedPackageName = selection.selectedPackageName;
            request.selectionProblem = selection.selectionProblem;
            request.selectionDamaged = selection.selectionDamaged;
            request.unpackedFiles = selection.unpackedFiles;
            request.oldCollection = selection.oldCollection;
            request.oldTitle = selection.oldTitle;
            request.registryID = selection.registryID;
            request.newCollection = QStringLiteral("Converted");
            request.newTitle = QStringLiteral("Round %1").arg(round);
            QElapsedTimer timer;
            // The shell keeps a pointer to this round's timer, which ends with the round, so it is
            // set anew each time before Convert can reach it.
            shell.timer = &timer;
            // Read before the timer starts, so that the cost of reading it stays out of the wall
            // time.
            const double cpuBefore = cpuMilliseconds();
            timer.start();
            const content::ConvertResult result = content::convertPackage(request, cabinet, registry, shell);
            if (result.outcome != content::ConvertOutcome::Converted)
                qFatal("Convert failed: %s", qPrintable(result.error));
            // The wall time stops where the shell was asked, leaving out whatever Convert does
            // afterwards; the CPU time on the next line covers the whole call.
            ours.push_back(shell.handedOver);
            cpu.push_back(cpuMilliseconds() - cpuBefore);
            // Removed so that new packages don't pile up in the kind's folder and change the work
            // of later rounds.
            QFile::remove(result.targetPath);

            if (!peers)
                continue;
            const QString peerTarget = temp.path() + "/peer.imf";
            // The script moves with mv -n, which keeps an existing target; a leftover file would
            // also let the check below pass when nothing new was made.
            QFile::remove(peerTarget);
            QElapsedTimer peerTimer;
            peerTimer.start();
            // The second "sh" becomes $0 of the script, so the work folder, package and target
            // arrive as $1, $2 and $3. It reads the master, which Select and Convert never touch.
            const int status = QProcess::execute("sh", {"-c", peerScript, "sh", temp.path() + "/peer", master,
                                                        peerTarget});
            theirs.push_back(peerTimer.nsecsElapsed() / 1e6);
            // Checked after the time is taken. The file is looked for as well, because mv -n may
            // report success without moving anything.
            if (status != 0 || !QFileInfo::exists(peerTarget))
                qFatal("the peers' script failed (%d)", status);
        }
        const double mine = median(ours);
        const double peer = median(theirs);
        // The ratio is Convert's median over the peers': 50 ms against 200 ms prints 0.25, and
        // below 1 Convert is the faster. Without peers their columns and the ratio are 0.
        std::printf("%-12s %10lld %8.1f (%5.1f) %10.1f %10.1f (%5.1f) %8.2f\n", qPrintable(label),
                    static_cast<long long>(QFileInfo(master).size()), mine, *std::min_element(ours.begin(), ours.end()),
                    median(cpu), peer, theirs.empty() ? 0.0 : *std::min_element(theirs.begin(), theirs.end()),
                    peer > 0 ? mine / peer : 0.0);
    }
    if (!peers)
        std::printf("(gcab or cabextract missing: no peer figures)\n");
    return 0;
}
