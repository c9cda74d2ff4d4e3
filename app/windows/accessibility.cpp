#include "app/windows/accessibility.h"

#include "app/widgets/radiogroup.h"
#include "app/windows/attentionwindow.h"
#include "app/windows/UnitMain.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr char decorativeProperty[] = "quillboxDecorative";

// A container that lists only the children a user can meet: shown and not
// mere drawing.  Hidden controls (the design's hidden edits, the sound
// buttons of other kinds) come back when they are shown.
class FilteredContainer : public QAccessibleWidget
{
public:
    FilteredContainer(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> list = children();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(children().indexOf(static_cast<QWidget *>(child->object())));
    }

protected:
    QList<QWidget *> children() const
    {
        QList<QWidget *> list;
        for (QObject *object : widget()->children()) {
            auto *control = qobject_cast<QWidget *>(object);
            if (control && !control->isWindow() && !control->isHidden() && !isDecorative(control))
                list.append(control);
        }
        return list;
    }
};

// The notice and warning windows: an alert named by its caption whose
// description is the message, every line of it, so that a screen reader
// announces it in one piece.
class AttentionAccessible : public FilteredContainer
{
public:
    explicit AttentionAccessible(AttentionWindow *window) : FilteredContainer(window, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *window = static_cast<const AttentionWindow *>(widget());
        if (kind == QAccessible::Description || kind == QAccessible::Value)
            return window->messageText();
        if (kind == QAccessible::Name)
            return window->windowTitle();
        return FilteredContainer::text(kind);
    }
};

// The application, with the windows a user can meet as its children.  Qt's
// own lists every top-level window, among them the hidden one each web view
// draws into, which a screen reader shows as a stray "Offscreen" frame.
class ApplicationAccessible : public QAccessibleObject
{
public:
    explicit ApplicationAccessible(QObject *application) : QAccessibleObject(application) {}

    QAccessibleInterface *parent() const override { return nullptr; }
    int childCount() const override { return static_cast<int>(windows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QObject *> list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (!window)
            return nullptr;
        for (QObject *shown : windows()) {
            if (shown == window || (shown->isWidgetType() && static_cast<QWidget *>(shown)->windowHandle() == window))
                return QAccessible::queryAccessibleInterface(shown);
        }
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QGuiApplication::applicationDisplayName() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    // Shown top-level windows, as their widgets where they have one.
    static QList<QObject *> windows()
    {
        QList<QObject *> list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible())
                continue;
            QObject *shown = window;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window)
                    shown = widget;
            }
            list.append(shown);
        }
        return list;
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (object && object == qApp && className == QLatin1String(object->metaObject()->className()))
        return new ApplicationAccessible(object);
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(TfrmMain::staticMetaObject.className()))
        return new FilteredContainer(widget, QAccessible::Window);
    if (auto *attention = qobject_cast<AttentionWindow *>(object);
        attention && className == QLatin1String(object->metaObject()->className()))
        return new AttentionAccessible(attention);
    if (className == QLatin1String(RadioGroup::staticMetaObject.className()))
        return new FilteredContainer(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    QAccessible::installFactory(accessibleFactory);
}

void setDecorative(QWidget *control)
{
    control->setProperty(decorativeProperty, true);
}

bool isDecorative(const QWidget *control)
{
    return control->property(decorativeProperty).toBool();
}
