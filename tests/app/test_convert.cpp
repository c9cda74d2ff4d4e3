// Convert through the real main window: Select answered in the open dialog,
// the new values typed into the boxes, the real cabinet component and module,
// the test's own registry file and a shell that records what it is asked to
// open.  The new package is read back by our component and by cabextract.
#include "apptestsupport.h"
#include "windowdriver.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/UnitMessage.h"
#include "platform/desktop/shellopen.h"
#include "content/convertundo.h"
#include "app/windows/lastconvert.h"

#include "cabinet/cabfiles.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "platform/files/profilefile.h"
#include "platform/registry/registrystore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <map>

namespace {

using FileMap = std::map<QString, QByteArray>;

// Puts packages on disk, drives Select and Convert in the main window and then compares everything
// a conversion touches: the package files, the registry file, the window's boxes and the calls the
// shell recorded. Order matters throughout: the package has to exist before it is selected, a
// switch of kind comes before the new values because it empties the boxes, and watchers for boxes
// stand ready before the click that raises them. Two tables feed the parameterised suites, one of
// conversions that succeed and one of faults; the single tests cover the sample packages, the
// questions and notices, and undo.
QByteArray contentIni(const char *collection, const char *display, const char *id)
{
    return QByteArray("[General]\r\nCollection=") + collection + "\r\nDisplay=" + display + "\r\nID=" + id + "\r\n";
}

// Every file directly in `folder`, by name.
FileMap filesIn(const QString &folder)
{
    // A sorted map of names and bytes, so two folders can be compared with one ==. Hidden files
    // are included so that a stray one shows up; subfolders are not entered, and a folder that
    // does not exist gives an empty map.
    FileMap files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = readBytes(folder + u'/' + name);
    return files;
}

// The package unpacked by our component and by cabextract; both must agree.
FileMap unpackBoth(const QString &package, const QString &scratch)
{
    // The two programs unpack into folders of their own, so neither can cover up a file the other
    // failed to write. Callers read from the "ours" folder afterwards, so the scratch folder has
    // to outlive that.
    const QString ours = scratch + "/ours";
    const QString theirs = scratch + "/cabextract";
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    TCABFile reader;
    reader.setCABFile(package);
    reader.setTargetPath(ours);
    EXPECT_TRUE(reader.Decompress()) << reader.ErrorString().toStdString();
    QProcess cabextract;
    cabextract.start("cabextract", {"-q", "-d", theirs, package});
    // Waits up to 30 seconds; the exit code means something only after the program has ended.
    EXPECT_TRUE(cabextract.waitForFinished(30000));
    EXPECT_EQ(cabextract.exitCode(), 0) << cabextract.readAllStandardError().toStdString();
    // The failures above are only noted, so a map comes back in any case and the caller's own
    // comparisons still run.
    const FileMap files = filesIn(ours);
    EXPECT_EQ(filesIn(theirs), files) << "cabextract reads another package than our component";
    return files;
}

// The default "<missing>" keeps an absent key apart from one that is there with an empty value.
QString generalValue(const QString &folder, const char *key)
{
    return platform::ProfileFile(folder + "/Content.ini").readString("General", key, "<missing>");
}

class ConvertWindowTest : public ClientWindowTest
{
protected:
    // Opens the registry file anew at each call, so it sees what was written to disk and not what
    // the window holds in memory. For a letter with ID 100417 the key ends in
    // Content\Letter\100417. No value gives nullopt, which differs from a value that is empty.
    std::optional<QString> registryValue(int kind, const QString &id, const char *name)
    {
        platform::RegFileStore store(registryFile());
        const auto value = store.value(platform::RootKey::CurrentUser,
                                       QStringLiteral("Software\\IncrediMail\\Content\\%1\\%2")
                                           .arg(content::contentKind(kind).registryName, id),
                                       name);
        return value ? std::optional<QString>(value->data) : std::nullopt;
    }

    // Types the new values and presses Convert; every box that comes up is
    // recorded.
    std::vector<ShownBox> convert(TfrmMain &window, const QString &collection, const QString &title)
    {
        window.edtNewCollection->setText(collection);
        window.edtNewTitle->setText(title);
        // Made before the click, because the boxes come up while mouseClick is still running; when
        // it returns, the record is complete. An empty argument leaves its box empty, and Convert
        // then takes the old value.
        MessageBoxWatch boxes;
        QTest::mouseClick(window.btnConvert, Qt::LeftButton);
        return boxes.boxes();
    }

    // After a conversion: the start page, four empty boxes, focus on Select,
    // nothing in the working folder, the shell asked to open the new package.
    void expectWindowReset(TfrmMain &window, const QString &target)
    {
        EXPECT_EQ(window.ContentHtmlPanel->url(), QUrl::fromLocalFile(programFolder() + "Preview.htm"));
        for (QLineEdit *edit :
             {window.edtOldCollection, window.edtOldTitle, window.edtNewCollection, window.edtNewTitle})
            EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
        EXPECT_EQ(window.focusWidget(), window.btnSelect);
        EXPECT_EQ(QDir(window.state().workingFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Exactly one call since the window was made, so this helper suits a test with a single
        // conversion. It also guards front() below against an empty list.
        ASSERT_EQ(m_shell->calls().size(), 1u);
        EXPECT_EQ(m_shell->calls().front().path, target);
        EXPECT_EQ(m_shell->calls().front().ownerWindow, window.winId());
    }
};

// One package per row, built here.  `typed` values go into the boxes after
// the kind is switched (a switch empties them).
struct ConvertRow
{
    const char *name;
    // The kind at Select and the kind at Convert. They differ in one row, which shows that the
    // second decides folder, extension and registry key.
    int selectKind, convertKind;
    const char *package;
    PackageFiles files;
    const char *id;
    // An empty text leaves the box empty, and the package's old value is expected in its place.
    const char *typedCollection, *typedTitle;
    const char *target; // relative to the client data folder
    // What Content.ini must say afterwards. The file entry keeps the capitals as typed, while the
    // target above is the name on disk with its letters A to Z in lower case.
    const char *collection, *display, *fileEntry;
    QByteArray flavor; // the page expected in the new package; empty: none
    FileMap others;    // every other file, as it must come out
};

// Found by gtest through the row's type, so a failure prints the row's name and not a dump of its
// bytes.
void PrintTo(const ConvertRow &row, std::ostream *out)
{
    *out << row.name;
}

// Each line tries one rule of the marker rewriting. Where a line holds both X-FCOL and X-FDIS,
// just the collection changes; a line with only a closing X-FDIS has both old values replaced and
// its bare LF turned into CR LF; the last line has no marker and keeps the old words. The tilde in
// the picture's name becomes an underscore, in the page as in the file.
const QByteArray summerPage = "<html><body background=\"Sky~1.jpg\">\r\n"
                              "<X-FILE>summer.imf</X-FILE>\r\n"
                              "<X-FCOL>Seasons</X-FCOL>\r\n"
                              "<X-FDIS>Summer</X-FDIS>\r\n"
                              "<X-FCOL>Seasons</X-FCOL><X-FDIS>Summer</X-FDIS>\r\n"
                              "Seasons Summer</X-FDIS>\n"
                              "<p>Seasons Summer summer.imf</p></body></html>\r\n";
const QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);
// The length is given because the third byte is zero; without it the array would end after "BM".
const QByteArray bmp = QByteArray("BM\x00\x01\x02\x03\xff", 7);

// The new name is an underscore, the collection, a hyphen, the title and the extension, with
// blanks turned into underscores: "Nature Sounds" and "Ocean Waves" give
// _Nature_Sounds-Ocean_Waves.imw, stored as _nature_sounds-ocean_waves.imw. Lower case reaches
// only the plain letters, so the accented capital in the skin row stays. In the last row the name
// is already that of the selected package, so the title gets "#1", and the same title appears in
// Content.ini, page and registry.
const ConvertRow convertRows[] = {
    {"Letter", content::kindLetter, content::kindLetter, "summer.imf",
     {{"Content.ini", contentIni("Seasons", "Summer", "100417")}, {"Flavor.htm", summerPage},
      {"Sky~1.jpg", gif}, {"border.bmp", bmp}},
     "100417", "Holidays", "Beach", "Letter/_holidays-beach.imf", "Holidays", "Beach", "_Holidays-Beach.imf",
     "<html><body background=\"Sky_1.jpg\">\r\n"
     "<X-FILE>_Holidays-Beach.imf</X-FILE>\r\n"
     "<X-FCOL>Holidays</X-FCOL>\r\n"
     "<X-FDIS>Beach</X-FDIS>\r\n"
     "<X-FCOL>Holidays</X-FCOL><X-FDIS>Summer</X-FDIS>\r\n"
     "Holidays Beach</X-FDIS>\r\n"
     "<p>Seasons Summer summer.imf</p></body></html>\r\n",
     {{"Sky_1.jpg", gif}, {"border.bmp", bmp}}},
    {"EcardOnlyATitle", content::kindEcard, content::kindEcard, "Thank You.imf",
     {{"Content.ini", contentIni("Greetings", "Thank You", "200311")},
      {"Flavor.htm", "<X-FILE>Thank You.imf\r\n<X-FCOL>Greetings\r\n<X-FDIS>Thank You\r\n"}},
     "200311", "", "Merci", "Ecard/_greetings-merci.imf", "Greetings", "Merci", "_Greetings-Merci.imf",
     "<X-FILE>_Greetings-Merci.imf\r\n<X-FCOL>Greetings\r\n<X-FDIS>Merci\r\n", {}},
    {"SoundBothBoxesEmpty", content::kindSound, content::kindSound, "waves.imw",
     {{"Content.ini", contentIni("Nature Sounds", "Ocean Waves", "300115") + "[$\\]\r\nReplace=waves.wav\r\n"},
      {"waves.wav", "RIFF\x10\x00\x00\x00WAVE"}},
     "300115", "", "", "Sound/_nature_sounds-ocean_waves.imw", "Nature Sounds", "Ocean Waves",
     "_Nature_Sounds-Ocean_Waves.imw", {}, {{"waves.wav", "RIFF\x10\x00\x00\x00WAVE"}}},
    {"AnimationUpperCase", content::kindAnimation, content::kindAnimation, "butterfly.imi",
     {{"Content.ini", contentIni("Garden", "Butterfly", "400023") + "[$\\]\r\nReplace=butterfly.gif\r\n"},
      {"butterfly.gif", gif}},
     "400023", "GARDEN", "Blue Butterfly", "Image/_garden-blue_butterfly.imi", "GARDEN", "Blue Butterfly",
     "_GARDEN-Blue_Butterfly.imi", {}, {{"butterfly.gif", gif}}},
    {"SkinAccented", content::kindSkin, content::kindSkin, "Blue Sky.ims",
     {{"Content.ini", contentIni("Skies", "Blue Sky", "500008")}, {"Thumbnail.gif", gif}},
     "500008", "Ciel", "\xc3\x89t\xc3\xa9", "Skin/_ciel-\xc3\x89t\xc3\xa9.ims", "Ciel", "\xc3\x89t\xc3\xa9",
     "_Ciel-\xc3\x89t\xc3\xa9.ims", {}, {{"Thumbnail.gif", gif}}},
    {"LetterConvertedAsSound", content::kindLetter, content::kindSound, "summer.imf",
     {{"Content.ini", contentIni("Seasons", "Summer", "100418")},
      {"Flavor.htm", "<X-FILE>summer.imf\r\n<X-FDIS>Summer\r\n"}},
     "100418", "Seasons", "Summer Sound", "Sound/_seasons-summer_sound.imw", "Seasons", "Summer Sound",
     "_Seasons-Summer_Sound.imw", "<X-FILE>_Seasons-Summer_Sound.imw\r\n<X-FDIS>Summer Sound\r\n", {}},
    {"TheSelectedPackagesOwnName", content::kindLetter, content::kindLetter, "_seasons-summer.imf",
     {{"Content.ini", contentIni("Seasons", "Summer", "100419")},
      {"Flavor.htm", "<X-FILE>_seasons-summer.imf\r\n<X-FDIS>Summer\r\n"}},
     "100419", "", "", "Letter/_seasons-summer#1.imf", "Seasons", "Summer#1", "_Seasons-Summer#1.imf",
     "<X-FILE>_Seasons-Summer#1.imf\r\n<X-FDIS>Summer#1\r\n", {}},
};

// Joins the window fixture with gtest's parameter, so that each row runs as a test of its own with
// a fresh fixture.
class ConvertEveryKind : public ConvertWindowTest, public ::testing::WithParamInterface<ConvertRow>
{
};

TEST_P(ConvertEveryKind, PutsTheNewPackageInPlaceOfTheSelectedOne)
{
    const ConvertRow &row = GetParam();
    const QString selected = kindFolder(row.selectKind) + u'/' + QString::fromUtf8(row.package);
    makePackage(selected, row.files);
    // Two files of the mail client with bytes that tell them apart: after the conversion the first
    // one's content must be found in Content.old, and the second must be as it was.
    writeBytes(clientFolder() + "/Content.ucd", "ucd");
    writeBytes(clientFolder() + "/Content.xml", "xml");
    auto window = openWindow();
    ASSERT_TRUE(selectThroughDialog(*window, row.selectKind, selected));
    // Makes sure that Select took this very package, so a later failure can be put down to
    // Convert.
    ASSERT_EQ(window->state().selectedPackagePath, selected);
    if (row.convertKind != row.selectKind)
        window->ContentRadioGroup->item(row.convertKind)->click();

    const std::vector<ShownBox> boxes =
        convert(*window, QString::fromUtf8(row.typedCollection), QString::fromUtf8(row.typedTitle));

    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().text.toStdString());
    const QString target = clientFolder() + u'/' + QString::fromUtf8(row.target);
    // On failure the folder's list is printed, which shows under what name the package went there,
    // if it did.
    ASSERT_TRUE(QFileInfo::exists(target)) << QDir(QFileInfo(target).path()).entryList().join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(selected)) << "the selected package is replaced";
    expectWindowReset(*window, target);
    EXPECT_EQ(readBytes(clientFolder() + "/Content.old"), QByteArray("ucd"));
    EXPECT_EQ(readBytes(clientFolder() + "/Content.xml"), QByteArray("xml"));
    // Looked up under the kind converted to: the letter converted as a sound has its values in
    // Content\Sound\100418.
    EXPECT_EQ(registryValue(row.convertKind, row.id, "Collection"), QString::fromUtf8(row.collection));
    EXPECT_EQ(registryValue(row.convertKind, row.id, "Display"), QString::fromUtf8(row.display));

    // Declared here so that the folder lasts to the end of the test; the unpacked files are read
    // from it again below.
    QTemporaryDir scratch;
    FileMap unpacked = unpackBoth(target, scratch.path());
    const QString ours = scratch.path() + "/ours";
    EXPECT_EQ(generalValue(ours, "Collection"), QString::fromUtf8(row.collection));
    EXPECT_EQ(generalValue(ours, "Display"), QString::fromUtf8(row.display));
    EXPECT_EQ(generalValue(ours, "File"), QString::fromUtf8(row.fileEntry));
    EXPECT_EQ(generalValue(ours, "ID"), QString::fromUtf8(row.id));
    // Content.ini has been checked key by key, so it leaves the map before the rest is compared as
    // a whole.
    unpacked.erase("Content.ini");
    if (!row.flavor.isEmpty()) {
        // A missing page makes operator[] insert an empty one, which cannot equal the text
        // expected, so it fails as it should.
        EXPECT_EQ(unpacked["Flavor.htm"], row.flavor);
        unpacked.erase("Flavor.htm");
    }
    // Nothing but the listed files may be left. A page that turned up in a row without a flavor
    // would also show here, as it was not taken out.
    EXPECT_EQ(unpacked, row.others);
}

// The row's name becomes part of the test's name, for which gtest allows letters, digits and
// underscores only; that is why the names have no blanks, and each must be used once.
INSTANTIATE_TEST_SUITE_P(Built, ConvertEveryKind, ::testing::ValuesIn(convertRows),
                         [](const auto &info) { return std::string(info.param.name); });

// The mail client's own packages, copied: each is selected and converted
// under new values, and comes out with only its description, its marker
// lines and its tilde names changed.
TEST_F(ConvertWindowTest, EverySamplePackageConverts)
{
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QFile manifestFile(samples + "/manifest.json");
    // The samples may not be there on every machine, and the test is then skipped and not failed.
    if (!manifestFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no shared sample packages";
    const QJsonArray packages = QJsonDocument::fromJson(manifestFile.readAll()).object()["packages"].toArray();
    // A kind's number is the place of its caption among the radio texts, which is how the
    // manifest's words are turned into numbers below.
    const QStringList kinds = content::kindRadioTexts();
    // One window converts all the samples in turn, so anything left over from one conversion would
    // disturb the next.
    auto window = openWindow();
    int number = 0;
    for (const QJsonValue &value : packages) {
        const QJsonObject entry = value.toObject();
        const QString relative = entry["path"].toString();
        SCOPED_TRACE(relative.toStdString());
        const int kind = int(kinds.indexOf(entry["kind"].toString()));
        const QString selected = clientFolder() + u'/' + relative;
        // QFile::copy does not make folders, so the one for the copy has to be there first.
        QDir().mkpath(QFileInfo(selected).path());
        ASSERT_TRUE(QFile::copy(samples + u'/' + relative, selected));
        // The copy takes over the permissions of the sample, which may be read-only, so the right
        // to write is added.
        QFile::setPermissions(selected, QFile::permissions(selected) | QFile::WriteOwner);
        QTemporaryDir scratch;
        // Unpacked before the conversion, because the selected file is gone afterwards.
        const FileMap before = unpackBoth(selected, scratch.path() + "/before");
        const QString oldCollection = entry["content_ini"].toObject()["collection"].toString();
        const QString id = entry["content_ini"].toObject()["id"].toString();

        ASSERT_TRUE(selectThroughDialog(*window, kind, selected));
        ASSERT_EQ(window->edtOldCollection->text(), oldCollection);
        // The running number gives every sample a title of its own, so no two of them ask for the
        // same file name in a kind's folder. The first becomes _Converted-Sample_1 with its
        // extension, in lower case on disk.
        const QString title = QStringLiteral("Sample %1").arg(++number);
        EXPECT_TRUE(convert(*window, "Converted", title).empty());

        const QString fileEntry = "_Converted-" + QString(title).replace(u' ', u'_')
                                  + content::contentKind(kind).extension;
        const QString target = kindFolder(kind) + u'/' + fileEntry.toLower();
        ASSERT_TRUE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(selected));
        ASSERT_FALSE(m_shell->calls().empty());
        // The calls of all samples add up in one list, so the newest is the one that belongs to
        // this package.
        EXPECT_EQ(m_shell->calls().back().path, target);
        EXPECT_EQ(registryValue(kind, id, "Collection"), QStringLiteral("Converted"));
        EXPECT_EQ(registryValue(kind, id, "Display"), title);
        FileMap after = unpackBoth(target, scratch.path() + "/after");
        EXPECT_EQ(generalValue(scratch.path() + "/after/ours", "Collection"), QStringLiteral("Converted"));
        EXPECT_EQ(generalValue(scratch.path() + "/after/ours", "Display"), title);
        EXPECT_EQ(generalValue(scratch.path() + "/after/ours", "File"), fileEntry);

        // Looks through all names first, because one tilde in any file name is enough to change
        // the tildes in the page, whichever file it belongs to.
        bool tildes = false;
        for (const auto &[name, bytes] : before)
            tildes = tildes || name.contains(u'~');
        for (const auto &[name, bytes] : before) {
            const QString newName = QString(name).replace(u'~', u'_');
            // Has to stop the test before the map is indexed: operator[] would add an empty file
            // under a name that is not there.
            ASSERT_EQ(after.count(newName), 1u) << newName.toStdString();
            if (name.compare("Content.ini", Qt::CaseInsensitive) == 0)
                continue;
            if (name.compare("Flavor.htm", Qt::CaseInsensitive) != 0) {
                EXPECT_EQ(after[newName], bytes) << newName.toStdString();
                continue;
            }
            // Marker lines carry the new values; every other line is kept
            // (with "_" for "~" once a name had one), ended by CR LF.
            const QList<QByteArray> oldLines = QByteArray(bytes).replace("\r\n", "\n").split('\n');
            // Split at LF only, so every line still carries its CR and the loop can check for it.
            const QList<QByteArray> newLines = after[newName].split('\n');
            // The loop uses one index for both lists, so their lengths must be equal before it
            // starts.
            ASSERT_EQ(newLines.size(), oldLines.size());
            // Leaves out the last piece, which is what follows the final line break: "a", "b" and
            // an empty rest for two ended lines. It has no line end to check.
            for (qsizetype i = 0; i + 1 < oldLines.size(); ++i) {
                QByteArray oldLine = oldLines[i];
                if (tildes)
                    oldLine.replace('~', '_');
                const QByteArray newLine = newLines[i].chopped(1);
                EXPECT_TRUE(newLines[i].endsWith('\r'));
                // A bare marker (a closing tag) may or may not hold old values.
                QByteArray wanted;
                // The order of the branches follows the rule that one marker counts for a line:
                // with both X-FCOL and X-FDIS only the collection is asked for. Where no branch
                // sets a value the text wanted stays empty, which every line contains, so the
                // check after the chain passes.
                if (oldLine.contains("<X-FILE>"))
                    wanted = fileEntry.toUtf8();
                else if (oldLine.contains("<X-FCOL>"))
                    wanted = "Converted";
                else if (oldLine.contains("<X-FDIS>"))
                    wanted = title.toUtf8();
                else if (!oldLine.contains("X-FCOL") && !oldLine.contains("X-FDIS")) {
                    EXPECT_EQ(newLine, oldLine);
                }
                EXPECT_TRUE(newLine.contains(wanted)) << newLine.toStdString();
            }
        }
    }
}

// Convert replaces the package whose contents the window shows, whatever the
// open dialog did since: a cancelled Select and a Select of a name that is no
// file change the dialog's name only, and the package shown is the one that
// goes, so no two packages are left with one ID.
TEST_F(ConvertWindowTest, ASelectThatChangedNothingLeavesTheShownPackageToBeReplaced)
{
    const struct
    {
        const char *why;
        std::optional<QString> second; // the second Select's answer; none: cancelled
    } rows[] = {
        {"cancelled", std::nullopt},
        {"a name that is no file", QStringLiteral("nothere.imf")},
    };
    // The window is kept from row to row, so the second row also starts from the state that a
    // finished conversion leaves.
    auto window = openWindow();
    int number = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        // A new ID for each row (700001, then 700002), so the registry value read at the end
        // cannot come from the row before.
        const QString id = QString::number(700000 + ++number);
        const QString shown = kindFolder(content::kindLetter) + QStringLiteral("/plage%1.imf").arg(number);
        makePackage(shown, {{"Content.ini", contentIni("Mer", "Plage", id.toUtf8().constData())}, {"Flavor.htm", "<p>plage</p>"}});
        ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, shown));
        // The table holds just the file name, since the folder belongs to the test and is known
        // only while it runs.
        const std::optional<QString> second =
            row.second ? std::optional<QString>(kindFolder(content::kindLetter) + u'/' + *row.second) : std::nullopt;
        // Stands ready for the box that a name without a file may raise; it has to live through
        // the Select below.
        MessageBoxWatch notFound;
        ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, second));
        // The old title still shows, so the window kept the first package in view and that is the
        // one Convert has to replace.
        ASSERT_EQ(window->edtOldTitle->text(), QStringLiteral("Plage"));

        const QString title = QStringLiteral("Sable %1").arg(number);
        EXPECT_TRUE(convert(*window, QStringLiteral("Vacances"), title).empty());

        const QString target = kindFolder(content::kindLetter) + QStringLiteral("/_vacances-sable_%1.imf").arg(number);
        EXPECT_TRUE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(shown)) << "the package shown must give way to the new one";
        EXPECT_EQ(registryValue(content::kindLetter, id, "Display"), title);
    }
}

// A title the package's code page lacks characters for: the window asks
// before anything changes.  Going back to the text keeps it as typed with the
// cursor in the collection box; the nearest form converts with that form.
TEST_F(ConvertWindowTest, TextsThePackageCannotStoreAreAskedAbout)
{
    const QString shown = kindFolder(content::kindLetter) + QStringLiteral("/zima.imf");
    // The page declares windows-1252, which has ó but neither Ł nor ź. So of the typed text two
    // characters are in question, and they are the two named in the box.
    makePackage(shown, {{"Content.ini", contentIni("Holidays", "Winter", "700100")},
                        {"Flavor.htm", "<meta charset=\"windows-1252\"><X-FCOL>Holidays</X-FCOL>"}});
    auto window = openWindow();
    ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, shown));
    const QString typed = u"Zimowe Łódź"_qs;

    // The watch closes the question without taking the offer, which must count as going back to
    // the text. The title is left empty, so the old "Winter" will stand in the new name.
    const std::vector<ShownBox> asked = convert(*window, typed, QString());

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().icon, QMessageBox::Question);
    EXPECT_TRUE(asked.front().text.contains(u"which has no Ł (U+0141), ź (U+017A)"_qs))
        << asked.front().text.toStdString();
    // Still the one package, and no registry value: the question has to come before the first
    // change on disk.
    EXPECT_EQ(QDir(kindFolder(content::kindLetter)).entryList(QDir::Files), QStringList{"zima.imf"});
    EXPECT_EQ(registryValue(content::kindLetter, "700100", "Collection"), std::nullopt);
    EXPECT_EQ(window->edtNewCollection->text(), typed);
    EXPECT_EQ(window->focusWidget(), window->edtNewCollection);

    QString offered;
    // This time the offer is accepted, so a handler of its own answers the box. It finds the
    // button by its role and not by its caption, so the wording may change.
    onModal<QMessageBox>([&offered](QMessageBox *box) {
        offered = box->informativeText();
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
    });
    window->edtNewCollection->setText(typed);
    QTest::mouseClick(window->btnConvert, Qt::LeftButton);

    // The nearest form swaps only what the code page lacks: Ł becomes L and ź becomes z, while ó
    // stays. The file name, its ending in "winter" and the registry value below follow from that
    // form.
    EXPECT_TRUE(offered.contains(u"Zimowe Lódz"_qs)) << offered.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kindFolder(content::kindLetter) + u"/_zimowe_lódz-winter.imf"_qs));
    EXPECT_FALSE(QFileInfo::exists(shown));
    EXPECT_EQ(registryValue(content::kindLetter, "700100", "Collection"), u"Zimowe Lódz"_qs);
}

TEST_F(ConvertWindowTest, ConvertBeforeAnySelectShowsTheNoticeAndChangesNothing)
{
    writeBytes(kindFolder(content::kindLetter) + "/summer.imf", "package");
    writeBytes(clientFolder() + "/Content.xml", "xml");
    // Taken before the window is opened, so the comparison at the end would also catch a write
    // made by opening it.
    const QByteArray registryBefore = readBytes(registryFile());
    auto window = openWindow();
    // A file in the working folder that must survive: without a selected package Convert may not
    // clear that folder. It is written after the window is open, which tells where the folder is.
    writeBytes(window->state().workingFolder + "/left.txt", "left");
    QStringList shown;
    // Gathers all four lines, the empty ones too. If the notice did not come up the list would
    // stay empty and the comparison below would fail.
    onModal<TfrmMessage>([&shown](TfrmMessage *message) {
        for (QLabel *label : {message->lblMessage1, message->lblMessage2, message->lblMessage3, message->lblMessage4})
            shown << label->text();
        QTest::mouseClick(message->btnOK, Qt::LeftButton);
    });

    const std::vector<ShownBox> boxes = convert(*window, "Holidays", "Beach");

    EXPECT_EQ(shown, (QStringList{content::convertNoticeLine1, content::convertNoticeLine2, "", ""}));
    // The notice is a TfrmMessage with a handler of its own, so no message box may have been
    // recorded beside it.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window->edtNewCollection->text(), QStringLiteral("Holidays"));
    EXPECT_EQ(window->edtNewTitle->text(), QStringLiteral("Beach"));
    EXPECT_EQ(readBytes(registryFile()), registryBefore);
    EXPECT_EQ(QDir(clientFolder()).entryList(QDir::Files), QStringList{"Content.xml"});
    EXPECT_EQ(QDir(kindFolder(content::kindLetter)).entryList(QDir::Files), QStringList{"summer.imf"});
    EXPECT_EQ(readBytes(window->state().workingFolder + "/left.txt"), QByteArray("left"));
    EXPECT_TRUE(m_shell->calls().empty());
}

// After a Convert the start page says where the new package went and, once
// the desktop has answered, what became of the hand-over; its links copy the
// path and undo the conversion, read and clicked as a user would through the
// page's DOM.  The next Select shows the package and forgets the report.
TEST_F(ConvertWindowTest, TheStartPageSaysWhatTheConversionDidAndUndoesIt)
{
    const QString selected = kindFolder(content::kindLetter) + "/summer.imf";
    makePackage(selected, {{"Content.ini", contentIni("Seasons", "Summer", "100417")},
                           {"Flavor.htm", "<html><body><X-FCOL>Seasons</X-FCOL></body></html>"}});
    // The exact bytes, kept so that undo can be held to bring back the same file and not merely an
    // equal content.
    const QByteArray package = readBytes(selected);
    // Only the collection is in the registry beforehand, not the title. So undo has two things to
    // prove: it puts an old value back, and it removes one that was not there before.
    ASSERT_TRUE(platform::RegFileStore(registryFile())
                    .setString(platform::RootKey::CurrentUser, "Software\\IncrediMail\\Content\\Letter\\100417",
                               "Collection", "Seasons"));
    // The start page as shipped, which the report fills.
    for (const char *page : {"Preview.htm", "pages.css"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLBOX_BIN_DIR "/") + page, programFolder() + page));
    auto window = openWindow();
    // Runs a script in the page and waits for its answer, which comes through the event loop. The
    // script gets a world of its own: it sees the page's DOM but shares no variables with the
    // page's scripts.
    const auto evaluate = [&window](const QString &script) {
        QVariant result;
        bool done = false;
        window->ContentHtmlPanel->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                                        [&](const QVariant &value) {
                                                            result = value;
                                                            done = true;
                                                        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << script.toStdString();
        return result;
    };
    // The report as a reader sees it. It is empty while the element is missing or hidden, so the
    // waits below can ask again and again while the page is still loading.
    const auto outcome = [&] {
        return evaluate("(function () { var o = document.getElementById('outcome');"
                        " return o && !o.hidden ? o.innerText : ''; })()")
            .toString();
    };
    // Clicks the link through the DOM, found by its quillbox: address, so the whole way from the
    // page to the window is used.
    const auto click = [&](const char *action) {
        evaluate(QString("document.querySelector('a[href=\"quillbox:%1\"]').click()").arg(action));
    };
    ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, selected));

    EXPECT_TRUE(convert(*window, "Holidays", "Beach").empty());

    const QString target = kindFolder(content::kindLetter) + "/_holidays-beach.imf";
    ASSERT_TRUE(QFileInfo::exists(target));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome().contains(target); }, 30000)) << outcome().toStdString();
    EXPECT_EQ(window->ContentHtmlPanel->url(), QUrl::fromLocalFile(programFolder() + "Preview.htm"));
    // The recording shell says nothing by itself, so the report stays at this stage until the
    // answer is given below.
    EXPECT_TRUE(outcome().contains("Asking the desktop")) << outcome().toStdString();
    EXPECT_TRUE(outcome().contains(content::undoIndexNote)) << "undo's limit is said before it is chosen";

    m_shell->answer({target, platform::HandOverAnswer::Outcome::KeptHere, "quillbox.desktop"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome().contains("Quillbox itself opens this type"); }, 30000))
        << outcome().toStdString();

    // Emptied first, so the wait can end only through the path that the link copies.
    QGuiApplication::clipboard()->clear();
    click("copy-path");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == target; }, 30000));

    // Confirms that the conversion did change the value; without that, the old one found after
    // undo would prove nothing.
    ASSERT_EQ(registryValue(content::kindLetter, "100417", "Collection"), "Holidays");
    click("undo");
    // Undo is done when the page says so, and the files and the registry are looked at only after
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome().contains(content::undoneMessage.arg(selected)); }, 30000))
        << outcome().toStdString();
    EXPECT_EQ(readBytes(selected), package);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(registryValue(content::kindLetter, "100417", "Collection"), "Seasons");
    EXPECT_EQ(registryValue(content::kindLetter, "100417", "Display"), std::nullopt);
    EXPECT_FALSE(evaluate("!!document.querySelector('a[href=\"quillbox:undo\"]')").toBool())
        << "undone once, undo is no longer offered";

    // The package that came back can be selected again like any other, and with that the report is
    // dropped.
    ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, selected));
    EXPECT_FALSE(window->lastConvert().report().has_value());
    EXPECT_EQ(window->edtOldCollection->text(), "Seasons");
}

TEST_F(ConvertWindowTest, WithoutAClientFolderTheNewPackageGoesToTheLibrary)
{
    // Replaces the registry file with one that has a header and nothing else, so no client folder
    // can be found. The window has to be made after this.
    writeBytes(registryFile(), "REGEDIT4\r\n");
    const QString selected = path("packages/summer.imf");
    QDir().mkpath(path("packages"));
    makePackage(selected, {{"Content.ini", contentIni("Seasons", "Summer", "100417")}});
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString library = path("data/Quillbox/Library");
    // Checked before anything is converted, so that a wrong folder shows as such and not as a
    // missing package.
    ASSERT_EQ(window->state().clientDataFolder, library);
    // The package lies outside any kind folder, so the kind chosen here is what sends it to Ecard.
    ASSERT_TRUE(selectThroughDialog(*window, content::kindEcard, selected));

    EXPECT_TRUE(convert(*window, "Holidays", "Beach").empty());

    EXPECT_TRUE(QFileInfo::exists(library + "/Ecard/_holidays-beach.imf"));
    EXPECT_FALSE(QFileInfo::exists(selected));
}

// A fault prepared after Select; Convert must end with an error box that
// says what failed, the selected package in place, the unpacked package
// still in the working folder and no new package anywhere.
struct FailureRow
{
    const char *name;
    const char *collection; // in the package's Content.ini
    // Run between Select and Convert, so Select always succeeds and the fault meets Convert alone.
    // It gets the window because some faults lie in its component or its working folder.
    std::function<void(TfrmMain &, const QString &clientFolder)> fault;
    // A function and not a text, because the messages contain paths that exist only once the test
    // runs.
    std::function<QString(TfrmMain &, const QString &clientFolder)> error;
    bool startsWith; // the error begins with the text (it goes on with the reason)
};

void PrintTo(const FailureRow &row, std::ostream *out)
{
    *out << row.name;
}

// Each row breaks a different step. The three rows about the kind folder must all give the same
// message, whether it is missing, a file or read-only. DisplayWithoutARegistryKey prepares
// nothing: there the empty collection in the package is the cause. The two rows that take away
// write permission need an ordinary user, since such permissions do not hold back root.
const FailureRow failureRows[] = {
    {"CabinetLibraryMissing", "Seasons",
     [](TfrmMain &window, const QString &client) { window.CABFile->setLibraryPath(client + "/none/cabinet.so"); },
     [](TfrmMain &, const QString &client) {
         return QStringLiteral("The new package could not be built. The cabinet library \"%1/none/cabinet.so\"")
             .arg(client);
     },
     true},
    {"KindFolderMissing", "Seasons",
     [](TfrmMain &, const QString &client) { QDir(client + "/Letter").removeRecursively(); },
     [](TfrmMain &, const QString &client) { return content::targetFolderMessage.arg(client + "/Letter"); }, false},
    {"KindFolderIsAFile", "Seasons",
     [](TfrmMain &, const QString &client) {
         // The folder has to go before a file can take its name.
         QDir(client + "/Letter").removeRecursively();
         writeBytes(client + "/Letter", "a file");
     },
     [](TfrmMain &, const QString &client) { return content::targetFolderMessage.arg(client + "/Letter"); }, false},
    {"KindFolderReadOnly", "Seasons",
     [](TfrmMain &, const QString &client) {
         // Reading and entering stay allowed and only writing is taken away, so the folder is
         // found and the fault shows when the new package is to be put there.
         QFile::setPermissions(client + "/Letter", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther);
     },
     [](TfrmMain &, const QString &client) { return content::targetFolderMessage.arg(client + "/Letter"); }, false},
    {"DisplayWithoutARegistryKey", "", [](TfrmMain &, const QString &) {},
     [](TfrmMain &, const QString &) { return QStringLiteral("Failed to set data for 'Display'"); }, false},
    {"ContentIniReadOnly", "Seasons",
     [](TfrmMain &window, const QString &) {
         // The file in question is the unpacked one, which Convert has to rewrite with the new
         // values before it can build the package.
         QFile::setPermissions(window.state().workingFolder + "/Content.ini", QFile::ReadOwner | QFile::ReadOther);
     },
     [](TfrmMain &window, const QString &) {
         return QStringLiteral("Unable to write to %1/Content.ini").arg(window.state().workingFolder);
     },
     false},
};

class ConvertFailure : public ConvertWindowTest, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(ConvertFailure, KeepsTheSelectedPackageAndSaysWhatFailed)
{
    const FailureRow &row = GetParam();
    // Outside the kind folders, so a fault there cannot touch it.
    const QString selected = path("packages/summer.imf");
    QDir().mkpath(path("packages"));
    const PackageFiles files{{"Content.ini", contentIni(row.collection, "Summer", "100417")},
                             {"Flavor.htm", "<X-FCOL>Seasons</X-FCOL>\r\n"},
                             {"picture.gif", gif}};
    makePackage(selected, files);
    // The bytes before the fault; the package must be equal to them at the end, not just present.
    const QByteArray package = readBytes(selected);
    auto window = openWindow();
    ASSERT_TRUE(selectThroughDialog(*window, content::kindLetter, selected));
    const QString working = window->state().workingFolder;
    // Also listed before the fault, as the measure of what must still lie in the working folder
    // after the failure.
    const QStringList unpacked = QDir(working).entryList(QDir::Files);
    row.fault(*window, clientFolder());

    // The empty collection falls back to the package's own, so the boxes change even in a
    // conversion that fails; the end of the test counts on that.
    const std::vector<ShownBox> boxes = convert(*window, "", "Beach");

    // One box, no more: a failure must not raise a chain of messages. It also guards the front()
    // calls that follow.
    ASSERT_EQ(boxes.size(), 1u);
    const QString expected = row.error(*window, clientFolder());
    if (row.startsWith)
        EXPECT_TRUE(boxes.front().text.startsWith(expected)) << boxes.front().text.toStdString();
    else
        EXPECT_EQ(boxes.front().text, expected);
    EXPECT_EQ(boxes.front().icon, QMessageBox::Critical);
    EXPECT_EQ(readBytes(selected), package);
    EXPECT_EQ(QDir(working).entryList(QDir::Files), unpacked);
    EXPECT_TRUE(m_shell->calls().empty());
    // A kind folder that was removed, or that is now a file, lists as empty too, so one check
    // serves every row.
    for (int kind = 0; kind < content::kindCount; ++kind)
        EXPECT_EQ(QDir(kindFolder(kind)).entryList(QDir::Files), QStringList()) << kind;
    // The boxes keep the defaulted values for another try.
    EXPECT_EQ(window->edtNewCollection->text(), QString::fromUtf8(row.collection));
    EXPECT_EQ(window->edtNewTitle->text(), QStringLiteral("Beach"));
}

// Each fault becomes a test with the row's name, so a single one can be run alone.
INSTANTIATE_TEST_SUITE_P(Faults, ConvertFailure, ::testing::ValuesIn(failureRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
