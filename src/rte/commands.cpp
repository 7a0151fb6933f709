/*
 * Copies an invisible widget's enabled state to its action, at construction and at each later
 * change while the action exists.
 */
#include "commands.h"

#include <QAction>
#include <QEvent>

CommandControl::CommandControl(QAction* action, QWidget* parent)
    : QWidget(parent), action_(action) {
    setObjectName(action->objectName());
    hide();
    action->setEnabled(isEnabled());
}

void CommandControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && action_)
        action_->setEnabled(isEnabled());
    QWidget::changeEvent(event);
}
