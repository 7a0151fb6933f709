#pragma once

// The panel's form loaded as the least a Qt program does: the form's own
// control classes become the Qt classes they extend, the timers hidden as the
// panel has them. Shared by the floors that the benchmarks measure against.

#include <QCheckBox>
#include <QDial>
#include <QUiLoader>
#include <QWidget>

namespace bench {

class MinimalLoader : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == QLatin1String("Knob")) {
            w = new QDial(parent);
        } else if (className == QLatin1String("Led")) {
            w = new QCheckBox(parent);
        } else if (className == QLatin1String("TimerControl")) {
            w = new QWidget(parent);
            w->setVisible(false);
        } else {
            return QUiLoader::createWidget(className, parent, name);
        }
        w->setObjectName(name);
        return w;
    }
};

} // namespace bench
