/*
 * Builds one fixed light palette and lays it beneath the colours that widgets have set themselves.
 * applyFormPalette hands a window and its controls to adoptFormPalette, which starts from
 * formPalette and copies each widget's explicitly set brushes over it. setPaletteColour works
 * before or after that pass: a colour set earlier is kept as the widget's own, one set later
 * replaces the form's.
 */
#include "app/windows/formlook.h"

#include <QWidget>

QPalette formPalette()
{
    const QColor face(240, 240, 240);
    const QColor disabledText(109, 109, 109);
    QPalette palette;
    const auto both = [&palette](QPalette::ColorRole role, const QColor &colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    both(QPalette::Window, face);
    both(QPalette::WindowText, Qt::black);
    both(QPalette::Base, Qt::white);
    both(QPalette::AlternateBase, QColor(247, 247, 247));
    both(QPalette::ToolTipBase, QColor(255, 255, 225));
    both(QPalette::ToolTipText, Qt::black);
    both(QPalette::PlaceholderText, disabledText);
    both(QPalette::Text, Qt::black);
    both(QPalette::Button, face);
    both(QPalette::ButtonText, Qt::black);
    both(QPalette::BrightText, Qt::white);
    both(QPalette::Light, Qt::white);
    both(QPalette::Midlight, QColor(227, 227, 227));
    both(QPalette::Mid, QColor(160, 160, 160));
    both(QPalette::Dark, QColor(160, 160, 160));
    both(QPalette::Shadow, QColor(105, 105, 105));
    both(QPalette::Highlight, QColor(0, 120, 215));
    both(QPalette::HighlightedText, Qt::white);
    both(QPalette::Link, QColor(0, 0, 255));
    both(QPalette::LinkVisited, QColor(128, 0, 128));
    // Has to follow the calls above: they write with QPalette::All, which includes the disabled
    // group, and would turn these greys back to black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    return palette;
}

void applyFormPalette(QWidget *window)
{
    adoptFormPalette(window);
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // findChildren searches the whole tree, so it also returns dialogs owned by this window
        // and the controls in them; their window() is another one and they are passed over.
        if (control->window() == window)
            adoptFormPalette(control);
    }
}

// Every colour explicit: a palette that sets none counts as unset in Qt.
void adoptFormPalette(QWidget *control)
{
    const QPalette own = control->palette();
    QPalette palette = formPalette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            // A button given only a navy ButtonText keeps that navy and takes the remaining roles
            // from the form palette.
            if (own.isBrushSet(g, r))
                palette.setBrush(g, r, own.brush(g, r));
        }
    }
    control->setPalette(palette);
}

void setPaletteColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
    widget->setPalette(palette);
}
