// Extract, Play and Stop through the real main window: the folder dialog
// answered as a user types into it, Select through its own dialog, and for
// the sound itself the real output recorded by SDL's disk audio driver.
#include "apptestsupport.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/UnitMessage.h"

#include "cabinet/cabfiles.h"
#include "content/kinds.h"
#include "content/mediaops.h"
#include "data/soundfixtures.h"
#include "platform/sound/mcisound.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace {

QStringList sortedNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What the folder dialog looked like when it came up.
struct FolderDialogSeen
{
    bool shown = false;
    QString caption;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool ownedByWindow = false;
    bool newFolderOffered = true;
};

class MediaWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_previousDirectory = QDir::currentPath();
    }
    // Select makes the working folder current; the next test must not start there.
    void TearDown() override { QDir::setCurrent(m_previousDirectory); }

    // Presses Extract with the kind chosen; the dialog gets `typed` as the
    // user's folder, or is cancelled when there is none.
    FolderDialogSeen extract(TfrmMain &window, int kind, std::optional<QString> typed)
    {
        window.ContentRadioGroup->item(kind)->click();
        FolderDialogSeen seen;
        onModal<QFileDialog>([&](QFileDialog *dialog) {
            seen.shown = true;
            seen.caption = dialog->windowTitle();
            seen.mode = dialog->fileMode();
            seen.ownedByWindow = dialog->parentWidget() == &window;
            const auto *newFolder = dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
            seen.newFolderOffered = newFolder && newFolder->isVisibleTo(dialog) && newFolder->isEnabled();
            if (typed)
                typeIntoFileDialog(dialog, *typed);
            else
                dialog->reject();
        });
        QTest::mouseClick(window.btnExtract, Qt::LeftButton);
        EXPECT_TRUE(seen.shown);
        return seen;
    }

    QString m_previousDirectory;
};

// Every kind, into a folder that already holds a file of one of the names;
// other extensions and a sub-folder stay behind, upper-case names are copied.
TEST_F(MediaWindowTest, ExtractCopiesTheKindsMediaIntoTheChosenFolder)
{
    auto window = makeWindow();
    window->show();
    const QString working = window->state().workingFolder;
    ASSERT_FALSE(working.isEmpty());
    for (const char *name : {"border.bmp", "sun.gif", "PHOTO.JPG", "tune.mid", "BELL.WAV", "logo.png", "song.mp3"})
        writeBytes(working + u'/' + QLatin1String(name), QByteArray("new ") + name);
    writeBytes(working + QStringLiteral("/deep.gif/inner.jpg"), "inner");

    struct Row
    {
        int kind;
        const char *caption;
        QStringList copied;
    };
    const QStringList pictures{"PHOTO.JPG", "border.bmp", "sun.gif"};
    const Row rows[] = {{content::kindLetter, content::extractGraphicsCaption, pictures},
                        {content::kindEcard, content::extractGraphicsCaption, pictures},
                        {content::kindSound, content::extractSoundsCaption, {"BELL.WAV", "tune.mid"}},
                        {content::kindAnimation, content::extractGraphicsCaption, pictures},
                        {content::kindSkin, content::extractGraphicsCaption, pictures}};
    for (const Row &row : rows) {
        SCOPED_TRACE(content::contentKind(row.kind).radioText);
        QTemporaryDir target;
        ASSERT_TRUE(target.isValid());
        writeBytes(target.filePath(row.copied.first()), "old");

        const FolderDialogSeen seen = extract(*window, row.kind, target.path());

        EXPECT_EQ(seen.caption, QString::fromLatin1(row.caption));
        EXPECT_EQ(seen.mode, QFileDialog::Directory);
        EXPECT_TRUE(seen.ownedByWindow);
        EXPECT_FALSE(seen.newFolderOffered);
        EXPECT_EQ(sortedNames(target.path()), row.copied);
        for (const QString &name : row.copied)
            EXPECT_EQ(readBytes(target.filePath(name)), "new " + name.toLatin1()) << name.toStdString();
    }
    EXPECT_TRUE(m_sound->commands().isEmpty());
}

// Before any Select, Play shows its notice and sends no command; Stop tests
// nothing and sends the Close command with the (empty) name.
TEST_F(MediaWindowTest, PlayBeforeAnySelectSendsNothing)
{
    auto window = makeWindow();
    window->show();
    window->ContentRadioGroup->item(content::kindSound)->click();

    QStringList shown;
    onModal<TfrmMessage>([&](TfrmMessage *message) {
        for (QLabel *label : {message->lblMessage1, message->lblMessage2, message->lblMessage3, message->lblMessage4})
            shown << label->text();
        QTest::mouseClick(message->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(window->btnPlay, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({"No soundfile is selected, so there is nothing to play.",
                                  "Please select a soundfile first, then try this button", "again.", ""}));
    EXPECT_TRUE(m_sound->commands().isEmpty());

    QTest::mouseClick(window->btnStop, Qt::LeftButton);
    EXPECT_EQ(m_sound->commands(), QStringList{R"(Close "")"});
}

// A Sound package selected through the window, played through the real
// output: what the driver writes is sound, and Stop ends it.
struct SoundPackageRow
{
    const char *label;
    const char *package;
    const char *sound;                    // its Replace value
    QByteArray (*make)();                 // our own package's sound, or none
    const char *sharedSample = nullptr;   // a sample package instead
};

void PrintTo(const SoundPackageRow &row, std::ostream *out)
{
    *out << row.label;
}

class SoundWindowTest : public MediaWindowTest, public ::testing::WithParamInterface<SoundPackageRow>
{
protected:
    QString clientFolder() const { return path(QStringLiteral("client")); }
    QString recording() const { return path(QStringLiteral("disk-audio.raw")); }

    // The mail client's data folder, with its Sound sub-folder, as the
    // registry names it.
    void makeClientFolder()
    {
        ASSERT_TRUE(QDir().mkpath(clientFolder() + QStringLiteral("/Sound")));
        writeBytes(path(QStringLiteral("registry.reg")),
                   "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                       + QFile::encodeName(clientFolder()) + "\"\r\n");
    }

    void makePackage(const QString &packagePath, const QString &soundName, const QByteArray &sound)
    {
        QTemporaryDir staging;
        ASSERT_TRUE(staging.isValid());
        writeBytes(staging.filePath(QStringLiteral("Content.ini")),
                   "[General]\r\nCollection=Tests\r\nDisplay=Tone\r\nID=1\r\n[$\\]\r\nReplace=" + soundName.toLatin1()
                       + "\r\n");
        writeBytes(staging.filePath(soundName), sound);
        TCABFile builder;
        builder.CABFileContents()->AddFiles(staging.path() + QStringLiteral("/*.*"));
        builder.setCABFile(packagePath);
        ASSERT_TRUE(builder.Compress()) << "is the cabinet module built beside the tests?";
    }

    QByteArray recordedUntilHeard() const
    {
        return soundfixtures::recordingUntilHeard(recording(), 1.5, [](int ms) { QTest::qWait(ms); });
    }
};

TEST_P(SoundWindowTest, PlayIsHeardAndStopEndsIt)
{
    const SoundPackageRow &row = GetParam();
    makeClientFolder();
    const QString package = clientFolder() + QStringLiteral("/Sound/") + QLatin1String(row.package);
    if (row.sharedSample) {
        const QString sample = QStringLiteral(QUILLBOX_SHARED_DIR "/samples/") + QLatin1String(row.sharedSample);
        if (!QFileInfo::exists(sample))
            GTEST_SKIP() << "the shared samples are not here";
        writeBytes(package, readBytes(sample));
    } else {
        makePackage(package, QLatin1String(row.sound), row.make());
    }
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(recording()));
    AppServices realSound = services();
    realSound.sound = platform::systemMciSound();
    TfrmMain window(realSound);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    window.ContentRadioGroup->item(content::kindSound)->click();
    onModal<QFileDialog>([&](QFileDialog *dialog) { typeIntoFileDialog(dialog, package); });
    QTest::mouseClick(window.btnSelect, Qt::LeftButton);
    ASSERT_EQ(window.state().soundFileName, QLatin1String(row.sound));

    QTest::mouseClick(window.btnPlay, Qt::LeftButton);
    const QByteArray playing = recordedUntilHeard();
    QTest::mouseClick(window.btnStop, Qt::LeftButton);
    const QByteArray atStop = readBytes(recording());
    QTest::qWait(400);

    ASSERT_GT(soundfixtures::seconds(playing), 0.0) << "nothing was played";
    EXPECT_GT(soundfixtures::loudestRms(playing), 200.0) << "only silence was written";
    EXPECT_EQ(readBytes(recording()).size(), atStop.size()) << "sound went on after Stop";
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SoundWindowTest,
    ::testing::Values(SoundPackageRow{"OwnWave", "chime.imw", "Chime.wav", [] { return soundfixtures::sineWav(3.0); }},
                      SoundPackageRow{"OwnMidi", "tune.imw", "tune.mid", soundfixtures::heldChordMidi},
                      SoundPackageRow{"SampleWave", "waves.imw", "waves.wav", nullptr, "Sound/waves.imw"},
                      SoundPackageRow{"SampleMidi", "jingle.imw", "jingle.mid", nullptr, "Sound/jingle.imw"}),
    [](const ::testing::TestParamInfo<SoundPackageRow> &info) { return std::string(info.param.label); });

} // namespace
