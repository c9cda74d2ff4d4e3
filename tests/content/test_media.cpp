// Extract, Play and Stop as operations: the folder dialog answered by a
// script, real files on disk, the sound commands recorded.
#include "content/kinds.h"
#include "content/mediaops.h"
#include "content/texts.h"
#include "content/workfolder.h"
#include "doubles/recordingsound.h"
#include "fixturefiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

using namespace content;

namespace {

class ScriptedFolderDialog : public ExtractDialogs
{
public:
    explicit ScriptedFolderDialog(std::optional<QString> answer) : m_answer(std::move(answer)) {}

    std::optional<QString> chooseFolder(const QString &caption) override
    {
        captions << caption;
        return m_answer;
    }

    QStringList captions;

private:
    std::optional<QString> m_answer;
};

// A working folder with every kind's media, upper-case names among them, and
// what must never be extracted: other extensions and a sub-folder (whose
// name matches a mask, and which holds a matching file).
void fillWorkingFolder(const QString &folder)
{
    const char *names[] = {"Content.ini", "Flavor.htm", "border.bmp", "sun.gif", "PHOTO.JPG", "Sky~1.jpg",
                           "tune.mid",    "BELL.WAV",   "logo.png",   "song.mp3", "noext"};
    for (const char *name : names)
        testfiles::writeBytes(folder + u'/' + QLatin1String(name), QByteArray("new ") + name);
    QDir(folder).mkdir(QStringLiteral("deep.jpg"));
    testfiles::writeBytes(folder + QStringLiteral("/deep.jpg/inner.gif"), "inner");
}

struct ExtractRow
{
    int kind;
    const char *caption;
    QStringList copied; // sorted
};

void PrintTo(const ExtractRow &row, std::ostream *out)
{
    *out << contentKind(row.kind).radioText;
}

class ExtractTest : public ::testing::TestWithParam<ExtractRow>
{
};

const QStringList pictures{"PHOTO.JPG", "Sky~1.jpg", "border.bmp", "sun.gif"};
const QStringList sounds{"BELL.WAV", "tune.mid"};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

TEST_P(ExtractTest, CopiesTheKindsMediaAndNothingElse)
{
    QTemporaryDir working, target;
    ASSERT_TRUE(working.isValid() && target.isValid());
    fillWorkingFolder(working.path());
    // A file of the same name in the target is replaced without asking.
    const QString clash = GetParam().copied.first();
    testfiles::writeBytes(target.filePath(clash), "old");
    const QStringList before = testfiles::entryNames(working.path());

    ScriptedFolderDialog dialog(target.path());
    const ExtractResult result = extractMedia({GetParam().kind, working.path()}, dialog);

    EXPECT_EQ(dialog.captions, QStringList{GetParam().caption});
    EXPECT_EQ(result.outcome, ExtractOutcome::Copied);
    EXPECT_EQ(result.targetFolder, target.path());
    EXPECT_EQ(result.copiedFiles, GetParam().copied.size());
    EXPECT_EQ(sorted(testfiles::entryNames(target.path())), sorted(GetParam().copied));
    for (const QString &name : GetParam().copied)
        EXPECT_EQ(testfiles::readBytes(target.filePath(name)), "new " + name.toLatin1()) << name.toStdString();
    EXPECT_EQ(testfiles::entryNames(working.path()), before) << "the working folder must stay as it was";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtractTest,
                         ::testing::Values(ExtractRow{kindLetter, extractGraphicsCaption, pictures},
                                           ExtractRow{kindEcard, extractGraphicsCaption, pictures},
                                           ExtractRow{kindSound, extractSoundsCaption, sounds},
                                           ExtractRow{kindAnimation, extractGraphicsCaption, pictures},
                                           ExtractRow{kindSkin, extractGraphicsCaption, pictures}));

TEST(ExtractEdges, CancelledOrNowhereToCopyCopiesNothing)
{
    QTemporaryDir working, target;
    ASSERT_TRUE(working.isValid() && target.isValid());
    fillWorkingFolder(working.path());

    ScriptedFolderDialog cancelled(std::nullopt);
    EXPECT_EQ(extractMedia({kindLetter, working.path()}, cancelled).outcome, ExtractOutcome::Cancelled);
    EXPECT_EQ(cancelled.captions.size(), 1);

    // Before any Select there may be no working folder at all; the current
    // directory must not stand in for it.
    ScriptedFolderDialog noWorking(target.path());
    EXPECT_EQ(extractMedia({kindLetter, QString()}, noWorking).outcome, ExtractOutcome::Copied);
    EXPECT_TRUE(testfiles::entryNames(target.path()).isEmpty());
}

// A file that cannot be copied is named with its reason; the others are
// copied, and what stood in the way is left as it was.
struct ExtractFailureRow
{
    const char *name;
    std::function<void(const QString &target)> obstruct; // makes "BELL.WAV" fail
    std::function<QString()> reason;
};

void PrintTo(const ExtractFailureRow &row, std::ostream *out)
{
    *out << row.name;
}

class ExtractFailureTest : public ::testing::TestWithParam<ExtractFailureRow>
{
};

TEST_P(ExtractFailureTest, NamesEachFileNotCopiedAndWhy)
{
    QTemporaryDir working, target;
    ASSERT_TRUE(working.isValid() && target.isValid());
    fillWorkingFolder(working.path());
    GetParam().obstruct(target.path());

    ScriptedFolderDialog dialog(target.path());
    const ExtractResult result = extractMedia({kindSound, working.path()}, dialog);

    EXPECT_EQ(result.outcome, ExtractOutcome::SomeNotCopied);
    EXPECT_EQ(result.copiedFiles, 1);
    EXPECT_EQ(testfiles::readBytes(target.filePath(QStringLiteral("tune.mid"))), "new tune.mid");
    const QString expected = translated(extractFailedMessage)
                                 .arg(QDir::toNativeSeparators(target.path()),
                                      translated(extractFailedLine).arg(QStringLiteral("BELL.WAV"), GetParam().reason()));
    EXPECT_EQ(result.error, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ExtractFailureTest,
    ::testing::Values(
        ExtractFailureRow{"ReadOnlyTarget",
                          [](const QString &target) {
                              testfiles::writeBytes(target + QStringLiteral("/BELL.WAV"), "old");
                              QFile::setPermissions(target + QStringLiteral("/BELL.WAV"),
                                                    QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                          },
                          [] { return translated(copyTargetReadOnlyReason); }},
        ExtractFailureRow{"FolderInTheWay",
                          [](const QString &target) { QDir(target).mkdir(QStringLiteral("BELL.WAV")); },
                          [] { return translated(copyTargetFolderReason); }}));

TEST(ExtractFailures, AFullDiskIsSaidForEveryFileAndLeavesNoPartialCopy)
{
    QTemporaryDir working, target;
    ASSERT_TRUE(working.isValid() && target.isValid());
    fillWorkingFolder(working.path());
    // The writes fail as they fail on a full disk, in this process only.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &limited);
    ScriptedFolderDialog dialog(target.path());
    const ExtractResult result = extractMedia({kindSound, working.path()}, dialog);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(result.outcome, ExtractOutcome::SomeNotCopied);
    EXPECT_EQ(result.copiedFiles, 0);
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const char *name : {"BELL.WAV", "tune.mid"})
        EXPECT_TRUE(result.error.contains(translated(extractFailedLine).arg(QLatin1String(name), reason)))
            << result.error.toStdString();
    EXPECT_TRUE(testfiles::entryNames(target.path()).isEmpty()) << "no partial copy may be left behind";

    // A chosen folder that has gone meanwhile: every file is named.
    ScriptedFolderDialog gone(target.filePath(QStringLiteral("gone")));
    const ExtractResult none = extractMedia({kindSound, working.path()}, gone);
    EXPECT_EQ(none.outcome, ExtractOutcome::SomeNotCopied);
    EXPECT_TRUE(none.error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << none.error.toStdString();
}

TEST(SoundCommands, PlayBeforeAnySelectShowsTheNoticeAndSendsNothing)
{
    RecordingMciSound sound;
    const PlayResult result = playSound({QString(), QStringLiteral("held.wav")}, sound);
    EXPECT_EQ(result.outcome, PlayOutcome::NothingSelected);
    ASSERT_TRUE(result.notice.has_value());
    const std::array<QString, 4> expected{"No soundfile is selected, so there is nothing to play.",
                                          "Please select a soundfile first, then try this button", "again.", ""};
    EXPECT_EQ(*result.notice, expected);
    EXPECT_TRUE(sound.commands().isEmpty());
}

// Only whether a package is selected counts: a package of another kind, or
// one without a sound, still sends the held (maybe empty) name.  Stop tests
// nothing.  The name goes into the command unchanged, quotes and all.
TEST(SoundCommands, PlayAndStopSendTheNameUnchanged)
{
    struct Row
    {
        QString selected, name, play, stop;
    };
    const Row rows[] = {
        {"/lib/Sound/waves.imw", "waves.wav", R"(Play "waves.wav")", R"(Close "waves.wav")"},
        {"/lib/Letter/summer.imf", "", R"(Play "")", R"(Close "")"},
        {"/lib/Sound/odd.imw", R"(say "hi" there.wav)", R"(Play "say "hi" there.wav")",
         R"(Close "say "hi" there.wav")"},
    };
    for (const Row &row : rows) {
        RecordingMciSound sound;
        sound.answer(platform::mciErrFileNotFound); // ignored
        const PlayResult result = playSound({row.selected, row.name}, sound);
        EXPECT_EQ(result.outcome, PlayOutcome::Sent);
        EXPECT_FALSE(result.notice.has_value());
        stopSound({row.selected, row.name}, sound);
        EXPECT_EQ(sound.commands(), QStringList({row.play, row.stop}));
    }

    RecordingMciSound sound;
    stopSound({QString(), QString()}, sound);
    EXPECT_EQ(sound.commands(), QStringList{R"(Close "")"});
}

} // namespace
