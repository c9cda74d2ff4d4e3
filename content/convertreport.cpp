/*
 * Turns a ConvertReport into one line of script for the start page. reportData picks texts, path
 * and links for the state the report is in: converted, undone, or undo failed. fillScript is a
 * fixed function that builds page elements from such an object, and convertReportScript joins the
 * two into a call. The JSON keys are the contract between the C++ and the script, so a key renamed
 * on one side must be renamed on the other.
 */
#include "content/convertreport.h"

#include "content/texts.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace content {
namespace {

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it as it is. The
// constants below therefore stay untranslated until translated() is called on them while a report
// is built.
const char *const convertedHeading = QT_TRANSLATE_NOOP("content", "The package was converted");
const char *const undoneHeading = QT_TRANSLATE_NOOP("content", "The conversion was undone");
const char *const notUndoneHeading = QT_TRANSLATE_NOOP("content", "The conversion could not be undone");
const char *const newPackageLabel = QT_TRANSLATE_NOOP("content", "New package:");
const char *const askingText = QT_TRANSLATE_NOOP("content", "Asking the desktop which program takes it\u2026");
// %1 the program's name.
const char *const openedText = QT_TRANSLATE_NOOP("content", "Handed over to %1.");
const char *const openedUnnamedText = QT_TRANSLATE_NOOP("content", "Handed over to the desktop's program for it.");
const char *const keptHereText =
    QT_TRANSLATE_NOOP("content", "Not opened: Quillbox itself opens this type here, so the package waits in its "
                                 "folder for the mail client.");
const char *const failedText = QT_TRANSLATE_NOOP(
    "content", "The desktop could not open it; the package waits in its folder for the mail client.");
const char *const problemsHeading = QT_TRANSLATE_NOOP("content", "What could not be done:");
const char *const openFolderText = QT_TRANSLATE_NOOP("content", "Open folder");
const char *const copyPathText = QT_TRANSLATE_NOOP("content", "Copy path");
const char *const undoText = QT_TRANSLATE_NOOP("content", "Undo");

// Used only while there is no undo result; after an undo the same place on the page shows the
// undo's message.
QString handOverText(const ConvertReport &report)
{
    switch (report.handOver) {
    case ConvertReport::HandOver::Asking:
        return translated(askingText);
    case ConvertReport::HandOver::Opened:
        // The desktop may not have said which program it started; an empty name takes the wording
        // without %1.
        return report.handler.isEmpty() ? translated(openedUnnamedText) : translated(openedText).arg(report.handler);
    case ConvertReport::HandOver::KeptHere:
        return translated(keptHereText);
    case ConvertReport::HandOver::Failed:
        return translated(failedText);
    }
    // The switch has no default, so a compiler can warn when a new HandOver value lacks a text.
    return {};
}

// Makes one link: the name undo becomes the href quillbox:undo, with the translated text as its
// label.
QJsonObject action(const char *name, const char *text)
{
    return {{QStringLiteral("href"), QLatin1String(ownActionScheme) + u':' + QLatin1String(name)},
            {QStringLiteral("text"), translated(text)}};
}

QJsonObject reportData(const ConvertReport &report)
{
    QJsonObject data;
    // Once undone, the new package is gone: the message names what is back.
    if (!report.undone || !report.undone->undone) {
        data.insert(QStringLiteral("pathLabel"), translated(newPackageLabel));
        data.insert(QStringLiteral("path"), QDir::toNativeSeparators(report.targetPath));
    }
    // Starts with what Convert could not do; once an undo was tried, the undo's own problems
    // replace this list.
    QStringList problems = report.problems;
    QJsonArray actions;
    if (!report.undone) {
        data.insert(QStringLiteral("heading"), translated(convertedHeading));
        data.insert(QStringLiteral("handover"), handOverText(report));
        actions << action(openFolderAction, openFolderText) << action(copyPathAction, copyPathText);
        // The note on what undo cannot restore goes with the link, so the user reads it before
        // choosing.
        if (report.undoOffered) {
            actions << action(undoAction, undoText);
            data.insert(QStringLiteral("note"), translated(undoIndexNote));
        }
    } else {
        data.insert(QStringLiteral("heading"), translated(report.undone->undone ? undoneHeading : notUndoneHeading));
        data.insert(QStringLiteral("handover"), report.undone->message);
        problems = report.undone->problems;
        // After a successful undo there is no package left to open or copy, so no links remain.
        // After a failed one it is still there, and its two links stay, without another undo.
        if (report.undone->undone)
            data.insert(QStringLiteral("note"), translated(undoIndexNote));
        else
            actions << action(openFolderAction, openFolderText) << action(copyPathAction, copyPathText);
    }
    // The key is left out when there is nothing to list: the script tests r.problems, and an empty
    // array counts as true there, which would show a heading over an empty list.
    if (!problems.isEmpty()) {
        data.insert(QStringLiteral("problemsHeading"), translated(problemsHeading));
        data.insert(QStringLiteral("problems"), QJsonArray::fromStringList(problems));
    }
    // Set even when empty, because the script reads r.actions.length without a test.
    data.insert(QStringLiteral("actions"), actions);
    return data;
}

// Builds the report from data alone: text through textContent, links from
// the program's own list.  Answers whether the page had the element.
const char *const fillScript = R"js(
(function (r) {
  var box = document.getElementById('outcome');
  if (!box) return false;
  function add(parent, tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }
  box.textContent = '';
  add(box, 'h2', '', r.heading);
  if (r.path) {
    var where = add(box, 'p', 'path');
    add(where, 'span', 'label', r.pathLabel + ' ');
    add(where, 'code', '', r.path);
  }
  add(box, 'p', 'handover', r.handover);
  if (r.problems) {
    add(box, 'p', 'problems-heading', r.problemsHeading);
    var list = add(box, 'ul', 'problems');
    r.problems.forEach(function (t) { add(list, 'li', '', t); });
  }
  if (r.actions.length) {
    var actions = add(box, 'p', 'actions');
    r.actions.forEach(function (a) { add(actions, 'a', 'action', a.text).href = a.href; });
  }
  if (r.note) add(box, 'p', 'note', r.note);
  box.hidden = false;
  document.body.classList.add('reported');
  return true;
})
)js";

} // namespace

QString convertReportScript(const ConvertReport &report)
{
    // JSON serves directly as the script's argument: the result has the form (function (r)
    // {...})({...}); and its value is the function's true or false. All variable text passes
    // through the JSON writer, which does the quoting.
    const QByteArray data = QJsonDocument(reportData(report)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(fillScript).trimmed() + u'(' + QString::fromUtf8(data) + u')' + u';';
}

} // namespace content
