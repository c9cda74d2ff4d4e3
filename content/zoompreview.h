#pragma once
// The full-screen preview: where its controls go on a given work area, and
// what it shows.  The window (TfrmZoom) applies this at every activation.
#include <QRect>
#include <QtGlobal>
#include <QSize>
#include <QString>

namespace content {

// Translated in the window's context.
inline constexpr char zoomCaption[] = QT_TRANSLATE_NOOP("TfrmZoom", "Content Preview");
inline constexpr char zoomCloseCaption[] = QT_TRANSLATE_NOOP("TfrmZoom", "Close Preview");

// The values the window takes from the main window when it is made.
struct ZoomRequest
{
    QString previewTarget; // edtFilename's text: a local file, or empty
    // The folders whose files the preview's sandbox may read.
    QString programFolder;
    QString workingFolder;
    // [Preview] Scripts as the main window read it: the full preview lets
    // package pages run their scripts exactly when the main preview does.
    bool scriptsEnabled = false;
};

struct ZoomLayout
{
    QRect window;   // outer frame, at the screen's top-left corner
    QRect gradient;
    QRect browser;
    QRect closeButton;
};

// The layout for a work area of W x H: the window W x H at 0, 0, the browser
// at 16, 16 with W - 32 by H - 105, and the 80 x 25 button centred, its left
// the half of W rounded to even less 40 and its top H - 73.
ZoomLayout zoomLayout(const QSize &workArea);

} // namespace content
