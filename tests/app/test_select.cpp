// Select through the real main window: the kind picked in the radio group,
// the open dialog answered as a user types into it, the real cabinet
// component, the real message boxes.  The client data folder comes from the
// test's own registry store, read when the window is activated.
#include "apptestsupport.h"
#include "windowdriver.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/cabinetmessagebox.h"
#include "sharedfolder.h"

#include "app/windows/formproperties.h"
#include "cabinet/cabfiles.h"
#include "cablib/fdi/cabcraft.h"
#include "content/kinds.h"
#include "content/selectpackage.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

using PackageFiles = std::vector<std::pair<const char *, QByteArray>>;

QByteArray contentIni(const char *collection, const char *display, const char *id, const char *more = "")
{
    return QByteArray("[General]\r\nCollection=") + collection + "\r\nDisplay=" + display + "\r\nID=" + id + "\r\n"
           + more;
}

const QByteArray flavorPage = "<html><body>X-FCOL X-FDIS</body></html>\r\n";
const QByteArray gifBytes = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";

// What the open dialog looked like when it came up.
struct DialogSeen
{
    bool shown = false;
    QString startFolder;
    QString nameAtStart;
    // What Open would answer without typing: the folder when nothing is chosen.
    QStringList chosenAtStart;
};

class SelectWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_previousDirectory = QDir::currentPath();
    }
    // Select makes the working folder current; the next test must not start there.
    void TearDown() override { QDir::setCurrent(m_previousDirectory); }

    QString clientFolder() const { return path(QStringLiteral("client")); }

    // The mail client's registry value that names its data folder.
    void pointClientAt(const QString &folder)
    {
        writeBytes(path(QStringLiteral("registry.reg")),
                   "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"ApplicationPath\"=\""
                       + QFile::encodeName(folder) + "\"\r\n");
    }

    // A client data folder of our own with the five kind sub-folders.
    void makeClientFolder()
    {
        for (int kind = 0; kind < content::kindCount; ++kind)
            ASSERT_TRUE(QDir().mkpath(clientFolder() + u'/' + content::contentKind(kind).subFolder));
        pointClientAt(clientFolder());
    }

    // Packs `files` with the real component, as the mail client's packages are.
    void makePackage(const QString &packagePath, const PackageFiles &files)
    {
        QTemporaryDir staging;
        ASSERT_TRUE(staging.isValid());
        for (const auto &[name, bytes] : files)
            writeBytes(staging.filePath(QString::fromUtf8(name)), bytes);
        TCABFile builder;
        builder.CABFileContents()->AddFiles(staging.path() + QStringLiteral("/*.*"));
        builder.setCABFile(packagePath);
        ASSERT_TRUE(builder.Compress()) << "is the cabinet module built beside the tests?";
    }

    QString clientPackage(int kind, const QString &name) const
    {
        return clientFolder() + u'/' + content::contentKind(kind).subFolder + u'/' + name;
    }

    // The window shown and activated, so it has read the client data folder.
    std::unique_ptr<TfrmMain> openWindow(const QString &expectedClientFolder)
    {
        auto window = makeWindow();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->state().clientDataFolder, expectedClientFolder);
        return window;
    }

    // Picks the kind and presses Select; the dialog gets `typed` as the user's
    // answer, or is cancelled when there is none.
    DialogSeen select(TfrmMain &window, int kind, std::optional<QString> typed)
    {
        window.ContentRadioGroup->item(kind)->click();
        DialogSeen seen;
        onModal<QFileDialog>([&seen, typed](QFileDialog *dialog) { answer(dialog, typed, seen); });
        QTest::mouseClick(window.btnSelect, Qt::LeftButton);
        EXPECT_TRUE(seen.shown);
        return seen;
    }

    QString m_previousDirectory;

private:
    static void answer(QFileDialog *dialog, const std::optional<QString> &typed, DialogSeen &seen)
    {
        seen.shown = true;
        seen.startFolder = dialog->directory().absolutePath();
        seen.chosenAtStart = dialog->selectedFiles();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(edit, nullptr) << "the dialog has no name field";
        if (edit)
            seen.nameAtStart = edit->text();
        if (!edit || !typed) {
            dialog->reject();
            return;
        }
        typeIntoFileDialog(dialog, *typed);
    }
};

// A selection's visible and kept results, to compare before and after.
struct SelectionSnapshot
{
    QString collection, title, id, previewTarget, previewUrl, packagePath, packageName, soundFileName;
    QStringList workingFiles;

    static SelectionSnapshot of(TfrmMain &window)
    {
        const ProgramState &state = window.state();
        return {window.edtOldCollection->text(),
                window.edtOldTitle->text(),
                window.edtRegistryID->text(),
                window.edtFilename->text(),
                window.ContentHtmlPanel->url().toString(),
                state.selectedPackagePath,
                state.selectedPackageName,
                state.soundFileName,
                QDir(state.workingFolder).entryList(QDir::Files, QDir::Name)};
    }
    bool operator==(const SelectionSnapshot &) const = default;
};

void PrintTo(const SelectionSnapshot &s, std::ostream *out)
{
    *out << (QStringList{s.collection, s.title, s.id, s.previewTarget, s.previewUrl, s.packagePath, s.packageName,
                         s.soundFileName}
             + s.workingFiles)
                .join(" | ")
                .toStdString();
}

// One package per row.  `files` builds it; without files it is the shared
// sample of that name.  `preview` is "working/<name>" or "program/<name>".
struct SelectRow
{
    const char *name;
    int kind;
    const char *package;
    PackageFiles files;
    const char *collection, *title, *id;
    const char *sound;
    const char *preview;
};

void PrintTo(const SelectRow &row, std::ostream *out)
{
    *out << row.name;
}

const SelectRow builtRows[] = {
    {"Letter", content::kindLetter, "summer.imf",
     {{"Content.ini", contentIni("Seasons", "Summer", "{3F2A6C1E-8B4D-4E2A-9C1F-5D7E0A2B4C61}")},
      {"Flavor.htm", flavorPage}},
     "Seasons", "Summer", "{3F2A6C1E-8B4D-4E2A-9C1F-5D7E0A2B4C61}", "", "working/Flavor.htm"},
    {"Ecard", content::kindEcard, "Thank You.imf",
     {{"Content.ini", contentIni("Greetings", "Thank You", "200311")}, {"Flavor.htm", flavorPage}},
     "Greetings", "Thank You", "200311", "", "working/Flavor.htm"},
    {"Sound", content::kindSound, "waves.imw",
     {{"Content.ini", contentIni("Nature Sounds", "Ocean Waves", "300115", "[$\\]\r\nReplace=waves.wav\r\n")},
      {"waves.wav", "RIFF"}},
     "Nature Sounds", "Ocean Waves", "300115", "waves.wav", "program/PreviewSound.htm"},
    {"Animation", content::kindAnimation, "butterfly.imi",
     {{"Content.ini", contentIni("Garden", "Butterfly", "400023", "[$\\]\r\nReplace=butterfly.gif\r\n")},
      {"butterfly.gif", gifBytes}},
     "Garden", "Butterfly", "400023", "", "working/butterfly.gif"},
    {"AnimationWithoutReplace", content::kindAnimation, "stars.imi",
     {{"Content.ini", contentIni("Night Sky", "Stars", "400024", "[$\\]\r\nReplace=\r\n[$/]\r\nReplace=\r\n")},
      {"stars.gif", gifBytes}},
     "Night Sky", "Stars", "400024", "", "working/"},
    {"SkinWithThumbnail", content::kindSkin, "Blue Sky.ims",
     {{"Content.ini", contentIni("Skies", "Blue Sky", "500008")}, {"Thumbnail.gif", gifBytes}},
     "Skies", "Blue Sky", "500008", "", "working/Thumbnail.gif"},
    {"SkinWithoutThumbnail", content::kindSkin, "Green Meadow.ims",
     {{"Content.ini", contentIni("Nature", "Green Meadow", "500009")}, {"skin.bmp", "BM"}},
     "Nature", "Green Meadow", "500009", "", "program/PreviewSkin.htm"},
};

// The mail client's own packages, one of each kind, chosen for what the
// built rows lack: Windows-1252 text, an empty Replace, a name with a blank.
const SelectRow sampleRows[] = {
    {"Letter", content::kindLetter, "plage.imf", {}, "\xc3\x89t\xc3\xa9", "Plage",
     "{8D0B44E2-17A5-4C3B-B0F9-2E61C7A9D305}", "", "working/Flavor.htm"},
    {"Ecard", content::kindEcard, "New Year.imf", {}, "Holidays", "Happy New Year",
     "{C41F7A90-5E2D-4B18-A6C3-9F0D2B7E8A14}", "", "working/Flavor.htm"},
    {"Sound", content::kindSound, "jingle.imw", {}, "Holidays", "Jingle", "{0E6B2D94-3C71-4F5A-8B2E-D9A41C6F7035}",
     "jingle.mid", "program/PreviewSound.htm"},
    {"Animation", content::kindAnimation, "stars.imi", {}, "Night Sky", "Twinkling Stars",
     "{5A9E1C37-0B8D-4D62-9E4F-71C3A8B2D650}", "", "working/"},
    {"Skin", content::kindSkin, "Blue Sky.ims", {}, "Skies", "Blue Sky", "500008", "", "working/Thumbnail.gif"},
};

class SelectEveryKind : public SelectWindowTest, public ::testing::WithParamInterface<SelectRow>
{
protected:
    // A copy of the shared samples as the client data folder; never the
    // shared folder itself, which a selection must not touch.
    bool copySamples(const QString &target)
    {
        const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
        if (!QFileInfo(samples).isDir())
            return false;
        QDirIterator files(samples, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString copy = target + u'/' + QDir(samples).relativeFilePath(source);
            QDir().mkpath(QFileInfo(copy).path());
            EXPECT_TRUE(QFile::copy(source, copy)) << copy.toStdString();
        }
        return true;
    }

    QString expectedPreview(const TfrmMain &window, const QString &preview) const
    {
        const QString working = window.state().workingFolder;
        if (preview.startsWith(u"program/"))
            return programFolder() + preview.mid(8);
        return working + u'/' + preview.mid(8);
    }

    void selectAndCheck(const SelectRow &row, const QString &client)
    {
        const QString subFolder = QString::fromLatin1(content::contentKind(row.kind).subFolder);
        const QString package = client + u'/' + subFolder + u'/' + QString::fromUtf8(row.package);
        auto window = openWindow(client);
        const QString working = window->state().workingFolder;
        // Left by an earlier package: must go, unless it is in a sub-folder.
        writeBytes(working + "/earlier.htm", "old");
        writeBytes(working + "/Images/kept.gif", "kept");
        // A Sound sets the sound file name; every other kind leaves it.
        window->state().soundFileName = QStringLiteral("earlier.wav");
        MessageBoxWatch boxes;

        const DialogSeen seen = select(*window, row.kind, package);

        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(seen.startFolder, client + u'/' + subFolder);
        EXPECT_EQ(window->edtOldCollection->text(), QString::fromUtf8(row.collection));
        EXPECT_EQ(window->edtOldTitle->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(window->edtRegistryID->text(), QString::fromUtf8(row.id));
        EXPECT_TRUE(window->edtRegistryID->isHidden());
        EXPECT_EQ(window->state().soundFileName,
                  row.kind == content::kindSound ? QString::fromUtf8(row.sound) : QStringLiteral("earlier.wav"));
        const QString preview = expectedPreview(*window, QString::fromUtf8(row.preview));
        EXPECT_EQ(window->edtFilename->text(), preview);
        EXPECT_EQ(window->ContentHtmlPanel->url(), QUrl::fromLocalFile(preview));
        EXPECT_EQ(window->state().selectedPackagePath, package);
        EXPECT_EQ(window->state().selectedPackageName, QString::fromUtf8(row.package));
        EXPECT_EQ(window->dialogFileName(), package);

        // Unpacked into the emptied working folder, which is now current; the
        // working cabinet is gone.
        EXPECT_EQ(QDir::currentPath(), working);
        EXPECT_TRUE(QFileInfo::exists(working + "/Content.ini"));
        EXPECT_FALSE(QFileInfo::exists(working + "/earlier.htm"));
        EXPECT_EQ(readBytes(working + "/Images/kept.gif"), QByteArray("kept"));
        EXPECT_EQ(QDir(working).entryList({QStringLiteral("*.cab")}, QDir::Files), QStringList());
        EXPECT_TRUE(QFileInfo::exists(package)) << "the chosen package stays where it was";
    }
};

TEST_P(SelectEveryKind, BuiltPackage)
{
    const SelectRow &row = GetParam();
    makeClientFolder();
    makePackage(clientPackage(row.kind, QString::fromUtf8(row.package)), row.files);
    selectAndCheck(row, clientFolder());
}

INSTANTIATE_TEST_SUITE_P(Built, SelectEveryKind, ::testing::ValuesIn(builtRows),
                         [](const auto &info) { return std::string(info.param.name); });

class SelectEverySample : public SelectEveryKind
{
};

TEST_P(SelectEverySample, SamplePackage)
{
    const QString client = path(QStringLiteral("samples"));
    QUILLBOX_REQUIRE_SHARED(copySamples(client), "no shared sample packages");
    pointClientAt(client);
    selectAndCheck(GetParam(), client);
}

INSTANTIATE_TEST_SUITE_P(Samples, SelectEverySample, ::testing::ValuesIn(sampleRows),
                         [](const auto &info) { return std::string(info.param.name); });

class SelectAfterALetter : public SelectWindowTest
{
protected:
    void SetUp() override
    {
        SelectWindowTest::SetUp();
        makeClientFolder();
        m_letter = clientPackage(content::kindLetter, QStringLiteral("summer.imf"));
        makePackage(m_letter,
                    {{"Content.ini", contentIni("Seasons", "Summer", "100417")}, {"Flavor.htm", flavorPage}});
        m_window = openWindow(clientFolder());
        select(*m_window, content::kindLetter, m_letter);
        ASSERT_EQ(m_window->edtOldCollection->text(), QStringLiteral("Seasons"));
        m_before = SelectionSnapshot::of(*m_window);
    }

    QString m_letter;
    std::unique_ptr<TfrmMain> m_window;
    SelectionSnapshot m_before;
};

// A missing name, and a FIFO, which would block the window for good in
// open(): both are answered the same way, before anything changes.
TEST_F(SelectAfterALetter, ATypedMissingNameIsReportedAndTheSelectionStays)
{
    const QString fifo = clientPackage(content::kindLetter, QStringLiteral("pipe.imf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &name : {QStringLiteral("autumn.imf"), QStringLiteral("pipe.imf")}) {
        SCOPED_TRACE(name.toStdString());
        const QString typed = clientPackage(content::kindLetter, name);
        MessageBoxWatch boxes;
        select(*m_window, content::kindLetter, typed);

        ASSERT_EQ(boxes.boxes().size(), 1u);
        const ShownBox &box = boxes.boxes().front();
        EXPECT_EQ(box.text, QStringLiteral("Cannot open! %1 not found.").arg(name));
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(SelectionSnapshot::of(*m_window), m_before);
        EXPECT_TRUE(m_window->state().selectionProblem.isEmpty());
        EXPECT_EQ(m_window->dialogFileName(), typed);
    }
}

TEST_F(SelectAfterALetter, CancellingChangesNothingButTheDialogsName)
{
    MessageBoxWatch boxes;
    const DialogSeen seen = select(*m_window, content::kindLetter, std::nullopt);

    // The dialog came up without the last package's name in it.
    EXPECT_EQ(seen.nameAtStart, QString());
    EXPECT_EQ(seen.chosenAtStart, QStringList{clientFolder() + "/Letter"});
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(SelectionSnapshot::of(*m_window), m_before);
    EXPECT_TRUE(m_window->dialogFileName().isEmpty());
}

TEST_F(SelectAfterALetter, AFileThatIsNotACabinetEmptiesTheFieldsWithoutAMessage)
{
    const QString notCabinet = clientPackage(content::kindLetter, QStringLiteral("notes.imf"));
    writeBytes(notCabinet, "This is not a cabinet.\r\n");
    const ScopedCabinetMessageBox realBoxes;
    MessageBoxWatch boxes;
    select(*m_window, content::kindLetter, notCabinet);

    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(m_window->edtOldCollection->text(), QString());
    EXPECT_EQ(m_window->edtOldTitle->text(), QString());
    EXPECT_EQ(m_window->edtRegistryID->text(), QString());
    EXPECT_EQ(m_window->state().selectedPackagePath, notCabinet);
    EXPECT_EQ(m_window->edtFilename->text(), m_window->state().workingFolder + "/Flavor.htm");
    EXPECT_EQ(QDir(m_window->state().workingFolder).entryList(QDir::Files), QStringList());
    // The preview is empty: no error page of the engine's, with its button
    // that only loads the same missing page again.
    const auto pageShows = [&](const QString &what) {
        QString html;
        m_window->ContentHtmlPanel->page()->toHtml([&html](const QString &text) { html = text; });
        return QTest::qWaitFor([&] { return !html.isEmpty(); }, 2000) && html.contains(what, Qt::CaseInsensitive);
    };
    EXPECT_FALSE(QTest::qWaitFor([&] { return pageShows(QStringLiteral("<button")); }, 3000));
}

// The page of a selected package loads without taking the keyboard focus:
// it stays on Select, from which the user goes on, every time.
TEST_F(SelectWindowTest, TheFocusStaysOnSelectWhileThePreviewLoads)
{
    makeClientFolder();
    cabcraft::Cabinet cabinet;
    cabinet.files = {{"Content.ini", contentIni("Seasons", "Summer", "100417").toStdString()},
                     {"Flavor.htm", "<html><body><input autofocus><a href=\"#\">Summer</a></body></html>"}};
    const QString package = clientPackage(content::kindLetter, QStringLiteral("summer.imf"));
    writeBytes(package, QByteArray::fromStdString(cabcraft::build(cabinet)));
    auto window = openWindow(clientFolder());
    window->activateWindow();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        window->btnSelect->setFocus(Qt::TabFocusReason);
        QSignalSpy loaded(window->ContentHtmlPanel, &QWebEngineView::loadFinished);
        window->selectGivenPackage(package);
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
        EXPECT_FALSE(QTest::qWaitFor([&] { return !window->btnSelect->hasFocus(); }, 500))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

// A package whose entry would land outside the working folder: the entry is
// refused, the user is told in a real box, the rest of the package is shown.
TEST_F(SelectWindowTest, ARefusedEntryIsReportedInARealBox)
{
    makeClientFolder();
    cabcraft::Cabinet cabinet;
    cabinet.files = {{"Content.ini", contentIni("Seasons", "Summer", "100417").toStdString()},
                     {"../escaped.txt", "evil"}};
    const QString package = clientPackage(content::kindLetter, QStringLiteral("hostile.imf"));
    writeBytes(package, QByteArray::fromStdString(cabcraft::build(cabinet)));
    auto window = openWindow(clientFolder());
    const ScopedCabinetMessageBox realBoxes;
    MessageBoxWatch boxes;
    select(*window, content::kindLetter, package);

    ASSERT_EQ(boxes.boxes().size(), 1u);
    const ShownBox &box = boxes.boxes().front();
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.contains(QStringLiteral("../escaped.txt"))) << box.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(window->state().settingsFolder + "/escaped.txt"));
    EXPECT_EQ(window->edtOldCollection->text(), QStringLiteral("Seasons"));
}

// A package that breaks off while it is read: the user is told, what was read
// is shown, and the selection is marked incomplete so Convert will refuse it.
TEST_F(SelectWindowTest, ADamagedPackageIsReportedInARealBox)
{
    makeClientFolder();
    cabcraft::Cabinet cabinet;
    cabinet.folders = {cabcraft::Folder{cabcraft::kStored}, cabcraft::Folder{cabcraft::kMszip}};
    const std::string noise = cabcraft::incompressible(90000, 7);
    cabinet.files = {{"Content.ini", contentIni("Seasons", "Summer", "100417").toStdString(), 0}, {"big.jpg", noise, 1}};
    cabcraft::Layout layout;
    std::string bytes = cabcraft::build(cabinet, &layout);
    bytes.resize(layout.blocks[1][1] + 100);
    const QString package = clientPackage(content::kindLetter, QStringLiteral("damaged.imf"));
    writeBytes(package, QByteArray::fromStdString(bytes));
    auto window = openWindow(clientFolder());
    MessageBoxWatch boxes;
    select(*window, content::kindLetter, package);

    ASSERT_EQ(boxes.boxes().size(), 1u);
    const ShownBox &box = boxes.boxes().front();
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.startsWith(QString::fromLatin1(content::damagedPackageText).arg(u"damaged.imf")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("\"big.jpg\""))) << box.text.toStdString();
    EXPECT_EQ(window->edtOldCollection->text(), QStringLiteral("Seasons"));
    EXPECT_EQ(window->state().selectedPackagePath, package);
    EXPECT_FALSE(window->state().selectionProblem.isEmpty());
}

TEST_F(SelectWindowTest, TheCabinetComponentsSystemErrorsShowAsAWarningBox)
{
    std::vector<ShownBox> shown;
    {
        const ScopedCabinetMessageBox realBoxes;
        MessageBoxWatch boxes;
        ReportSystemError(ENOENT);
        shown = boxes.boxes();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().title, QStringLiteral("Error"));
    EXPECT_EQ(shown.front().text, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(shown.front().icon, QMessageBox::Warning);
    EXPECT_EQ(shown.front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Once the program's box is gone, messages are only recorded again.
    EXPECT_NE(dynamic_cast<RecordingCabinetMessages *>(&cabinetMessages()), nullptr);
}

TEST_F(SelectWindowTest, TheWindowsComponentsAreSetUpByTheirDesign)
{
    auto window = makeWindow();
    TCABFile *cabinet = window->findChild<TCABFile *>(QStringLiteral("CABFile"));
    ASSERT_NE(cabinet, nullptr);
    EXPECT_EQ(cabinet, window->CABFile);
    EXPECT_EQ(cabinet->CompressionType(), TCABFile::typMSZIP);
    EXPECT_EQ(cabinet->LZXMemory(), TCABFile::lzxLowest);
    EXPECT_EQ(cabinet->Version(), QStringLiteral("1.5.2.0"));
    EXPECT_EQ(cabinet->CABFileContents()->Count(), 0);

    // The component's own defaults match the design, so only loading the
    // window's description again over other values shows it is read by name.
    cabinet->setCompressionType(TCABFile::typLZX);
    cabinet->setLZXMemory(TCABFile::lzxHighest);
    cabinet->CABFileContents()->Add();
    QString error;
    QFile form(QStringLiteral(":/forms/UnitMain.dfm"));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    ASSERT_TRUE(applyFormProperties(QString::fromUtf8(form.readAll()), window.get(), &error)) << error.toStdString();
    EXPECT_EQ(cabinet->CompressionType(), TCABFile::typMSZIP);
    EXPECT_EQ(cabinet->LZXMemory(), TCABFile::lzxLowest);
    EXPECT_EQ(cabinet->CABFileContents()->Count(), 0);

    // Made at the first Select, once.
    EXPECT_EQ(window->findChild<QFileDialog *>(QStringLiteral("ContentDialog")), nullptr);
    QFileDialog *dialog = window->contentDialog();
    EXPECT_EQ(window->findChild<QFileDialog *>(QStringLiteral("ContentDialog")), dialog);
    EXPECT_EQ(window->contentDialog(), dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
}

// A design file that does not fit is reported with its line, never applied
// in silence.
TEST(FormProperties, ErrorsNameTheLine)
{
    struct Row
    {
        const char *form;
        const char *expected;
    };
    const Row rows[] = {
        {"object CABFile: TCABFile\n  Compression = typNone\nend\n", "Line 2: Error reading CABFile.Compression: Property Compression does not exist"},
        {"object CABFile: TCABFile\n  CompressionType = typZIP\nend\n", "Line 2: Error reading CABFile.CompressionType: Invalid property value"},
        {"object CABFile: TCABFile\n  CompressionType = typNone\n", "'end' expected"},
        {"object CABFile: TCABFile\n  object Other: TThing\n  end\nend\n", "Line 2: Object Other not found"},
        {"object CABFile: TCABFile\n  CABFile = 'open\nend\n", "Line 2: Error reading CABFile.CABFile: Invalid property value"},
        {"object CABFile: TCABFile\n  Version <> '1'\nend\n", "Line 2: 'Name = Value' expected"},
    };
    for (const Row &row : rows) {
        TCABFile cab;
        cab.setObjectName(QStringLiteral("CABFile"));
        QString error;
        EXPECT_FALSE(applyFormProperties(QString::fromUtf8(row.form), &cab, &error)) << row.form;
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.expected))) << error.toStdString();
    }
    // A quoted string keeps its doubled quote as one.
    TCABFile cab;
    cab.setObjectName(QStringLiteral("CABFile"));
    ASSERT_TRUE(applyFormProperties(QStringLiteral("object CABFile: TCABFile\n  CABFile = 'it''s.cab'\nend\n"), &cab));
    EXPECT_EQ(cab.CABFile(), QStringLiteral("it's.cab"));
}

} // namespace
