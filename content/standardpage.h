#pragma once
// A package's page as a standard HTML document that any browser or mail
// client shows as the preview does: the mail client's private markers
// (<X-FLAVOR>, <X-FILE>, <X-FCOL>, <X-FDIS> and the like) resolved to their
// text or removed with the metadata block; the presentational attributes of
// the pages' day (bgColor, background, leftMargin, align, cellPadding,
// <CENTER>, <FONT> ...) written as the CSS they stand for; references to the
// package's files handed to the caller, who decides what they become (a
// data: URI, a cid: part, a file beside the page).  Scripts, event handlers,
// active content and every reference that would reach the network are left
// out, each named in `dropped`: a template that carries them is blocked or
// dangerous in every mail client.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace content {

struct StandardPage
{
    QString html;         // a whole document, UTF-8 declared
    QStringList dropped;  // what was left out, one short description each
    QStringList files;    // the package's files the page refers to, as named in the package
    QStringList sounds;   // the package's files its background sound plays (not referred to)
};

// The file among `files` (a package's top-level names) that a page's
// reference names: letter case ignored, as on the Windows the pages were
// made for; "./", "%20" and "\\" read as a browser reads them.  A reference
// into a sub-folder, out of the package or with a query names nothing.
std::optional<QString> packageFileNamed(const QString &reference, const QStringList &files);

// How a page's references are written.  Mail clients resolve cid: in
// <img src> and in the background attribute, which they still read, but not
// inside CSS: a message keeps background attributes and writes CSS's
// pictures another way.
struct PageReferences
{
    // For a reference as the page writes it (letter case, "~", "./", "%20"
    // as written), the package's own file it names, or nothing.
    std::function<std::optional<QString>(const QString &)> packageFile;
    // The reference the document uses for a package file.
    std::function<QString(const QString &file)> forElement;
    // The same inside CSS; forElement where not given.
    std::function<QString(const QString &file)> forStyle;
    // A background attribute stays one (for mail) instead of becoming CSS.
    bool backgroundAttributes = false;
};

// `page` is the page's text, already decoded; `title` is used where the page
// has none.
StandardPage standardPage(const QString &page, const PageReferences &references, const QString &title);

} // namespace content
