/*
 * Keeps the report of the last conversion, joins the desktop's hand-over answer to it and carries
 * out the page's actions. The result and the answer can come in either order: an answer that finds
 * no report waits in m_earlyAnswer until converted() compares its path. Later answers and an undo
 * send the changed report to the page through show(), while converted() and forget() change the
 * state without calling it.
 */
#include "app/windows/lastconvert.h"

#include "content/convertpackage.h"
#include "platform/desktop/desktopentry.h"
#include "platform/desktop/shellopen.h"
#include "platform/registry/registry.h"
#include "platform/registry/registrystore.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Makes two spellings of one path comparable: "/a/b/../c" and "/a/c" both become "/a/c". Symbolic
// links are not resolved.
QString cleanPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

LastConvert::LastConvert(std::shared_ptr<platform::ShellOpener> shell, std::function<quintptr()> ownerWindow,
                         std::function<void(const QString &)> show, QObject *parent)
    : QObject(parent)
    , m_shell(std::move(shell))
    , m_ownerWindow(std::move(ownerWindow))
    , m_show(std::move(show))
{
}

void LastConvert::converted(const content::ConvertResult &result)
{
    content::ConvertReport report;
    report.targetPath = result.targetPath;
    report.problems = result.warnings;
    report.undoOffered = result.undo.possible();
    if (m_earlyAnswer && m_earlyAnswer->targetPath == cleanPath(result.targetPath)) {
        report.handOver = m_earlyAnswer->handOver;
        report.handler = m_earlyAnswer->handler;
    }
    // Dropped whether it matched or not, so it cannot attach itself to a later conversion.
    m_earlyAnswer.reset();
    m_report = report;
    m_undo = result.undo;
}

void LastConvert::forget()
{
    m_report.reset();
    m_undo = {};
}

void LastConvert::handOverAnswered(const platform::HandOverAnswer &answer)
{
    content::ConvertReport told;
    told.targetPath = cleanPath(answer.path);
    switch (answer.outcome) {
    case platform::HandOverAnswer::Outcome::Opened:
        told.handOver = content::ConvertReport::HandOver::Opened;
        break;
    case platform::HandOverAnswer::Outcome::KeptHere:
        told.handOver = content::ConvertReport::HandOver::KeptHere;
        break;
    case platform::HandOverAnswer::Outcome::Failed:
        told.handOver = content::ConvertReport::HandOver::Failed;
        break;
    }
    // A desktop entry's ID is the desktop's name for the program; its Name
    // is the user's.
    told.handler = answer.handler.endsWith(QLatin1String(".desktop")) ? platform::desktopEntryName(answer.handler)
                                                                       : answer.handler;
    if (!m_report) {
        m_earlyAnswer = told;
        return;
    }
    // The answer to an earlier conversion, or to opening a folder, is not
    // this report's.
    if (cleanPath(m_report->targetPath) != told.targetPath || m_report->undone)
        return;
    m_report->handOver = told.handOver;
    m_report->handler = told.handler;
    show();
}

void LastConvert::act(const QString &action)
{
    // A link followed after forget() has nothing to act on.
    if (!m_report)
        return;
    if (action == QLatin1String(content::openFolderAction)) {
        // The package's folder is opened, not the package itself.
        m_shell->open(QFileInfo(m_report->targetPath).absolutePath(), m_ownerWindow());
    } else if (action == QLatin1String(content::copyPathAction)) {
        QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(m_report->targetPath));
    } else if (action == QLatin1String(content::undoAction) && m_report->undoOffered) {
        // Once only: a second click finds nothing left to undo.
        m_report->undoOffered = false;
        // The offer is already withdrawn at this point, so an undo that fails is not offered
        // again. Once `undone` is set, handOverAnswered ignores answers that still arrive for this
        // package.
        m_report->undone = content::undoConvert(m_undo, *platform::defaultRegistryStore());
        m_undo = {};
        show();
    }
}

QString LastConvert::script() const
{
    return m_report ? content::convertReportScript(*m_report) : QString();
}

void LastConvert::show()
{
    if (m_report)
        m_show(script());
}
