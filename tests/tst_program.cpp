// The real program's exit codes when it cannot start: a panel form that is
// missing or broken, and no display to open.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result {
    int code;
    QString stderrText;
};

// Runs a copy of the program from a folder holding only the given form.
Result runWithForm(const QByteArray* form, const QProcessEnvironment& env) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("kestrap");
    QFile::copy(KESTRAP_EXE, exe);
    if (form) {
        QFile f(dir.filePath("Kestrap.uir"));
        f.open(QIODevice::WriteOnly);
        f.write(*form);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(exe, {"--ignored", "-platform", "xcb"});
    if (!p.waitForFinished(30000)) {
        p.kill();
        return {-999, "timed out"};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray realForm() {
    QFile f(KESTRAP_FORM);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void brokenForm_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("reason");
        const QByteArray real = realForm();
        QTest::newRow("missing") << false << QByteArray() << "cannot be read";
        QTest::newRow("truncated") << true << real.left(real.size() - 200) << "malformed";
        QTest::newRow("empty") << true << QByteArray() << "empty";
        QByteArray unknown = real;
        unknown.replace("QUITCBK", "QUITTCBK");
        QTest::newRow("unknown callback") << true << unknown << "QUITTCBK";
    }
    void brokenForm() {
        QFETCH(bool, present);
        QFETCH(QByteArray, form);
        QFETCH(QString, reason);
        const Result r = runWithForm(present ? &form : nullptr, offscreen());
        QCOMPARE(r.code, 255); // main returned -1
        const QStringList lines = r.stderrText.trimmed().split('\n');
        QVERIFY2(r.stderrText.contains("Kestrap.uir") && r.stderrText.contains(reason),
                 qPrintable(r.stderrText));
        QCOMPARE(lines.filter("Kestrap.uir").size(), 1);
    }

    // One line that says what is missing and how to start the panel, and
    // none of the toolkit's own advice, which is to reinstall.
    void noDisplay_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says");
        QTest::newRow("DISPLAY not set") << QString() << "DISPLAY is not set";
        QTest::newRow("nothing at DISPLAY") << ":64999"
                                            << "nothing answers at DISPLAY=:64999";
    }
    void noDisplay() {
        QFETCH(QString, display);
        QFETCH(QString, says);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        const QByteArray form = realForm();
        const Result r = runWithForm(&form, env);
        QCOMPARE(r.code, 255); // main returned -1
        const QStringList lines = r.stderrText.trimmed().split('\n');
        QVERIFY2(lines.size() == 1, qPrintable(r.stderrText));
        QVERIFY2(lines[0].startsWith("kestrap: no display was found") && lines[0].contains(says) &&
                     lines[0].contains("desktop session"),
                 qPrintable(r.stderrText));
        QVERIFY2(!r.stderrText.contains("einstall"), qPrintable(r.stderrText));
    }
};

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
