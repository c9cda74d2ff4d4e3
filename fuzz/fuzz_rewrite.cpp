/*
 * fuzz_rewrite.cpp - RewriteTextFile over a text file of any bytes, with the
 * tilde transform and Convert's page edit, as the package rewrites use them.
 * The rewrite either succeeds or raises the platform error; either way the
 * folder ends holding the file and nothing beside it.
 *
 * Input: one byte of choices (transform, file name), then the file.
 */
#include "content/convertpackage.h"
#include "content/workfolder.h"
#include "fuzzcheck.h"
#include "platform/platformerror.h"
#include "scratch.h"

#include <algorithm>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choices = data[0];
    const bool flavor = (choices & 1) != 0;
    const bool tildes = (choices & 2) != 0;
    const QString stem = flavor ? QStringLiteral("Flavor") : QStringLiteral("Content");
    const QString extension = flavor ? QStringLiteral("htm") : QStringLiteral("ini");
    const QString stored = (choices & 4) ? stem.toUpper() + u'.' + extension : stem + u'.' + extension;

    const QString folder = freshScratch();
    const QByteArray original(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    writeBytes(folder + u'/' + stored, data + 1, size - 1);
    // The tilde pass, or the page edit of a conversion with names that hold
    // the characters a rewrite could trip over.
    const content::FlavorValues page{QStringLiteral("summer.imf"), QStringLiteral("_Sea~side-Sun#1.imf"),
                                     QStringLiteral("Seasons"), QStringLiteral("Sea~side \u00e9\u4e2d"),
                                     QStringLiteral("Summer"), QStringLiteral("Sun#1")};
    const content::LineTransform transform =
        tildes ? content::LineTransform([](const QString &line) { return QString(line).replace(u'~', u'_'); })
               : content::LineTransform([&page](const QString &line) { return content::flavorLine(line, page); });
    bool failed = false;
    try {
        content::RewriteTextFile(folder, stem, extension, transform);
    } catch (const platform::PlatformError &) {
        failed = true;
    }
    FUZZ_CHECK(entriesOf(folder) == QStringList{stored});
    const QByteArray after = readBytes(folder + u'/' + stored);
    if (failed)
        FUZZ_CHECK(after == original);
    // Text of plain ASCII loses every tilde to the tilde transform, up to a
    // Ctrl-Z: what follows it is kept as it was.
    const bool ascii = std::all_of(original.begin(), original.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != 0x1A;
    });
    if (!failed && tildes && ascii)
        FUZZ_CHECK(!after.contains('~'));
    return 0;
}
