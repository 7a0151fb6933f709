#include "controlclasses.h"

#include "registry.h"

#include <QHash>
#include <QMetaObject>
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

// The registered class of a widget: its own, or the nearest it derives from.
const ControlClass* classOf(const QWidget* w) {
    for (const QMetaObject* m = w ? w->metaObject() : nullptr; m; m = m->superClass()) {
        auto it = classes().constFind(QString::fromLatin1(m->className()));
        if (it != classes().constEnd())
            return &*it;
    }
    return nullptr;
}

} // namespace

void registerControlClass(const QString& className, int kind, ControlFactory make) {
    ControlClass& c = classes()[className];
    c.kind = kindOfControl(kind);
    c.make = std::move(make);
}

void registerControlAttribute(const QString& className, int attribute, const char* property) {
    classes()[className].attributes[attribute] = property;
}

QWidget* makeProgramControl(const QString& className, QWidget* parent) {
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
    auto it = c->attributes.constFind(attribute);
    return it == c->attributes.constEnd() ? nullptr : it->constData();
}

} // namespace rte
