// Packages made to do harm, chosen through the real main window as a user
// chooses them: the open dialog, the real cabinet component and module, the
// INI reader, the preview, Convert and the test's own settings file and
// registry store.  Whatever a package holds, the window goes on answering,
// nothing is written outside the working folder, the settings file and the
// registry store keep their bytes unless the user's own action writes them,
// and the user is told what went wrong where a message is allowed.
#include "apptestsupport.h"
#include "windowdriver.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/cabinetmessagebox.h"

#include "cabinet/cabfiles.h"
#include "cablib/fdi/cabcraft.h"
#include "content/convertpackage.h"
#include "content/kinds.h"
#include "content/selectpackage.h"
#include "content/unpackrecord.h"
#include "platform/files/profilefile.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEngineView>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const QByteArray plainPage = "<html><body><X-FCOL>Seasons</X-FCOL> <X-FDIS>Summer</X-FDIS></body></html>\r\n";

std::string contentIni(const std::string &collection, const std::string &display = "Summer",
                       const std::string &id = "100417", const std::string &more = "")
{
    return "[General]\r\nCollection=" + collection + "\r\nDisplay=" + display + "\r\nID=" + id + "\r\n" + more;
}

cabcraft::File entry(const std::string &name, const std::string &data, uint16_t folder = 0)
{
    return cabcraft::File(name, data, folder);
}

// Content.ini and Flavor.htm first, then `more`, in one MSZIP folder.
QByteArray packageOf(std::vector<cabcraft::File> more, const std::string &ini = contentIni("Seasons"))
{
    cabcraft::Cabinet cabinet;
    cabinet.files = {entry("Content.ini", ini), entry("Flavor.htm", plainPage.toStdString())};
    for (cabcraft::File &file : more)
        cabinet.files.push_back(std::move(file));
    return QByteArray::fromStdString(cabcraft::build(cabinet));
}

QByteArray onlyEntries(std::vector<cabcraft::File> files, uint16_t compression = cabcraft::kMszip)
{
    cabcraft::Cabinet cabinet;
    cabinet.folders[0].compression = compression;
    cabinet.files = std::move(files);
    return QByteArray::fromStdString(cabcraft::build(cabinet));
}

// Content.ini alone in a stored folder, then a picture that does not
// compress in a second, MSZIP folder, so damage there leaves the description
// readable; `damage` gets the cabinet and the first byte of the picture's
// second block.
QByteArray damagedPackage(const std::function<void(std::string &, size_t)> &damage)
{
    cabcraft::Cabinet cabinet;
    cabinet.folders = {cabcraft::Folder{cabcraft::kStored}, cabcraft::Folder{cabcraft::kMszip}};
    cabinet.files = {entry("Content.ini", contentIni("Seasons"), 0),
                     entry("big.jpg", cabcraft::incompressible(90000, 7), 1)};
    cabcraft::Layout layout;
    std::string bytes = cabcraft::build(cabinet, &layout);
    damage(bytes, layout.blocks[1][1]);
    return QByteArray::fromStdString(bytes);
}

QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Absolute names a package may try: one inside the test's own tree, one at
// the top of the file system (the tests run as root in CI).
const char rootBait[] = "/quillbox-hostile-bait.txt";

// One hostile package per row, selected as the row's kind.  `told` lists the
// boxes the user must see, each by texts it must hold; no other box may come
// up.  `collection` is what the old collection shows afterwards.
struct HostileRow
{
    const char *name;
    int kind;
    std::function<QByteArray(const QString &scratch)> package;
    std::vector<std::vector<QString>> told;
    QString collection;
    bool incomplete; // the selection is marked as not read whole
};

void PrintTo(const HostileRow &row, std::ostream *out)
{
    *out << row.name;
}

const QString namesWarning = QStringLiteral("Some files of \"hostile.%1\" could not be written under their stored names");
const QString damaged = QString::fromLatin1(content::damagedPackageText).arg(u"hostile.imf");
const QString partly = QString::fromLatin1(content::partlyReadText).arg(u"hostile.imf");

const std::vector<std::string> traversalNames = {
    "../escaped1.txt", "..\\escaped2.txt", "a/../../escaped3.txt", "a\\..\\..\\..\\escaped4.txt",
    "..\\Qbx.ini", "../../../registry.reg", "C:\\drive.txt", "C:drive2.txt", "\\\\server\\share\\unc.txt",
    "//server/share/unc2.txt", "./../escaped5.txt", rootBait, "dir/", "a/.."};

std::vector<QString> quoted(const std::vector<std::string> &names)
{
    std::vector<QString> texts;
    for (const std::string &name : names)
        texts.push_back(u'"' + QString::fromStdString(name) + u'"');
    return texts;
}

const HostileRow hostileRows[] = {
    {"TraversalInEveryForm", content::kindLetter,
     [](const QString &scratch) {
         std::vector<cabcraft::File> files;
         for (const std::string &name : traversalNames)
             files.push_back(entry(name, "evil"));
         files.push_back(entry((scratch + "/absolute.txt").toStdString(), "evil"));
         return packageOf(files);
     },
     {[] {
         std::vector<QString> texts = quoted(traversalNames);
         texts.push_back(namesWarning.arg(u"imf"));
         texts.push_back(QStringLiteral("/absolute.txt\""));
         return texts;
     }()},
     "Seasons", true},
    {"TrailingDotsAndBlanks", content::kindLetter,
     [](const QString &) {
         return packageOf({entry("Content.ini.", contentIni("Dotted")), entry("Flavor.htm ", "blank"),
                           entry(".. ", "dots"), entry("... ", "dots"), entry(". \\x.txt", "x"),
                           entry("... \\..\\..\\escaped.txt", "evil")});
     },
     {{namesWarning.arg(u"imf"), QStringLiteral("\"... \\..\\..\\escaped.txt\"")}}, "Seasons", true},
    {"EmbeddedNul", content::kindLetter,
     [](const QString &) {
         return packageOf({entry(std::string("good.txt\0../../escaped.txt", 26), "evil"), entry("last.txt", "x")});
     },
     {{damaged}}, "", true},
    {"ControlCharacters", content::kindLetter,
     [](const QString &) {
         return packageOf({entry("a\rb.txt", "cr"), entry("line\nfeed.gif", "lf"), entry("\x1b[2J.htm", "esc"),
                           entry("tab\there.txt", "tab"), entry("Content.ini\r", contentIni("Carriage"))});
     },
     {{namesWarning.arg(u"imf"), QString::fromUtf8("\"a\u240Db.txt\""), QString::fromUtf8("\"line\u240Afeed.gif\""),
       QString::fromUtf8("\"\u241B[2J.htm\""), QString::fromUtf8("\"Content.ini\u240D\"")}},
     "Seasons", false},
    {"NamesDifferingOnlyInCase", content::kindLetter,
     [](const QString &) { return packageOf({entry("CONTENT.INI", contentIni("Winter"))}); }, {}, "Winter", false},
    {"DuplicateNames", content::kindLetter,
     [](const QString &) {
         return packageOf({entry("Content.ini", contentIni("Autumn")), entry("Content.ini", contentIni("Winter"))});
     },
     {}, "Winter", false},
    {"AFolderInTheWay", content::kindLetter,
     [](const QString &) {
         return onlyEntries({entry("Content.ini", contentIni("Seasons")), entry("Flavor.htm\\inner.txt", "in"),
                             entry("Flavor.htm", "page")});
     },
     {{partly}}, "Seasons", true},
    {"EntryNamedLikeTheWorkingCabinet", content::kindLetter,
     [](const QString &) {
         cabcraft::Cabinet cabinet;
         cabinet.folders = {cabcraft::Folder{cabcraft::kStored}, cabcraft::Folder{cabcraft::kMszip}};
         cabinet.files = {entry("hostile.cab", "not the package", 0), entry("Content.ini", contentIni("Seasons"), 1)};
         return QByteArray::fromStdString(cabcraft::build(cabinet));
     },
     {}, "Seasons", false},
    {"BadChecksum", content::kindLetter,
     [](const QString &) { return damagedPackage([](std::string &b, size_t block) { b[block + 20] ^= 0x55; }); },
     {{damaged, QStringLiteral("\"big.jpg\"")}}, "Seasons", true},
    {"CutMszipBlock", content::kindLetter,
     [](const QString &) { return damagedPackage([](std::string &b, size_t block) { b.resize(block + 100); }); },
     {{damaged, QStringLiteral("\"big.jpg\"")}}, "Seasons", true},
    {"GarbageDeflateData", content::kindLetter,
     [](const QString &) {
         return damagedPackage([](std::string &b, size_t block) {
             for (size_t i = block + 10; i < block + 200; ++i)
                 b[i] = static_cast<char>(i * 7);
             cabcraft::reseal(b, block);
         });
     },
     {{damaged, QStringLiteral("\"big.jpg\"")}}, "Seasons", true},
    {"CutInTheHeader", content::kindLetter, [](const QString &) { return packageOf({}).left(30); }, {}, "", true},
    {"HugeSizeContinuedNowhere", content::kindLetter,
     [](const QString &) {
         cabcraft::Cabinet cabinet;
         cabinet.files = {entry("Content.ini", contentIni("Seasons")), entry("huge.bin", "x")};
         cabinet.files[1].storedFolderIndex = 0xFFFD;
         cabcraft::Layout layout;
         std::string bytes = cabcraft::build(cabinet, &layout);
         cabcraft::put32(bytes, layout.fileRecords[1], 0x80000000u);
         return QByteArray::fromStdString(bytes);
     },
     {{damaged}}, "", true},
    {"EmptyFile", content::kindLetter, [](const QString &) { return QByteArray(); }, {}, "", true},
    {"NotACabinet", content::kindSound, [](const QString &) { return QByteArray("MZ\x90\x00 not a cabinet", 20); },
     {}, "", true},
    {"ContentIniWithCtrlZ", content::kindLetter,
     [](const QString &) {
         return packageOf({}, contentIni("Seasons", "Summer", "100417", "\x1a\r\n[General]\r\nCollection=Hidden\r\n"));
     },
     {}, "Seasons", false},
    {"MegabyteLines", content::kindLetter,
     [](const QString &) {
         const std::string line(1 << 20, 'x');
         cabcraft::Cabinet cabinet;
         cabinet.files = {entry("Content.ini", "; " + line + "\r\n" + contentIni("Seasons")),
                          entry("Flavor.htm", "<html><body>" + line + "</body></html>")};
         return QByteArray::fromStdString(cabcraft::build(cabinet));
     },
     {}, "Seasons", false},
    {"Utf16Text", content::kindSkin,
     [](const QString &) {
         return onlyEntries({entry("Content.ini", utf16le(QString::fromStdString(contentIni("\xC3\x89t\xC3\xA9")))
                                                         .toStdString())});
     },
     {}, QString::fromUtf8("\xC3\x89t\xC3\xA9"), false},
};

// A file or folder of the test's tree, as it was.
struct TreeEntry
{
    bool folder = false;
    QString link;
    QByteArray bytes;
    bool operator==(const TreeEntry &) const = default;
};
using Tree = std::map<QString, TreeEntry>;

// Everything below `root` but the working folder's contents and the record
// beside it of what was unpacked there, links as links.
Tree snapshot(const QString &root, const QString &working)
{
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(working + u'/') || path == content::unpackRecordPath(working))
            continue;
        const QFileInfo info = it.fileInfo();
        TreeEntry e;
        e.folder = info.isDir() && !info.isSymLink();
        e.link = info.isSymLink() ? info.symLinkTarget() : QString();
        if (info.isFile() && !info.isSymLink())
            e.bytes = readBytes(path);
        tree[QDir(root).relativeFilePath(path)] = e;
    }
    return tree;
}

// The paths that differ between two snapshots, for a failure's message.
QStringList differences(const Tree &before, const Tree &after)
{
    QStringList changed;
    for (const auto &[path, e] : after) {
        const auto was = before.find(path);
        if (was == before.end())
            changed << "added " + path;
        else if (!(was->second == e))
            changed << "changed " + path;
    }
    for (const auto &[path, e] : before) {
        if (!after.count(path))
            changed << "removed " + path;
    }
    return changed;
}

class HostilePackageTest : public ClientWindowTest
{
protected:
    void SetUp() override
    {
        ClientWindowTest::SetUp();
        // A plain package to show the window still works afterwards.
        makePackage(plainPackage(), {{"Content.ini", QByteArray::fromStdString(contentIni("Plain", "Package", "900001"))},
                                     {"Flavor.htm", plainPage}});
    }
    void TearDown() override
    {
        ClientWindowTest::TearDown();
        QFile::remove(QString::fromLatin1(rootBait));
    }

    QString root() const { return path(QString()); }
    QString plainPackage() const { return path("plain.imf"); }
    QString hostilePackage(int kind) const
    {
        return kindFolder(kind) + "/hostile" + QString::fromLatin1(content::contentKind(kind).extension);
    }

    // Every box that comes up while the package is selected, the component's
    // own among them.
    std::vector<ShownBox> select(TfrmMain &window, int kind, const QString &package)
    {
        const ScopedCabinetMessageBox realBoxes;
        MessageBoxWatch boxes;
        EXPECT_TRUE(selectThroughDialog(window, kind, package));
        return boxes.boxes();
    }

    // Nothing the package named outside the working folder exists, and
    // everything inside it is a plain file or folder.
    void expectNothingOutside(const TfrmMain &window)
    {
        EXPECT_FALSE(QFileInfo::exists(QString::fromLatin1(rootBait)));
        const QString working = window.state().workingFolder;
        QDirIterator it(working, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            EXPECT_FALSE(it.fileInfo().isSymLink()) << it.filePath().toStdString();
            EXPECT_TRUE(it.fileInfo().canonicalFilePath().startsWith(working + u'/')) << it.filePath().toStdString();
        }
    }

    // The window answers the next Select as ever: the plain package fills the
    // fields, with no message and nothing missing.
    void expectWindowStillWorks(TfrmMain &window)
    {
        ASSERT_TRUE(window.isVisible());
        const std::vector<ShownBox> boxes = select(window, content::kindLetter, plainPackage());
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().text.toStdString());
        EXPECT_EQ(window.edtOldCollection->text(), QStringLiteral("Plain"));
        EXPECT_EQ(window.edtOldTitle->text(), QStringLiteral("Package"));
        EXPECT_TRUE(window.state().selectionProblem.isEmpty()) << window.state().selectionProblem.toStdString();
        EXPECT_EQ(window.edtFilename->text(), window.state().workingFolder + "/Flavor.htm");
        EXPECT_TRUE(window.btnPlay->isHidden());
    }

    // Types a new title and presses Convert; every box is recorded.
    std::vector<ShownBox> convert(TfrmMain &window, const QString &title)
    {
        window.edtNewTitle->setText(title);
        MessageBoxWatch boxes;
        QTest::mouseClick(window.btnConvert, Qt::LeftButton);
        return boxes.boxes();
    }

    std::optional<QString> registryValue(const QString &key, const QString &name)
    {
        platform::RegFileStore store(registryFile());
        const auto value = store.value(platform::RootKey::CurrentUser, key, name);
        return value ? std::optional<QString>(value->data) : std::nullopt;
    }
};

class HostilePackage : public HostilePackageTest, public ::testing::WithParamInterface<HostileRow>
{
};

TEST_P(HostilePackage, IsSelectedSafely)
{
    const HostileRow &row = GetParam();
    const QString package = hostilePackage(row.kind);
    writeBytes(package, row.package(root()));
    auto window = openWindow();
    const QString working = window->state().workingFolder;
    const QByteArray settings = readBytes(window->state().settingsFile);
    const QByteArray registry = readBytes(registryFile());
    ASSERT_FALSE(settings.isEmpty());
    const Tree before = snapshot(root(), working);

    const std::vector<ShownBox> boxes = select(*window, row.kind, package);

    ASSERT_EQ(boxes.size(), row.told.size()) << QStringList([&] {
        QStringList texts;
        for (const ShownBox &box : boxes)
            texts << box.text;
        return texts;
    }()).join("\n---\n").toStdString();
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].title, QStringLiteral("Warning"));
        EXPECT_EQ(boxes[i].icon, QMessageBox::Warning);
        for (const QString &text : row.told[i])
            EXPECT_TRUE(boxes[i].text.contains(text)) << text.toStdString() << " in\n" << boxes[i].text.toStdString();
    }
    EXPECT_EQ(window->state().selectedPackagePath, package);
    EXPECT_EQ(window->edtOldCollection->text(), row.collection);
    EXPECT_EQ(!window->state().selectionProblem.isEmpty(), row.incomplete)
        << window->state().selectionProblem.toStdString();
    EXPECT_EQ(QDir(working).entryList({"*.cab"}, QDir::Files), QStringList());

    const Tree after = snapshot(root(), working);
    EXPECT_TRUE(after == before) << differences(before, after).join(", ").toStdString();
    EXPECT_EQ(readBytes(window->state().settingsFile), settings);
    EXPECT_EQ(readBytes(registryFile()), registry);
    expectNothingOutside(*window);

    expectWindowStillWorks(*window);
    EXPECT_TRUE(snapshot(root(), working) == before);
}

// A package that leaves a folder where the next one puts a file (or a file
// where it puts a folder) must not keep that entry out of every later
// package; sub-folders in nobody's way stay.
TEST_F(HostilePackageTest, WhatAnEarlierPackageLeftGivesWayToTheNextOne)
{
    auto window = openWindow();
    const QString working = window->state().workingFolder;
    writeBytes(working + "/FLAVOR.HTM/inner.txt", "left");
    writeBytes(working + "/Media/sub", "left");
    writeBytes(working + "/Images/kept.gif", "kept");
    const QString package = hostilePackage(content::kindLetter);
    writeBytes(package, packageOf({entry("media\\sub\\a.gif", "gif")}));

    EXPECT_TRUE(select(*window, content::kindLetter, package).empty());

    EXPECT_TRUE(window->state().selectionProblem.isEmpty()) << window->state().selectionProblem.toStdString();
    EXPECT_EQ(readBytes(working + "/Flavor.htm"), plainPage);
    EXPECT_FALSE(QFileInfo::exists(working + "/FLAVOR.HTM"));
    EXPECT_EQ(readBytes(working + "/Media/sub/a.gif"), QByteArray("gif"));
    EXPECT_EQ(readBytes(working + "/Images/kept.gif"), QByteArray("kept"));
}

// Three packages over the unpacking limit opened one after another, then
// Exit: each Select removes what the one before unpacked into sub-folders,
// so the working folder never holds more than one package's cap, and Exit
// leaves nothing of them.  The cap is lowered here to keep the test small.
TEST_F(HostilePackageTest, PackagesOverTheLimitNeverPileUpInTheWorkingFolder)
{
    auto window = openWindow();
    const QString working = window->state().workingFolder;
    constexpr qint64 megabyte = 1 << 20;
    TCABFile::ExtractionLimits limits = window->CABFile->extractionLimits();
    limits.bytes = 2 * megabyte + megabyte / 2;
    window->CABFile->setExtractionLimits(limits);
    const auto bytesBelow = [&working] {
        qint64 bytes = 0;
        QDirIterator it(working, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        return bytes;
    };
    const std::string zeros(megabyte, '\0');
    for (const char *name : {"bombA", "bombB", "bombC"}) {
        SCOPED_TRACE(name);
        const QString package = kindFolder(content::kindLetter) + "/" + name + ".imf";
        std::vector<cabcraft::File> files;
        for (int i = 0; i < 3; ++i)
            files.push_back(entry(std::string(name) + "\\f" + std::to_string(i) + ".bin", zeros));
        writeBytes(package, packageOf(files));

        select(*window, content::kindLetter, package);

        EXPECT_FALSE(window->state().selectionProblem.isEmpty()) << "over the limit";
        EXPECT_LE(bytesBelow(), limits.bytes);
    }
    QTest::mouseClick(window->btnExit, Qt::LeftButton);
    EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Rows, HostilePackage, ::testing::ValuesIn(hostileRows),
                         [](const auto &info) { return std::string(info.param.name); });


// Hostile descriptions carried on through Convert: the new package lies in
// the kind's folder under a safe name, the registry entry is written under
// the package's ID taken literally, and the rewritten texts keep what the
// package said.  Nothing else outside the working folder changes and the
// settings file keeps its bytes.
struct ConvertRow
{
    const char *name;
    int kind;
    QByteArray package;
    QString title; // typed into the new title's box
    QString collection, id; // as the package's Content.ini gives them
    // Checks the new package, unpacked into the folder given.
    std::function<void(const QString &unpacked)> check;
};

void PrintTo(const ConvertRow &row, std::ostream *out)
{
    *out << row.name;
}

QString iniValue(const QString &folder, const char *section, const char *key)
{
    return platform::ProfileFile(folder + "/Content.ini").readString(section, key, "<missing>");
}

const char hostileReplaceIni[] = "[General]\r\nCollection=Evil \"Quoted\" ..\\..\\..\\x\r\nDisplay=..\\..\\Qbx.ini\r\n"
                                 "ID=..\\..\\Evil]\"Key\r\n[$\\]\r\nReplace=\"..\\..\\..\\registry.reg\"\r\n";

const ConvertRow convertRows[] = {
    {"ReplaceWithQuotesAndTraversal", content::kindAnimation,
     onlyEntries({entry("Content.ini", hostileReplaceIni), entry("x~1.gif", "GIF89a")}),
     QStringLiteral("Say \"hi\" ..\\..\\up"), QStringLiteral("Evil \"Quoted\" ..\\..\\..\\x"),
     QStringLiteral("..\\..\\Evil]\"Key"),
     [](const QString &unpacked) {
         EXPECT_EQ(iniValue(unpacked, "$\\", "Replace"), QStringLiteral("..\\..\\..\\registry.reg"));
         EXPECT_TRUE(readBytes(unpacked + "/Content.ini").contains("Replace=\"..\\..\\..\\registry.reg\"\r\n"));
         EXPECT_EQ(readBytes(unpacked + "/x_1.gif"), QByteArray("GIF89a"));
     }},
    {"ContentIniWithCtrlZ", content::kindLetter,
     packageOf({entry("Sky~1.jpg", "jpg")},
               contentIni("Seasons", "Summer", "100417", "\x1a\r\n[General]\r\nCollection=Hidden~\r\n")),
     QStringLiteral("Renamed"), QStringLiteral("Seasons"), QStringLiteral("100417"),
     [](const QString &unpacked) {
         EXPECT_EQ(readBytes(unpacked + "/Sky_1.jpg"), QByteArray("jpg"));
         // The new File line comes before the Ctrl-Z, where every reader
         // sees it; what follows the Ctrl-Z is kept, tildes and all.
         EXPECT_EQ(readBytes(unpacked + "/Content.ini"),
                   QByteArray("[General]\r\nCollection=Seasons\r\nDisplay=Renamed\r\nID=100417\r\n"
                              "File=_Seasons-Renamed.imf\r\n\x1a\r\n[General]\r\nCollection=Hidden~\r\n"));
     }},
    {"Utf16Text", content::kindSkin,
     onlyEntries({entry("Content.ini", utf16le(QString::fromStdString(contentIni("\xC3\x89t\xC3\xA9"))).toStdString())}),
     QStringLiteral("R\u00e9nov\u00e9"), QString::fromUtf8("\xC3\x89t\xC3\xA9"), QStringLiteral("100417"),
     [](const QString &unpacked) { EXPECT_TRUE(readBytes(unpacked + "/Content.ini").startsWith("\xFF\xFE")); }},
};

// The page's text as the preview shows it; empty when it did not answer.
QString pageText(TfrmMain &window)
{
    // Shared with the callback, which may come after a timeout.
    auto text = std::make_shared<std::optional<QString>>();
    window.ContentHtmlPanel->page()->toPlainText([text](const QString &plain) { *text = plain; });
    return QTest::qWaitFor([&] { return text->has_value(); }, 10000) ? **text : QString();
}

class HostileConvert : public HostilePackageTest, public ::testing::WithParamInterface<ConvertRow>
{
};

TEST_P(HostileConvert, WritesOnlyWhereConvertShould)
{
    const ConvertRow &row = GetParam();
    const QString package = hostilePackage(row.kind);
    writeBytes(package, row.package);
    // The start page as shipped, on which Convert reports what it could not do.
    for (const char *page : {"Preview.htm", "pages.css"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLBOX_BIN_DIR "/") + page, programFolder() + page));
    auto window = openWindow();
    const QString working = window->state().workingFolder;
    const QByteArray settings = readBytes(window->state().settingsFile);
    ASSERT_TRUE(select(*window, row.kind, package).empty());
    ASSERT_EQ(window->edtOldCollection->text(), row.collection);
    ASSERT_EQ(window->edtRegistryID->text(), row.id);
    // Whatever the package's Replace value names, the preview shows nothing
    // from outside the working and program folders.
    EXPECT_FALSE(QTest::qWaitFor([&] { return pageText(*window).contains(u"REGEDIT4"); }, 2000));
    const Tree before = snapshot(root(), working);

    const std::vector<ShownBox> boxes = convert(*window, row.title);

    // An ID that is no plain key name (one that climbs to other keys) gets no
    // registry step, and the start page tells the user so among what could
    // not be done; the package is converted.
    const bool plainId = content::isPlainRegistryKeyName(row.id);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().text.toStdString());
    if (!plainId) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(*window).contains(content::noRegistryIdMessage); }, 30000))
            << pageText(*window).toStdString();
    }
    const QStringList made = QDir(kindFolder(row.kind)).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1) << made.join(", ").toStdString();
    const QString target = kindFolder(row.kind) + u'/' + made.front();
    ASSERT_EQ(m_shell->calls().size(), 1u);
    EXPECT_EQ(m_shell->calls().front().path, target);
    const QString relativeTarget = QDir(root()).relativeFilePath(target);
    const QString relativePackage = QDir(root()).relativeFilePath(package);
    // Besides those, only the desktop's trash gains the replaced package and
    // its record.
    const QString trashed = "data/Trash/files/" + QFileInfo(package).fileName();
    const QString record = "data/Trash/info/" + QFileInfo(package).fileName() + ".trashinfo";
    QStringList changes{"added " + relativeTarget, "added data", "added data/Trash", "added data/Trash/files",
                        "added " + trashed, "added data/Trash/info", "added " + record, "changed registry.reg",
                        "removed " + relativePackage};
    if (!plainId)
        changes.removeAll("changed registry.reg");
    EXPECT_EQ(differences(before, snapshot(root(), working)), changes);
    EXPECT_EQ(readBytes(window->state().settingsFile), settings);

    // The client's own value is untouched; the package's ID is one key name.
    EXPECT_EQ(registryValue("Software\\IncrediMail", "ApplicationPath"), clientFolder());
    const QString key = "Software\\IncrediMail\\Content\\" + QString::fromLatin1(content::contentKind(row.kind).registryName)
                        + u'\\' + row.id;
    EXPECT_EQ(registryValue(key, "Collection"), plainId ? std::optional<QString>(row.collection) : std::nullopt);
    EXPECT_EQ(registryValue(key, "Display"), plainId ? std::optional<QString>(row.title) : std::nullopt);

    QTemporaryDir unpacked;
    TCABFile reader;
    reader.setCABFile(target);
    reader.setTargetPath(unpacked.path());
    ASSERT_TRUE(reader.Decompress()) << reader.ErrorString().toStdString();
    EXPECT_EQ(iniValue(unpacked.path(), "General", "Collection"), row.collection);
    EXPECT_EQ(iniValue(unpacked.path(), "General", "Display"), row.title);
    EXPECT_EQ(iniValue(unpacked.path(), "General", "ID"), row.id);
    const QString fileEntry = iniValue(unpacked.path(), "General", "File");
    EXPECT_EQ(content::lowerAsciiLetters(fileEntry), made.front());
    for (QChar unsafe : {u'/', u'\\', u'"'})
        EXPECT_FALSE(fileEntry.contains(unsafe)) << fileEntry.toStdString();
    row.check(unpacked.path());
    expectWindowStillWorks(*window);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileConvert, ::testing::ValuesIn(convertRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A description value of a megabyte reads as the first 2047 characters, as
// the Windows call gives it.  Convert would name the new package after it: a
// name no file system takes.  Convert says so in a box of its own size and
// changes nothing, the registry entry included.
TEST_F(HostilePackageTest, AMegabyteDescriptionIsRefusedByConvertBeforeAnyChange)
{
    const QString package = hostilePackage(content::kindLetter);
    writeBytes(package, packageOf({}, contentIni(std::string(1 << 20, 'A'))));
    auto window = openWindow();
    const QString working = window->state().workingFolder;
    EXPECT_TRUE(select(*window, content::kindLetter, package).empty());
    EXPECT_EQ(window->edtOldCollection->text(), QString(2047, u'A'));
    const QByteArray description = readBytes(working + "/Content.ini");
    const Tree before = snapshot(root(), working);

    const std::vector<ShownBox> boxes = convert(*window, "Renamed");

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.front().text, content::nameTooLongMessage.arg(1 + 2047 + QByteArray("-Renamed.imf").size()));
    EXPECT_EQ(differences(before, snapshot(root(), working)), QStringList());
    EXPECT_EQ(readBytes(working + "/Content.ini"), description);
    EXPECT_TRUE(m_shell->calls().empty());
    expectWindowStillWorks(*window);
}

// A server on the loopback interface that counts who reaches it, over TCP
// and UDP.
class CountingServers
{
public:
    CountingServers()
    {
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                ++m_reached;
                socket->close();
            }
        });
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_reached;
            }
        });
        m_listening = m_tcp.listen(QHostAddress::LocalHost) && m_udp.bind(QHostAddress::LocalHost, 0);
    }
    bool listening() const { return m_listening; }
    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    int reached() const { return m_reached; }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_reached = 0;
    bool m_listening = false;
};

// With the user's leave for package scripts: a page whose script never ends
// and one that calls out over WebRTC and plain requests.  The window goes on
// answering, nobody outside hears from either page, and the settings file
// keeps its bytes.
TEST_F(HostilePackageTest, PagesThatLoopOrCallOutLeaveTheWindowAnswering)
{
    CountingServers servers;
    ASSERT_TRUE(servers.listening());
    const QString remote = QStringLiteral("127.0.0.1:%1").arg(servers.tcpPort());
    const QByteArray callingOut = QStringLiteral(R"(<html><body><img src="http://%1/p.png"><script>
fetch('http://%1/fetch').catch(function(){});
try {
  var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%2'},
      {urls: ['turn:127.0.0.1:%2?transport=udp', 'turn:%1?transport=tcp'], username: 'u', credential: 'p'}]});
  pc.createDataChannel('x');
  pc.onicegatheringstatechange = function(){ document.title = pc.iceGatheringState; };
  pc.createOffer().then(function(o){ return pc.setLocalDescription(o); });
} catch (e) { document.title = 'failed'; }
</script></body></html>)")
                                     .arg(remote)
                                     .arg(servers.udpPort())
                                     .toUtf8();
    const std::string ini = contentIni("Seasons");
    const QString looping = hostilePackage(content::kindLetter);
    writeBytes(looping, onlyEntries({entry("Content.ini", ini),
                                     entry("Flavor.htm", "<html><body><script>for(;;){}</script></body></html>")}));
    const QString calling = kindFolder(content::kindEcard) + "/calling.imf";
    writeBytes(calling, onlyEntries({entry("Content.ini", ini), entry("Flavor.htm", callingOut.toStdString())}));
    {
        auto window = makeWindow(); // makes the settings file
    }
    const QString settingsFile = settingsFolder() + "/Qbx.ini";
    platform::ProfileFile(settingsFile).writeString("Preview", "Scripts", "Yes");
    const QByteArray settings = readBytes(settingsFile);
    auto window = openWindow();
    ASSERT_TRUE(window->state().previewScripts);

    EXPECT_TRUE(select(*window, content::kindLetter, looping).empty());
    EXPECT_TRUE(select(*window, content::kindEcard, calling).empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->ContentHtmlPanel->title() == u"complete"; }, 30000))
        << window->ContentHtmlPanel->title().toStdString();
    QTest::qWait(500); // let any straggler arrive before counting
    EXPECT_EQ(servers.reached(), 0);
    EXPECT_EQ(readBytes(settingsFile), settings);
    expectWindowStillWorks(*window);
}

} // namespace

