#pragma once

// Internal to the engine: the check-mark list as a form's list widget.

class QListWidget;
class QWidget;

namespace rte {
// The list a form's QListWidget becomes: a check mark that comes or goes
// repaints its own row and lays nothing out again, since it changes no
// item's size.
QListWidget* newCheckList(QWidget* parent);

// Makes every item checkable (unchecked unless the form says otherwise) and,
// when the form sets the list's "exclusiveCheck" property, keeps at most one
// item checked: checking one, by hand or by CheckListItem, removes the others.
// Such a list checks the item a click on its row, or Space or Enter, picks,
// and keeps the checked item highlighted.
void prepareList(QListWidget* list);
} // namespace rte
