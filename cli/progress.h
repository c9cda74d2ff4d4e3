#pragma once
// How a batch reports: on a terminal a bar that the finished packages' lines
// scroll past; elsewhere (a pipe, a log file) one plain line per package.
#include <QString>

#include <mutex>

namespace cli {

class BatchProgress
{
public:
    // `total` packages; the bar only when `terminal`.
    BatchProgress(int total, bool terminal);
    ~BatchProgress();
    BatchProgress(const BatchProgress &) = delete;
    BatchProgress &operator=(const BatchProgress &) = delete;

    // One package is done: `line` goes to stdout, or `error` to stderr.
    // Safe to call from several threads.
    void finished(const QString &line, const QString &error);

    // True when stdout is a terminal.
    static bool stdoutIsTerminal();

private:
    void drawBar();
    void clearBar();

    std::mutex m_mutex;
    const int m_total;
    int m_done = 0;
    const bool m_terminal;
};

} // namespace cli
