/*
 * fuzz_component.cpp - the cabinet component over a package of any bytes:
 * ReadContents, then Decompress into a working folder, and the cabinet's
 * records read on their own as a listing reads them.  Afterwards nothing
 * may exist outside the working folder but the package itself, nothing in
 * it may be a link, and no listed size may be negative.
 */
#include "cabinet/cabdirectory.h"
#include "cabinet/cabfiles.h"
#include "cabinet/cabinetmessages.h"
#include "fuzzcheck.h"
#include "scratch.h"

#include <dlfcn.h>

using namespace fuzzsupport;

#ifndef QUILLBOX_BIN_DIR
#error "the harness finds the cabinet module in the program folder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The component loads and unloads the module for every pass.  Holding it
    // open keeps it mapped, so the coverage counters libFuzzer registered for
    // it stay valid.
    static void *const module = dlopen(QUILLBOX_BIN_DIR "/cabinet.so", RTLD_NOW);
    FUZZ_CHECK(module != nullptr);
    static RecordingCabinetMessages messages;
    setCabinetMessages(&messages);
    const QString base = freshScratch();
    const QString package = base + QStringLiteral("/package.imf");
    const QString work = base + QStringLiteral("/work");
    FUZZ_CHECK(QDir().mkpath(work));
    writeBytes(package, data, size);

    if (const std::optional<CabinetDirectory> directory = readCabinetDirectory(package)) {
        for (const CabinetDirectory::File &file : directory->files)
            FUZZ_CHECK(directory->folderOf(file) < int(directory->folders.size()));
    }

    TCABFile cab;
    cab.setLibraryPath(QStringLiteral(QUILLBOX_BIN_DIR "/cabinet.so"));
    cab.setCABFile(package);
    cab.setTargetPath(work);
    cab.ReadContents();
    for (int i = 0; i < cab.CABFileContents()->Count(); ++i)
        FUZZ_CHECK(cab.CABFileContents()->Items(i)->Size >= 0);
    if (cab.LastFailure() == TCABFile::Failure::None || cab.CABFileContents()->Count() > 0) {
        try {
            cab.Decompress();
        } catch (const std::exception &) {
            // A failure is reported to the caller; only what it left matters here.
        }
    }
    FUZZ_CHECK(cab.LastFailure() != TCABFile::Failure::LibraryMissing);

    FUZZ_CHECK((entriesOf(base) == QStringList{QStringLiteral("package.imf"), QStringLiteral("work")}));
    QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        FUZZ_CHECK(!info.isSymLink());
        FUZZ_CHECK(info.canonicalFilePath().startsWith(QFileInfo(work).canonicalFilePath() + u'/'));
    }
    setCabinetMessages(nullptr);
    return 0;
}
