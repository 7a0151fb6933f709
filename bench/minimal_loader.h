#pragma once

// The panel's form loaded as the least a Qt program does: the form's own
// control classes become the Qt classes they extend, the timers hidden as the
// panel has them. Shared by the floors that the benchmarks measure against.
// With editablePort the port field can be typed into and shows a port's
// name, as the panel's does, so that the keyboard focus lands in the same
// kind of field.

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QUiLoader>
#include <QWidget>

namespace bench {

class MinimalLoader : public QUiLoader {
public:
    explicit MinimalLoader(bool editablePort = false) : editablePort_(editablePort) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == QLatin1String("PortSelector") && editablePort_) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItem(QStringLiteral("模拟舵机板 (/dev/pts/0)"));
            w = box;
        } else if (className == QLatin1String("Knob")) {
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

private:
    bool editablePort_;
};

} // namespace bench
