// The real program's exit codes when it cannot start: a panel form that is
// missing or broken, and no display to open.

#include "fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Result {
    int code;
    QString stderrText;
};

// Runs a copy of the program from a folder holding only the given form:
// as a file ("file"), as the start of a sparse file of 300 MB ("huge"), as a
// FIFO that nobody writes ("fifo"), or none at all.
Result runWithForm(const QByteArray* form, const QProcessEnvironment& env,
                   const QString& as = "file") {
    QTemporaryDir dir;
    const QString exe = dir.filePath("kestrap");
    QFile::copy(KESTRAP_EXE, exe);
    const QString path = dir.filePath("Kestrap.uir");
    if (as == "fifo") {
        ::mkfifo(QFile::encodeName(path).constData(), 0666);
    } else if (form) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(*form);
        if (as == "huge")
            f.resize(qint64(300) << 20);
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

// An X display number that nothing answers at for as long as this lives:
// its socket's name (an abstract one, where X servers on Linux listen
// first) is bound here and never listened on, so no server can start on it
// meanwhile, and no server had its socket file before. "unix:N" keeps the
// client from trying TCP as well.
class SilentDisplay {
public:
    SilentDisplay() {
#ifdef __linux__
        // Above the numbers that people, xvfb-run and the tests' own servers
        // take.
        for (int n = 60000 + static_cast<int>(QCoreApplication::applicationPid() % 4000);
             n < 65000 && name_.isEmpty(); ++n) {
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The abstract name: a NUL, then the path.
            std::memcpy(address.sun_path + 1, path.constData(), static_cast<size_t>(path.size()));
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            struct stat file;
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                ::stat(path.constData(), &file) != 0) {
                fd_ = fd;
                name_ = "unix:" + QString::number(n);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
#endif
    }
    ~SilentDisplay() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QString name() const { return name_; } // empty where none could be had (not Linux)

private:
    int fd_ = -1;
    QString name_;
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void brokenForm_data() {
        QTest::addColumn<QString>("as"); // see runWithForm; "missing" for no form at all
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("reason");
        const QByteArray real = realForm();
        QTest::newRow("missing") << "missing" << QByteArray() << "cannot be read";
        QTest::newRow("truncated") << "file" << real.left(real.size() - 200) << "malformed";
        QTest::newRow("empty") << "file" << QByteArray() << "empty";
        QByteArray unknown = real;
        unknown.replace("QUITCBK", "QUITTCBK");
        QTest::newRow("unknown callback") << "file" << unknown << "QUITTCBK";
        // Forms that are not the panel's, or are made to hurt: each refused
        // before a window shows, in bounded time and memory.
        QTest::newRow("missing the run timer") << "file" << fixture::withoutWidget(real, "runTimer")
                                               << "no control with identifier 33";
        QByteArray wrongKind = real;
        wrongKind.replace(">SaveCBK<", ">Timer3CBK<");
        QTest::newRow("a callback on the wrong kind of control")
            << "file" << wrongKind << "its callback Timer3CBK is for a timer";
        QTest::newRow("widgets nested 30,000 deep")
            << "file" << fixture::deepForm(30000) << "nested deeper than";
        QTest::newRow("many small entity expansions")
            << "file"
            << fixture::entityForm("<!ENTITY a \"" + QByteArray(4000, 'x') + "\">",
                                   QByteArray("&a;").repeated(200000))
            << "entities expand to more than";
        QTest::newRow("a 300 MB form") << "huge" << real << "more than a form can be";
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << "not a regular file";
    }
    void brokenForm() {
        QFETCH(QString, as);
        QFETCH(QByteArray, form);
        QFETCH(QString, reason);
        const Result r = runWithForm(as == "missing" ? nullptr : &form, offscreen(), as);
        QCOMPARE(r.code, 255); // main returned -1
        const QStringList lines = r.stderrText.trimmed().split('\n');
        QVERIFY2(r.stderrText.contains("Kestrap.uir") && r.stderrText.contains(reason),
                 qPrintable(r.stderrText));
        QCOMPARE(lines.filter("Kestrap.uir").size(), 1);
        QVERIFY2(lines.filter("Kestrap.uir")[0].startsWith("kestrap: cannot load the panel: "),
                 qPrintable(r.stderrText));
    }

    // One line that says what is missing and how to start the panel, and
    // none of the toolkit's own advice, which is to reinstall.
    void noDisplay_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says");
        QTest::newRow("DISPLAY not set") << QString() << "DISPLAY is not set";
        QTest::newRow("nothing at DISPLAY") << "silent"
                                            << "nothing answers at DISPLAY=";
    }
    void noDisplay() {
        QFETCH(QString, display);
        QFETCH(QString, says);
        std::unique_ptr<SilentDisplay> silent;
        if (display == "silent") {
            silent = std::make_unique<SilentDisplay>();
            display = silent->name();
            if (display.isEmpty())
                QSKIP("no display number could be kept silent here");
            says += display;
        }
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
