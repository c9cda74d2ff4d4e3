// bench_firstwindow ROUNDS NAME -- COMMAND... [-- NAME -- COMMAND...]: starts
// each command in turn, ROUNDS times, and times it from the start until X
// maps its first top-level window (told by the _NET_WM_PID the window
// carries); then ends it.  Prints each command's median in milliseconds and
// each one's ratio to the last.  DISPLAY must name the display to use,
// without a window manager, so that a mapped window is the program's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Command
{
    std::string name;
    std::vector<char *> argv;
    std::vector<double> ms;
};

long pidOf(Display *display, Window window)
{
    static const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data && items == 1)
        pid = long(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

// Milliseconds from the start of `command` to its first mapped window, or
// a negative number when none came within a minute.
double once(Display *display, Command &command)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(command.argv[0], command.argv.data());
        _exit(127);
    }
    double elapsed = -1;
    while (elapsed < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && pidOf(display, event.xmap.window) == pid) {
                elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        if (elapsed >= 0 || std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_firstwindow ROUNDS NAME -- COMMAND... [-- NAME -- COMMAND...]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc;) {
        Command command;
        command.name = argv[i++];
        if (i >= argc || std::strcmp(argv[i], "--") != 0)
            return 2;
        for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
            command.argv.push_back(argv[i]);
        command.argv.push_back(nullptr);
        if (i < argc)
            ++i;
        commands.push_back(std::move(command));
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_firstwindow: no display\n");
        return 1;
    }
    // A first start of each that is not counted: the libraries come from disk.
    for (Command &command : commands)
        once(display, command);
    for (int r = 0; r < rounds; ++r)
        for (Command &command : commands) {
            const double ms = once(display, command);
            if (ms < 0) {
                std::fprintf(stderr, "bench_firstwindow: %s showed no window\n", command.name.c_str());
                return 1;
            }
            command.ms.push_back(ms);
        }
    const double last = median(commands.back().ms);
    for (const Command &command : commands)
        std::printf("%-10s first window after %7.1f ms (median of %d), %.2f of %s's\n", command.name.c_str(),
                    median(command.ms), rounds, median(command.ms) / last, commands.back().name.c_str());
    XCloseDisplay(display);
    return 0;
}
