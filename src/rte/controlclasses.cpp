/*
 * Keeps a table from class name to kind, factory and attribute properties, filled by registration
 * and read for each widget. A lookup climbs the widget's meta-object chain to the nearest
 * registered class, and two caches keyed by meta-object remember the outcome. Registering anything
 * empties both caches.
 */
#include "controlclasses.h"

#include "registry.h"

#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPair>
#include <QWidget>

namespace rte {
namespace {

struct ControlClass {
    Kind kind = Kind::Other;
    ControlFactory make;
    QHash<int, QByteArray> attributes; // attribute number -> property name
};

QHash<QString, ControlClass>& classes() {
    static QHash<QString, ControlClass> registered;
    return registered;
}

Kind kindOfControl(int kind) {
    switch (kind) {
    case CTRL_COMMAND_BUTTON: return Kind::Button;
    case CTRL_KNOB: return Kind::Dial;
    case CTRL_NUMERIC: return Kind::Numeric;
    case CTRL_DOUBLE_NUMERIC: return Kind::DoubleNumeric;
    case CTRL_RING: return Kind::Ring;
    case CTRL_INDICATOR: return Kind::Indicator;
    case CTRL_TEXT_BOX: return Kind::TextBox;
    case CTRL_LIST_BOX: return Kind::List;
    case CTRL_TEXT_MESSAGE: return Kind::TextMessage;
    default: return Kind::Other;
    }
}

// What was found for each class of widget, asked on every change of a
// control (a paced move sets six knobs hundreds of times a second); forgotten
// whenever a class or attribute is registered.
QHash<const QMetaObject*, const ControlClass*>& classesFound() {
    static QHash<const QMetaObject*, const ControlClass*> found;
    return found;
}
QHash<QPair<const QMetaObject*, int>, int>& propertiesFound() {
    static QHash<QPair<const QMetaObject*, int>, int> found; // -> property index, or -1
    return found;
}
// The cached pointers lead into classes(), whose entries can move when one is added, so this runs
// before the table changes. Remembered misses must go too, or a class registered later would stay
// unseen.
void forgetFound() {
    classesFound().clear();
    propertiesFound().clear();
}

// The registered class of a widget: its own, or the nearest it derives from.
const ControlClass* classOf(const QWidget* w) {
    if (!w)
        return nullptr;
    const QMetaObject* own = w->metaObject();
    if (auto known = classesFound().constFind(own); known != classesFound().constEnd())
        return *known;
    const ControlClass* found = nullptr;
    // If B derives from A and only A is registered, the walk misses B, stops at A and stores A's
    // entry under B. A null result is stored as well, so an unregistered class is walked once
    // until the next registration.
    for (const QMetaObject* m = own; m && !found; m = m->superClass()) {
        auto it = classes().constFind(QString::fromLatin1(m->className()));
        if (it != classes().constEnd())
            found = &*it;
    }
    classesFound().insert(own, found);
    return found;
}

} // namespace

void registerControlClass(const QString& className, int kind, ControlFactory make) {
    forgetFound();
    ControlClass& c = classes()[className];
    c.kind = kindOfControl(kind);
    c.make = std::move(make);
}

void registerControlAttribute(const QString& className, int attribute, const char* property) {
    forgetFound();
    // Works before or after registerControlClass: a missing entry is made here, with Kind::Other
    // and no factory.
    classes()[className].attributes[attribute] = property;
}

QWidget* makeProgramControl(const QString& className, QWidget* parent) {
    // Matches the exact name, with no climb to a base class; an entry that has only attributes
    // gives null.
    auto it = classes().constFind(className);
    return it == classes().constEnd() || !it->make ? nullptr : it->make(parent);
}

bool programControlKind(const QWidget* w, Kind* kind) {
    const ControlClass* c = classOf(w);
    if (!c)
        return false;
    *kind = c->kind;
    return true;
}

const char* programAttribute(const QWidget* w, int attribute) {
    const ControlClass* c = classOf(w);
    if (!c)
        return nullptr;
    // Only the nearest registered class is asked: attributes registered for a class further up are
    // not inherited.
    auto it = c->attributes.constFind(attribute);
    return it == c->attributes.constEnd() ? nullptr : it->constData();
}

QMetaProperty programProperty(const QWidget* w, int attribute) {
    if (!w)
        return {};
    const QMetaObject* m = w->metaObject();
    const QPair<const QMetaObject*, int> key(m, attribute);
    auto known = propertiesFound().constFind(key);
    if (known == propertiesFound().constEnd()) {
        const char* name = programAttribute(w, attribute);
        // Stores -1 both for an unregistered attribute and for a property the widget lacks, so
        // either miss is remembered and gives an invalid QMetaProperty.
        known = propertiesFound().insert(key, name ? m->indexOfProperty(name) : -1);
    }
    return *known < 0 ? QMetaProperty() : m->property(*known);
}

} // namespace rte
