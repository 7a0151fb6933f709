// The check-mark list.

#include "ui.h"

#include "listbox.h"
#include "registry.h"
#include "shown.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <cstring>

using rte::withWidget;

namespace {

class CheckList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        // The list view lays all its items out again on any change of data;
        // a check mark keeps every size, so only the rows are repainted.
        if (roles == QList<int>{Qt::CheckStateRole})
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        else
            QListWidget::dataChanged(topLeft, bottomRight, roles);
    }
};

bool exclusive(const QListWidget* list) { return list->property("exclusiveCheck").toBool(); }

} // namespace

QListWidget* rte::newCheckList(QWidget* parent) { return new CheckList(parent); }

void rte::prepareList(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (!item->data(Qt::CheckStateRole).isValid())
            item->setCheckState(Qt::Unchecked);
    }
    if (!exclusive(list))
        return;
    QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem* changed) {
        if (changed->checkState() != Qt::Checked)
            return;
        const QSignalBlocker block(list);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i) != changed)
                list->item(i)->setCheckState(Qt::Unchecked);
    });
}

int IsListItemChecked(int panel, int control, int index, int* checked) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (!checked)
            return RTE_ERR_BAD_ARGUMENT;
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        *checked = list->item(index)->checkState() == Qt::Checked ? 1 : 0;
        return RTE_OK;
    });
}

int CheckListItem(int panel, int control, int index, int checked) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        const QSignalBlocker block(list);
        list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        if (checked && exclusive(list))
            for (int i = 0; i < list->count(); ++i)
                if (i != index)
                    list->item(i)->setCheckState(Qt::Unchecked);
        return RTE_OK;
    });
}

int SetCtrlIndex(int panel, int control, int index) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        const QSignalBlocker block(list);
        list->setCurrentRow(index);
        return RTE_OK;
    });
}

int ReplaceListItem(int panel, int control, int index, const char* text) {
    if (!text)
        return withWidget<QListWidget>(panel, control,
                                       [](QListWidget*) -> int { return RTE_ERR_BAD_ARGUMENT; });
    return ReplaceListItem(panel, control, index, Text::verbatim(text));
}

int ReplaceListItem(int panel, int control, int index, const Text& text) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        QListWidgetItem* item = list->item(index);
        const std::optional<rte::Kept> kept = rte::keptItemText(item);
        const bool same = kept && kept->text.source() == text.source() &&
                          rte::rendered(*kept) == QString::fromStdString(text.shown());
        if (!same) {
            // A changed item is reported like a changed check mark, which the
            // exclusive check would take as one.
            const QSignalBlocker block(list);
            rte::showItemText(item, text);
        }
        return RTE_OK;
    });
}

int GetLabelFromIndex(int panel, int control, int index, char* buffer, int bufferSize) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (!buffer || bufferSize <= 0)
            return RTE_ERR_BAD_ARGUMENT;
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        const std::optional<rte::Kept> kept = rte::keptItemText(list->item(index));
        const QByteArray text = kept ? QByteArray::fromStdString(kept->text.source())
                                     : list->item(index)->text().toUtf8();
        if (text.size() + 1 > bufferSize)
            return RTE_ERR_BUFFER_TOO_SMALL;
        std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()) + 1);
        return RTE_OK;
    });
}

int GetCtrlIndex(int panel, int control, int* index) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (!index)
            return RTE_ERR_BAD_ARGUMENT;
        *index = list->currentRow();
        return RTE_OK;
    });
}

int GetNumListItems(int panel, int control, int* count) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (!count)
            return RTE_ERR_BAD_ARGUMENT;
        *count = list->count();
        return RTE_OK;
    });
}
