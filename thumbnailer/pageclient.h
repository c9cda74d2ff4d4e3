#pragma once
// The thumbnailer's side of the page service: asks it to draw a page and,
// when no service answers, starts one.
#include "pageprotocol.h"

#include <QDeadlineTimer>
#include <QString>

namespace thumbnail {

// The service's reply to `request`, or nothing with `error` set when no
// service could be reached or it did not answer before `deadline` (then
// `timedOut` is set too).  `serviceProgram` is started (detached, so that it
// outlives this process) when none runs for the sandbox mode.
std::optional<PageReply> askPageService(const PageRequest &request, bool noSandbox, const QString &serviceProgram,
                                        QDeadlineTimer deadline, QString &error, bool &timedOut);

} // namespace thumbnail
