#pragma once

// The table of figures a long run ends with: each measured beside its
// target, and whether it was met, then the messages the panel showed.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace soak {

struct Row {
    const char* figure;
    QString measured;
    QString target;
    bool met;
};

// Prints the table (columns of the given widths), then each notice and
// message; returns 0 when every target was met, 1 otherwise.
inline int printFigures(const std::vector<Row>& rows, int figureWidth, int measuredWidth,
                        int targetWidth, const QStringList& notices, const QStringList& messages) {
    std::printf("%-*s %-*s %-*s %s\n", figureWidth, "figure", measuredWidth, "measured",
                targetWidth, "target", "");
    bool all = true;
    for (const Row& row : rows) {
        std::printf("%-*s %-*s %-*s %s\n", figureWidth, row.figure, measuredWidth,
                    qPrintable(row.measured), targetWidth, qPrintable(row.target),
                    row.met ? "ok" : "MISSED");
        all = all && row.met;
    }
    for (const QString& n : notices)
        std::printf("notice: %s\n", qPrintable(n));
    for (const QString& m : messages)
        std::printf("message: %s\n", qPrintable(m));
    std::printf("\n%s\n", all ? "every target met" : "a target was missed");
    std::fflush(stdout);
    return all ? 0 : 1;
}

} // namespace soak
