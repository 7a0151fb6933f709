// Two measures for the panel's run tick with an empty step, each a minimal Qt
// program showing the panel's form and ticking every 0.05 s in a folder of
// step files:
//
//   list   what a tick cost while the step list's size followed its
//          contents: the list shows each step's reading with check boxes,
//          drawn by Qt's own item delegate; a tick finds the lowest checked
//          step, reads its file, gives the text box the text, and moves the
//          highlight and the check mark on (so the window lays itself out
//          again and the list draws all its items)
//   label  the floor: a tick reads the step file and repaints one label
//
// It runs the ticks for the seconds given and prints, in the benchmarks'
// key=value form, the ticks from the first to the last and the CPU time its
// user-interface thread used over them.
//
//   minimal_tick FORM list|label SECONDS

#include "minimal_loader.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSteps = 20;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The first line of a step's file, at most 90 bytes; empty when it cannot be
// read.
QByteArray readStep(int step) {
    char path[] = "CODE/00.pavre";
    path[5] = static_cast<char>('0' + step / 10);
    path[6] = static_cast<char>('0' + step % 10);
    char text[91] = "";
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, text, 90);
    ::close(fd);
    if (n <= 0)
        return {};
    const char* end = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(n)));
    return QByteArray(text, end ? static_cast<int>(end - text) : static_cast<int>(n));
}

// The list as the panel showed it: "步骤 N", figure spaces up to the longest
// label, and the reading of an empty step.
void showReadings(QListWidget* list) {
    int longest = 0;
    for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, static_cast<int>(list->item(i)->text().size()));
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const QString label = item->text();
        item->setText(label + QString(longest - static_cast<int>(label.size()), QChar(0x2007)) +
                      QStringLiteral("  空"));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (!item->data(Qt::CheckStateRole).isValid())
            item->setCheckState(Qt::Unchecked);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const bool list = std::strcmp(argv[2], "list") == 0;
    if (!list && std::strcmp(argv[2], "label") != 0)
        return 2;
    const int seconds = std::atoi(argv[3]);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (seconds <= 0 || !file.open(QIODevice::ReadOnly))
        return 1;
    bench::MinimalLoader loader;
    QWidget* panel = loader.load(&file);
    if (!panel)
        return 1;
    auto* steps = panel->findChild<QListWidget*>(QStringLiteral("stepList"));
    auto* box = panel->findChild<QPlainTextEdit*>(QStringLiteral("codeBox"));
    auto* label = panel->findChild<QLabel*>(QStringLiteral("saveTarget"));
    if (!steps || steps->count() != kSteps || !box || !label)
        return 1;
    if (list) {
        steps->setUniformItemSizes(false);
        steps->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        showReadings(steps);
    }
    panel->show();

    long ticks = 0;
    int step = 0; // the label's: the step after the one before
    double first = 0, last = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        (ticks++ == 0 ? first : last) = threadCpuSeconds();
        if (!list) {
            readStep(step);
            step = (step + 1) % kSteps;
            label->update();
            return;
        }
        int i = 0;
        while (i < kSteps && steps->item(i)->checkState() != Qt::Checked)
            ++i;
        const QByteArray text = readStep(i);
        {
            const QSignalBlocker block(box);
            box->setPlainText(QString::fromLatin1(text));
        }
        const int j = i + 1 < kSteps ? i + 1 : 0;
        const QSignalBlocker block(steps);
        steps->setCurrentRow(j);
        steps->item(j)->setCheckState(Qt::Checked);
        for (int k = 0; k < kSteps; ++k)
            if (k != j)
                steps->item(k)->setCheckState(Qt::Unchecked);
    });
    // As the panel's run starts: the window shown and painted first.
    QTimer::singleShot(500, [&] {
        timer.start(50);
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, [&] {
            timer.stop();
            std::printf("ticks=%ld\ntickthread=%.6f\n", ticks - 1, last - first);
            app.quit();
        });
    });
    return app.exec();
}
