#pragma once
// The last Convert as the start page reports it, until the next Select: the
// report (convertreport.h) kept up to date as the desktop answers the
// hand-over, and the page's actions carried out: open the new package's
// folder, copy its path, undo the conversion.
#include "content/convertreport.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace content {
struct ConvertResult;
}
namespace platform {
struct HandOverAnswer;
class ShellOpener;
} // namespace platform

class LastConvert : public QObject
{
    Q_OBJECT
public:
    // `show` puts a report's script on the start page; `shell` opens the
    // folder; `ownerWindow` is the window the opening is asked for.
    LastConvert(std::shared_ptr<platform::ShellOpener> shell, std::function<quintptr()> ownerWindow,
                std::function<void(const QString &script)> show, QObject *parent = nullptr);

    // A conversion has ended; the report starts from its result.
    void converted(const content::ConvertResult &result);
    // A new package is shown: the report and its undo are gone.
    void forget();
    // The desktop's answer to a hand-over, whichever it was for.
    void handOverAnswered(const platform::HandOverAnswer &answer);
    // An action link of the start page was followed.
    void act(const QString &action);

    const std::optional<content::ConvertReport> &report() const { return m_report; }
    // The script that shows the report on the start page; empty without one.
    QString script() const;

private:
    void show();

    std::shared_ptr<platform::ShellOpener> m_shell;
    std::function<quintptr()> m_ownerWindow;
    std::function<void(const QString &)> m_show;
    std::optional<content::ConvertReport> m_report;
    content::ConvertUndo m_undo;
    // An opener that starts the handler itself answers before the
    // conversion returns: the answer waits here for its report.
    std::optional<content::ConvertReport> m_earlyAnswer;
};
