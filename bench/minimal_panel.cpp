// The floor for start-up time and memory, and for idle with the keyboard
// focus in the port field: the least a Qt program does to show the panel's
// form.
//
//   minimal_panel FORM [--editable-port]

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
    bench::MinimalLoader loader(argc > 2 && QByteArray(argv[2]) == "--editable-port");
    QWidget* panel = loader.load(&file);
    if (!panel)
        return 1;
    panel->show();
    return app.exec();
}
