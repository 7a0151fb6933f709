#pragma once

// Internal to the engine: a form's actions (menu entries, with their
// shortcuts) as controls. An action that carries a control identifier is
// held by an invisible widget of this class, which is the control: dimming
// it dims the action (its menu entry and its shortcut), and triggering the
// action is a commit for the control's callback.

#include <QPointer>
#include <QWidget>

class QAction;

class CommandControl : public QWidget {
    Q_OBJECT
public:
    CommandControl(QAction* action, QWidget* parent);
    QAction* action() const { return action_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<QAction> action_;
};
