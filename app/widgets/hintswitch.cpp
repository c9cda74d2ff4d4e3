/*
 * Keeps the switch as a dynamic property on the control itself, which one shared event filter
 * reads when a tooltip is requested.
 */
#include "app/widgets/hintswitch.h"

#include <QEvent>
#include <QWidget>

namespace {

constexpr char showHintProperty[] = "quillboxShowHint";

// Swallows the tooltip request of every control whose hint is switched off.
class HintFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            return !watched->property(showHintProperty).toBool();
        return false;
    }
};

HintFilter &hintFilter()
{
    static HintFilter filter;
    return filter;
}

} // namespace

void setShowHint(QWidget *control, bool show)
{
    control->setProperty(showHintProperty, show);
    // However often a control is switched, the filter stays installed on it once.
    control->removeEventFilter(&hintFilter());
    control->installEventFilter(&hintFilter());
}

bool showsHint(const QWidget *control)
{
    const QVariant value = control->property(showHintProperty);
    // A control never given to setShowHint has no such property and counts as showing its hint.
    return !value.isValid() || value.toBool();
}
