// A package's page as a standard document: the samples' pages come out
// without a word from an independent validator (tidy), keep their look's
// parts (backgrounds, pictures, the text area), and a hostile page loses
// every script, handler, marker and reference that reaches elsewhere.
#include "content/standardpage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace content;

namespace {

// The package's files as the page names them; each becomes "parts/NAME".
content::StandardPage clean(const QString &page, const QStringList &files)
{
    PageReferences references;
    references.packageFile = [&files](const QString &reference) { return packageFileNamed(reference, files); };
    references.forElement = [](const QString &file) { return QStringLiteral("parts/") + file; };
    return standardPage(page, references, QStringLiteral("Fallback"));
}

// What tidy says of `html`: errors and warnings, one a line; empty when it
// has nothing to say.
QString tidySays(const QString &html)
{
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"), {QStringLiteral("-errors"), QStringLiteral("-q"), QStringLiteral("-utf8")});
    tidy.write(html.toUtf8());
    tidy.closeWriteChannel();
    if (!tidy.waitForFinished(30000))
        return QStringLiteral("tidy did not finish");
    return QString::fromUtf8(tidy.readAllStandardError() + tidy.readAllStandardOutput()).trimmed();
}

TEST(StandardPage, PackageReferencesAreFoundAsWindowsFindsThem)
{
    const QStringList files{"Sky~1.jpg", "BALLOON.GIF", "my picture.jpg", "Flavor.htm"};
    const struct {
        const char *reference;
        const char *file; // nullptr: none
    } rows[] = {
        {"Sky~1.jpg", "Sky~1.jpg"},     {"sky~1.JPG", "Sky~1.jpg"},        {"./balloon.gif", "BALLOON.GIF"},
        {"my%20picture.jpg", "my picture.jpg"}, {" BALLOON.GIF ", "BALLOON.GIF"}, {"../BALLOON.GIF", nullptr},
        {"sub/BALLOON.GIF", nullptr},   {"sub\\BALLOON.GIF", nullptr},     {"/etc/passwd", nullptr},
        {"BALLOON.GIF?x=1", nullptr},   {"", nullptr},                     {"..", nullptr},
        {"missing.gif", nullptr},
    };
    for (const auto &row : rows) {
        const std::optional<QString> found = packageFileNamed(QString::fromUtf8(row.reference), files);
        if (row.file) {
            EXPECT_EQ(found, std::optional<QString>(QString::fromUtf8(row.file))) << row.reference;
        } else {
            EXPECT_FALSE(found.has_value()) << row.reference << " -> " << found.value_or(QString()).toStdString();
        }
    }
}

// Everything a hostile page might carry into a template, each in a form the
// pages' day used; none of it may survive, and each is said.
TEST(StandardPage, AHostilePageKeepsNothingThatRunsOrReachesOut)
{
    const QString page = QStringLiteral(R"page(<HTML><HEAD>
<META http-equiv=refresh content="0; url=http://evil.example/">
<LINK rel=stylesheet href="https://evil.example/x.css">
<X-FLAVOR><X-FILE>x.imf</X-FILE><X-FCOL>Col
</X-FCOL><X-FDIS>Title</X-FDIS></X-FLAVOR>
<STYLE>@import url(http://evil.example/y.css); BODY { background: url(http://evil.example/bg.gif); width: expression(alert(1)); }
</STYLE>
<SCRIPT language=JavaScript>alert('in head')</SCRIPT>
</HEAD>
<BODY onload="alert(1)" background="http://evil.example/bg.jpg">
<IMG src="http://evil.example/track.gif" onerror="alert(2)">
<IMG SRC='//evil.example/proto.gif'>
<IMG src="../../../../etc/passwd">
<A href="javascript:alert(3)">click</A> <A href="vbscript:msgbox(1)">vb</A>
<IFRAME src="http://evil.example/"></IFRAME>
<OBJECT classid="clsid:x"><PARAM name=x value=y></OBJECT>
<EMBED src="x.swf"><BGSOUND src="tune.mid">
<DIV style="background-image: url('https://evil.example/z.png'); behavior: url(x.htc)">text</DIV>
<X-FCOL>Visible collection</X-FCOL>
<SCRIPT>document.write('<scr' + 'ipt>')</SCRIPT>
<DIV id=TextArea>&nbsp;</DIV>
</BODY></HTML>)page");
    const content::StandardPage result = clean(page, {QStringLiteral("tune.mid")});
    const QString lower = result.html.toLower();
    for (const char *forbidden : {"<script", "alert", "onload", "onerror", "evil.example", "javascript:", "vbscript:",
                                  "expression", "behavior", "@import", "<iframe", "<object", "<embed", "<bgsound",
                                  "x-flavor", "x-fcol", "x-fdis", "x-file", "refresh", "passwd", "<param"})
        EXPECT_FALSE(lower.contains(QLatin1String(forbidden))) << forbidden << "\n" << result.html.toStdString();
    EXPECT_TRUE(result.html.contains(QStringLiteral("Visible collection"))) << "a marker's text is resolved";
    EXPECT_TRUE(result.html.contains(QStringLiteral("id=\"TextArea\""))) << "the place to write stays";
    const QString said = result.dropped.join(QStringLiteral("\n"));
    for (const char *named : {"a script", "event handler (onload)", "event handler (onerror)", "evil.example/track.gif",
                              "a script in a link", "active content (iframe)", "a script in a style",
                              "a style sheet from elsewhere", "an automatic reload", "does not hold"})
        EXPECT_TRUE(said.contains(QLatin1String(named))) << named << " not said in:\n" << said.toStdString();
    EXPECT_TRUE(result.files.isEmpty()) << "the sound is not the page's to show";
}

// A page built to stall its reader: millions of unclosed elements with
// stray end tags after them, and a style of a megabyte without a ";".  It
// is written at a depth browsers also stop at, and the style left out.
TEST(StandardPage, APageBuiltToStallItsReaderIsReadInTime)
{
    QString page = QStringLiteral("<html><body>");
    page += QStringLiteral("<div>").repeated(200000) + QStringLiteral("</span>").repeated(200000);
    page += QStringLiteral("<p style=\"color:") + QString(1 << 20, u'a') + QStringLiteral("\">text</p>");
    page += QStringLiteral("<table cellpadding=3><tr><td>cell</td></tr></table></body></html>");
    const content::StandardPage result = clean(page, {});
    EXPECT_EQ(result.html.count(QStringLiteral("<div>")), 512);
    EXPECT_EQ(result.html.count(QStringLiteral("</div>")), 512);
    EXPECT_FALSE(result.html.contains(QStringLiteral("aaaa")));
    EXPECT_TRUE(result.html.contains(QStringLiteral("text"))) << "past the depth, text stays";
    EXPECT_TRUE(result.dropped.join(u'\n').contains(QStringLiteral("a style too long to read")));
}

// The presentational attributes of the pages' day become CSS, and every
// picture the page shows is handed to the caller under its package name.
TEST(StandardPage, ThePagesDayLooksBecomeCss)
{
    const QString page = QStringLiteral(R"page(<HTML><BODY background="Sky~1.jpg" bgColor=#ffffff text=003366 leftMargin=60 topMargin=20>
<CENTER><FONT face="Comic Sans MS" color=red size=5>Hi</FONT></CENTER>
<TABLE width="100%" border=0 cellPadding=4 cellSpacing=0 align=center><TR><TD vAlign=top align=right nowrap>
<IMG src="SUN.gif" width=48 height=48 border=0 hspace=12 align=left></TD></TR></TABLE>
<P align=center>para</BODY></HTML>)page");
    const content::StandardPage result = clean(page, {QStringLiteral("Sky~1.jpg"), QStringLiteral("sun.gif")});
    for (const char *expected : {"background-image: url('parts/Sky~1.jpg')", "background-color: #ffffff",
                                 "color: #003366", "margin-left: 60px", "margin-right: 60px", "margin-top: 20px",
                                 "margin-bottom: 20px",
                                 "<div style=\"text-align: center\">", "font-family: Comic Sans MS", "color: red",
                                 "font-size: x-large", "width: 100%", "border: 0", "border-spacing: 0px",
                                 "margin-left: auto", "vertical-align: top", "text-align: right",
                                 "white-space: nowrap", "padding: 4px", "src=\"parts/sun.gif\"", "width=\"48\"",
                                 "float: left", "alt=\"\""})
        EXPECT_TRUE(result.html.contains(QLatin1String(expected))) << expected << "\n" << result.html.toStdString();
    EXPECT_EQ(result.files, (QStringList{"Sky~1.jpg", "sun.gif"}));
    EXPECT_EQ(tidySays(result.html), QString()) << result.html.toStdString();
}

// Every letter and e-card of the shared samples comes out as a document
// tidy has nothing to say about, with every picture of the page kept.
TEST(StandardPage, EverySamplePageIsStandardHtml)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    const QString samples = QStringLiteral(QUILLBOX_SHARED_DIR "/samples");
    QFile manifestFile(samples + "/manifest.json");
    if (!manifestFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no shared sample packages";
    int pages = 0;
    for (const QJsonValue &value : QJsonDocument::fromJson(manifestFile.readAll()).object()["packages"].toArray()) {
        const QString relative = value.toObject()["path"].toString();
        if (!relative.endsWith(QLatin1String(".imf")))
            continue;
        SCOPED_TRACE(relative.toStdString());
        QTemporaryDir unpacked;
        QProcess cabextract;
        cabextract.start(QStringLiteral("cabextract"), {"-q", "-d", unpacked.path(), samples + u'/' + relative});
        ASSERT_TRUE(cabextract.waitForFinished(30000));
        const QStringList files = QDir(unpacked.path()).entryList(QDir::Files);
        QFile flavor(unpacked.filePath(QStringLiteral("Flavor.htm")));
        ASSERT_TRUE(flavor.open(QIODevice::ReadOnly));
        QStringDecoder windows1252("windows-1252");
        const content::StandardPage result = clean(windows1252(flavor.readAll()), files);
        ++pages;
        EXPECT_EQ(tidySays(result.html), QString()) << result.html.toStdString();
        EXPECT_TRUE(result.dropped.isEmpty()) << result.dropped.join("; ").toStdString();
        EXPECT_TRUE(result.html.contains(QStringLiteral("id=\"TextArea\"")));
        EXPECT_FALSE(result.html.contains(QStringLiteral("X-F"), Qt::CaseInsensitive));
        static const QRegularExpression picture(QStringLiteral("\\.(gif|jpg|bmp)$"), QRegularExpression::CaseInsensitiveOption);
        EXPECT_FALSE(result.files.isEmpty());
        for (const QString &file : result.files)
            EXPECT_TRUE(picture.match(file).hasMatch()) << file.toStdString();
    }
    EXPECT_GT(pages, 0);
}

} // namespace
