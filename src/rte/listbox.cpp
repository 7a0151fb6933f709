// The check-mark list.

#include "ui.h"

#include "listbox.h"
#include "registry.h"
#include "shown.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>
#include <vector>

using rte::withWidget;

namespace {

// Draws a row once for all it shows and keeps the picture: a run moves the
// check mark and the highlight at every step, and laying out a row's text
// and drawing its check box anew each time cost many times what the step's
// bytes do. A row is drawn on the list's own background, so that its text
// looks as it would drawn straight onto the list.
class RowPictures : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QBrush base = row.palette.brush(QPalette::Base);
        if (base.style() != Qt::SolidPattern || !base.isOpaque()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const Look look{row.text,
                        row.checkState,
                        int(row.state),
                        row.rect.size(),
                        painter->device()->devicePixelRatioF(),
                        row.palette.cacheKey(),
                        row.font,
                        int(row.features),
                        int(row.viewItemPosition),
                        row.backgroundBrush};
        const auto kept = std::find_if(pictures_.begin(), pictures_.end(),
                                       [&](const Picture& p) { return p.look == look; });
        if (kept != pictures_.end()) {
            painter->drawPixmap(row.rect.topLeft(), kept->pixmap);
            return;
        }
        QPixmap pixmap(row.rect.size() * look.ratio);
        pixmap.setDevicePixelRatio(look.ratio);
        pixmap.fill(base.color());
        QPainter p(&pixmap);
        QStyleOptionViewItem at = row;
        at.rect = QRect(QPoint(0, 0), row.rect.size());
        const QWidget* widget = row.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &at, &p, widget);
        p.end();
        // Two looks for each row (marked or not), and a few more.
        if (pictures_.size() >= 64)
            pictures_.clear();
        pictures_.append({look, pixmap});
        painter->drawPixmap(row.rect.topLeft(), pixmap);
    }

private:
    // All that a row's picture depends on.
    struct Look {
        QString text;
        Qt::CheckState check;
        int state;
        QSize size;
        qreal ratio;
        qint64 palette;
        QFont font;
        int features;
        int position;
        QBrush background;
        bool operator==(const Look& o) const {
            return state == o.state && check == o.check && size == o.size && ratio == o.ratio &&
                   palette == o.palette && features == o.features && position == o.position &&
                   text == o.text && background == o.background && font == o.font;
        }
    };
    struct Picture {
        Look look;
        QPixmap pixmap;
    };
    mutable QList<Picture> pictures_;
};

class CheckList : public QListWidget {
public:
    explicit CheckList(QWidget* parent) : QListWidget(parent) {
        setItemDelegate(new RowPictures(this));
        // Rows added, removed, moved or put in another order make the marks
        // be read again (and until these are told, the count tells rows
        // added or removed).
        QAbstractItemModel* m = model();
        const auto forget = [this] { checkedKnown_ = false; };
        rowChanges_ = {connect(m, &QAbstractItemModel::rowsInserted, this, forget),
                       connect(m, &QAbstractItemModel::rowsRemoved, this, forget),
                       connect(m, &QAbstractItemModel::rowsMoved, this, forget),
                       connect(m, &QAbstractItemModel::modelReset, this, forget),
                       connect(m, &QAbstractItemModel::layoutChanged, this, forget)};
    }
    // The list's items go after this part of it is gone: they tell it
    // nothing more.
    ~CheckList() override {
        for (const QMetaObject::Connection& c : rowChanges_)
            disconnect(c);
    }

    // The first checked row, -1 for none. Kept as the marks change: a run
    // asks at every step, and reading every item's mark costs far more than
    // reading the one that changed.
    int firstChecked() {
        if (!checkedKnown_ || checked_.size() != static_cast<std::size_t>(count())) {
            checked_.assign(static_cast<std::size_t>(count()), false);
            checkedKnown_ = true;
            for (int row = 0; row < count(); ++row)
                readChecked(row);
        }
        const auto first = std::find(checked_.begin(), checked_.end(), true);
        return first == checked_.end() ? -1 : static_cast<int>(first - checked_.begin());
    }

    // As setCurrentRow, for the program's own moves of the highlight (every
    // step of a run makes one): the rows it leaves and reaches are repainted
    // here, once each. The view's own way asks for the region of each
    // selection range and again for each row, and looks for an editor to
    // open, which costs more than the rest of the step. Where that way does
    // more than repaint (an editor, a view read by assistive technology),
    // it is taken as it is.
    void highlight(int row) {
        moving_ = isVisible() && updatesEnabled() && state() == NoState &&
                  !(editTriggers() & CurrentChanged) && !QAccessible::isActive();
        touched_.clear();
        setCurrentRow(row);
        moving_ = false;
        const QRect shown = viewport()->rect();
        for (int r : touched_) {
            const QModelIndex index = model()->index(r, 0, rootIndex());
            QRect rect = visualRect(index);
            if (r == row && hasAutoScroll() && !shown.contains(rect)) {
                scrollTo(index);
                rect = visualRect(index);
            }
            viewport()->update(rect);
        }
    }

protected:
    // The view draws every row inside the rectangle around all it is asked
    // to repaint: a run's move from the last step back to the first would
    // draw all twenty rows for the two that changed. A few parts far apart
    // are drawn one by one.
    void paintEvent(QPaintEvent* event) override {
        const QRegion& region = event->region();
        const QRect around = region.boundingRect();
        long inside = 0;
        for (const QRect& r : region)
            inside += long(r.width()) * r.height();
        if (region.rectCount() < 2 || region.rectCount() > 4 || state() != NoState ||
            inside * 2 > long(around.width()) * around.height()) {
            QListWidget::paintEvent(event);
            return;
        }
        for (const QRect& r : region) {
            QPaintEvent part(r);
            QListWidget::paintEvent(&part);
        }
    }

    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        if (!moving_) {
            QListWidget::selectionChanged(selected, deselected);
            return;
        }
        for (const QItemSelection* ranges : {&deselected, &selected})
            for (const QItemSelectionRange& range : *ranges)
                if (range.parent() == rootIndex())
                    for (int r = range.top(); r <= range.bottom(); ++r)
                        touch(r);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (!moving_) {
            QListWidget::currentChanged(current, previous);
            return;
        }
        if (previous.isValid())
            touch(previous.row());
        if (current.isValid())
            touch(current.row());
        setAttribute(Qt::WA_InputMethodEnabled,
                     current.isValid() && (current.flags() & Qt::ItemIsEditable));
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        // Here, before the list tells of the changed item: whoever is told
        // may ask which row is checked.
        if (checkedKnown_ && (roles.isEmpty() || roles.contains(Qt::CheckStateRole)))
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                readChecked(row);
        // The list view lays all its items out again on any change of data;
        // a check mark keeps every size, so only the rows are repainted.
        if (roles == QList<int>{Qt::CheckStateRole})
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        else
            QListWidget::dataChanged(topLeft, bottomRight, roles);
    }

private:
    void readChecked(int row) {
        if (row >= 0 && row < static_cast<int>(checked_.size()))
            checked_[static_cast<std::size_t>(row)] = item(row)->checkState() == Qt::Checked;
    }
    void touch(int row) {
        if (std::find(touched_.begin(), touched_.end(), row) == touched_.end())
            touched_.push_back(row);
    }
    std::vector<bool> checked_;
    bool checkedKnown_ = false;
    std::vector<QMetaObject::Connection> rowChanges_;
    bool moving_ = false;
    std::vector<int> touched_; // the rows a move of the highlight changed
};

// Moves the highlight as setCurrentRow does, and no dearer than it needs to.
void highlight(QListWidget* list, int row) {
    if (auto* checkList = dynamic_cast<CheckList*>(list))
        checkList->highlight(row);
    else
        list->setCurrentRow(row);
}

bool exclusive(const QListWidget* list) { return list->property("exclusiveCheck").toBool(); }

} // namespace

QListWidget* rte::newCheckList(QWidget* parent) { return new CheckList(parent); }

namespace {

// Lets one click pick an item of an exclusive list: a click on the row, away
// from its check box, checks the item, as Space and Enter do on the current
// item and a right click does before the list's menu opens; a click on the
// check box itself still toggles it, so the mark can be taken off. The
// checked item is always the highlighted one.
class Picker : public QObject {
public:
    explicit Picker(QListWidget* list) : QObject(list), list_(list), viewport_(list->viewport()) {
        viewport_->installEventFilter(this);
        list->installEventFilter(this);
        QObject::connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            toggled_ = true;
            if (item->checkState() == Qt::Checked)
                follow(item);
        });
        QObject::connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            if (!toggled_)
                pick(item);
            toggled_ = false;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared, not asked: the list may be half gone when its viewport goes.
        if (watched == viewport_ && event->type() == QEvent::MouseButtonPress) {
            toggled_ = false; // a toggle by the check box comes before the click
            // A right click picks the item its menu is about.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && list_->isEnabled())
                if (QListWidgetItem* item = list_->itemAt(mouse->position().toPoint()))
                    pick(item);
        }
        if (watched != list_ || event->type() != QEvent::KeyPress || !list_->isEnabled())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool picks = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter;
        if (!picks || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (QListWidgetItem* item = list_->currentItem())
            pick(item);
        return true; // never a toggle: Space on the checked item keeps it
    }

private:
    // Reported like a check made with the box (itemChanged), when it changes.
    void pick(QListWidgetItem* item) {
        if (item->checkState() != Qt::Checked)
            item->setCheckState(Qt::Checked);
        follow(item);
    }
    void follow(QListWidgetItem* item) {
        if (list_->currentItem() != item) {
            const QSignalBlocker block(list_);
            list_->setCurrentItem(item);
        }
    }
    QListWidget* list_;
    QObject* viewport_;
    bool toggled_ = false;
};

} // namespace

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
    new Picker(list);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) {
            const QSignalBlocker block(list);
            list->setCurrentRow(i);
            break;
        }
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

int GetFirstCheckedItem(int panel, int control, int* index) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (!index)
            return RTE_ERR_BAD_ARGUMENT;
        if (auto* kept = dynamic_cast<CheckList*>(list)) {
            *index = kept->firstChecked();
            return RTE_OK;
        }
        *index = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) {
                *index = i;
                break;
            }
        return RTE_OK;
    });
}

int CheckListItem(int panel, int control, int index, int checked) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        const QSignalBlocker block(list);
        list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        if (checked && exclusive(list)) {
            for (int i = 0; i < list->count(); ++i)
                if (i != index && list->item(i)->checkState() != Qt::Unchecked)
                    list->item(i)->setCheckState(Qt::Unchecked);
            // The highlight follows the one mark (a run has usually put it
            // there already: selecting the same row again costs as much as
            // moving it).
            if (list->currentRow() != index || !list->item(index)->isSelected())
                highlight(list, index);
        }
        return RTE_OK;
    });
}

int SetCtrlIndex(int panel, int control, int index) {
    return withWidget<QListWidget>(panel, control, [&](QListWidget* list) -> int {
        if (index < 0 || index >= list->count())
            return RTE_ERR_BAD_INDEX;
        const QSignalBlocker block(list);
        highlight(list, index);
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
