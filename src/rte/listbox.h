#pragma once

// Internal to the engine: the check-mark list as a form's list widget.

class QListWidget;

namespace rte {
// Makes every item checkable (unchecked unless the form says otherwise) and,
// when the form sets the list's "exclusiveCheck" property, keeps at most one
// item checked: checking one, by hand or by CheckListItem, removes the others.
// Such a list checks the item a click on its row, or Space or Enter, picks,
// and keeps the checked item highlighted.
void prepareList(QListWidget* list);
} // namespace rte
