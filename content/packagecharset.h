#pragma once
// What characters a package's texts can take.  Convert writes the new
// collection and title into Content.ini and the marker lines of Flavor.htm,
// and the mail client reads both in the system's ANSI code page, a browser
// the page in the charset it declares.  A file written in any other encoding
// shows other characters to every reader, so the new texts must fit the
// encodings the files are read in, and where they do not, the user is told
// which characters do not fit and offered their nearest form.
#include "platform/files/textencoding.h"

#include <QString>
#include <QStringView>

namespace content {

struct PackageCharset
{
    // The narrowest of what Content.ini and Flavor.htm hold: Ascii,
    // Windows1252 or Utf8 (anything).
    platform::TextEncoding holds = platform::TextEncoding::Windows1252;
    // What Flavor.htm becomes when it holds no 8-bit text yet: UTF-8 when
    // the page declares it, else Windows-1252.
    platform::TextEncoding pageAsciiBecomes = platform::TextEncoding::Windows1252;
};

// The package unpacked in `workingFolder`.  Content.ini holds what its
// encoding holds (Windows-1252 for an ASCII or 8-bit file).  The page holds
// what both its bytes and its declared charset hold: a page whose bytes are
// UTF-8 but which declares windows-1252 (or any charset Quillbox does not
// write, such as windows-1250) is shown by browsers in that charset, so only
// ASCII reads the same there.
PackageCharset packageCharset(const QString &workingFolder);

// The charset a page's <meta> declares, lowered; empty when it declares none.
QString declaredCharset(QStringView page);

// The characters of `text` that `encoding` cannot hold, each once, in the
// order they first appear.
QString charactersNotHeld(QStringView text, platform::TextEncoding encoding);

// `text` with each character `encoding` cannot hold replaced by its nearest
// form: the letter without its accents ("ź" → "z"), a few letters and signs
// by what they are written as ("Ł" → "L", "œ" → "oe", "€" → "EUR", "–" → "-"),
// "?" when there is none.
QString nearestForm(QStringView text, platform::TextEncoding encoding);

// "Ł (U+0141), ź (U+017A)": the characters for a message.
QString describeCharacters(QStringView characters);

} // namespace content
