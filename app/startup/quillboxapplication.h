#pragma once
// The application object.  It is the one place where an error raised inside
// an event handler is shown: the standard error box with the error's text,
// after which the program goes on.
#include <QApplication>
#include <exception>
#include <utility>

class QuillboxApplication : public QApplication
{
    Q_OBJECT
public:
    QuillboxApplication(int &argc, char **argv);

    // Catches what a handler let through, so that no error ends the program.
    bool notify(QObject *receiver, QEvent *event) override;
};

// Where Debian's fonts-wine puts Wine's fonts.
inline constexpr char wineFontFolder[] = "/usr/share/wine/fonts/";

// Makes "Tahoma" name the system's Tahoma, or else Wine's metric-compatible
// one; false when there is neither.
bool useMetricTahoma();

// The standard error box: caption "Quillbox", the error's text, one OK.
void ShowErrorBox(const QString &text);
void ShowException(std::exception_ptr error);

// Runs `handler`; an error it raises ends it there and is shown in the
// standard error box.  Handlers connected to widgets' signals run through
// this, so the error never has to cross Qt's own frames.
template <typename Handler> void runHandler(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// Tooltips drawn as the program's hint windows: a navy border round the text
// in Arial 10 pt.
void applyHintStyle(QApplication &application);
