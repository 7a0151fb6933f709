// The floor for start-up time and memory: the least a Qt program does to
// show the panel's form.
//
//   minimal_panel FORM

#include "minimal_loader.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    bench::MinimalLoader loader;
    QWidget* panel = loader.load(&file);
    if (!panel)
        return 1;
    panel->show();
    return app.exec();
}
