// The single-instance rule between real processes of the program. Each test gets its
// own runtime folder, so instances of other tests or of a user never interfere.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include "app/shell/mother.h"
#include "app/shell/single_instance.h"
#include "core/base/named_mutex.h"
#include "support/program_scratch.h"

using namespace zi516;

// Each test runs in a fresh scratch runtime folder. Every child process started through Start is
// kept in processes_ so that cleanup can stop it and free it, even when a check failed part way.
class TestSingleInstance : public QObject {
  Q_OBJECT
 private slots:
  // The QVERIFY fails the test at once if the scratch folder cannot be entered, before any process
  // or window is made.
  void init() { QVERIFY(scratch_.Enter(nullptr)); }

  // Children that are still running are killed and given up to 5 s to end before their QProcess
  // objects are deleted. Leave is called only after that, so no child still uses the folder when
  // it is left.
  void cleanup() {
    for (QProcess* p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      delete p;
    }
    processes_.clear();
    scratch_.Leave();
  }

  // The sender's side, seen by a bare listener: length, text, terminating zero, and it
  // waits for the answer before it ends.
  void argumentTravelsWithItsTerminatingZero() {
    // Holding the named mutex makes this test process the running instance, as the second process
    // sees it; the next line checks that the lock was really taken.
    NamedMutex running(kInstanceName);
    QVERIFY(running.held());
    QLocalServer server;
    // This bare server listens where a running instance would, so the child connects here and the
    // test sees the raw bytes.
    QVERIFY(ListenAsInstance(server, 999999));
    // The argument has non-ASCII characters and a space, so the check covers how the text is
    // encoded and not only plain ASCII.
    const QString argument = QString::fromUtf8("/home/用户/测试 文件.RCF");
    QProcess* second = Start({argument});
    QVERIFY(server.waitForNewConnection(20000));
    QLocalSocket* socket = server.nextPendingConnection();
    // The expected body is the argument's local 8-bit bytes plus one zero byte. The whole message
    // is a 4-byte little-endian length of that body, then the body. A 10-byte path gives a length
    // field of 11 and 15 bytes in all.
    const QByteArray expected = argument.toLocal8Bit() + QByteArray(1, '\0');
    // The message may arrive in several pieces, so reading goes on until it is complete or a 10 s
    // wait returns false; the loop body is empty because the condition does all the work.
    while (socket->bytesAvailable() < 4 + expected.size() && socket->waitForReadyRead(10000)) {
    }
    const QByteArray message = socket->readAll();
    QCOMPARE(message.size(), 4 + expected.size());
    QCOMPARE(qFromLittleEndian<quint32>(message.constData()), quint32(expected.size()));
    QCOMPARE(message.mid(4), expected);
    // Not answered yet: the sender is still waiting.
    QVERIFY(!second->waitForFinished(300));
    // Four zero bytes are the answer 0; only after this may the sender end.
    socket->write(QByteArray(4, '\0'));
    QVERIFY(socket->waitForBytesWritten(5000));
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(InstanceSocketPath(second->processId())));
  }

  // The receiver's side is this process's own main window; the sender a real second
  // instance.
  void runningWindowIsRestoredAndRaised() {
    NamedMutex running(kInstanceName);
    QVERIFY(running.held());
    TfmMother w;
    w.show();
    new QTreeWidgetItem(w.ListView3, QStringList{QStringLiteral("NEC")});
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    w.setWindowState(Qt::WindowMinimized);
    QVERIFY(w.isMinimized());
    const QString status = w.StatusPanelText(1);

    // QTRY polls while it runs this process's event loop, and that is what lets the window's own
    // server take the message and answer while the test waits.
    QProcess* second = Start({QStringLiteral("C:/x.RCF")});
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
    QCOMPARE(second->exitCode(), 0);
    // The hand-over must undo the earlier minimize and leave the window shown.
    QVERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    // Nothing else changes.
    QCOMPARE(w.ListView3->topLevelItemCount(), 1);
    QCOMPARE(w.StatusPanelText(1), status);
  }

  // With no argument there is nothing to hand over, so both processes must come up as full
  // instances; the socket file for a pid shows that one is up.
  void withoutArgumentASecondFullInstanceStarts() {
    QProcess* first = Start({});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(InstanceSocketPath(first->processId())), 20000);
    QProcess* second = Start({});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(InstanceSocketPath(second->processId())), 20000);
    QTest::qWait(2500);  // past both splashes
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
  }

  // No mutex is held here, so even with an argument the process becomes the running instance
  // itself.
  void withArgumentAndNoRunningInstanceStartsNormally() {
    QProcess* only = Start({QStringLiteral("/tmp/a.RCF")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(InstanceSocketPath(only->processId())), 20000);
    QTest::qWait(2500);
    QCOMPARE(only->state(), QProcess::Running);
  }

  // Another instance holds the mutex but has no window yet: nothing to hand over to.
  void withArgumentAndNoWindowYetEndsSilently() {
    NamedMutex running(kInstanceName);
    QVERIFY(running.held());
    QProcess* second = Start({QStringLiteral("/tmp/a.RCF")});
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(InstanceSocketPath(second->processId())));
  }

  // Constructing the window is enough to open its server, as the existence check shows.
  void malformedMessagesAreDroppedAndTheChannelGoesOn() {
    TfmMother w;
    QVERIFY(QFileInfo::exists(InstanceSocketPath(QCoreApplication::applicationPid())));
    const QString path = InstanceServerName(QCoreApplication::applicationPid());
    const QByteArray bad[] = {
        QByteArray("\0\0\0\0", 4),                                // empty message
        QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(16, 'x'),  // absurd length
        QByteArray("\x02\0\0\0abc", 7),                           // more bytes than announced
    };
    for (const QByteArray& message : bad) {
      QLocalSocket socket;
      socket.connectToServer(path);
      QVERIFY(socket.waitForConnected(5000));
      socket.write(message);
      socket.flush();
      // For each bad message the server must close the connection without sending an answer, so
      // the socket ends up unconnected with nothing to read.
      QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
      QCOMPARE(socket.bytesAvailable(), 0);
    }
    // A good message, split over two writes, still gets its answer 0.
    QLocalSocket socket;
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(5000));
    // The length 3 counts "a", "b" and the terminating zero, the same framing as the first test.
    socket.write(QByteArray("\x03\0\0\0a", 5));
    socket.flush();
    // The pause makes the two writes arrive apart, so the server has to join a message received in
    // pieces.
    QTest::qWait(50);
    socket.write(QByteArray("b\0", 2));
    socket.flush();
    QTRY_VERIFY(socket.bytesAvailable() >= 4);
    QCOMPARE(socket.read(4), QByteArray(4, '\0'));
  }

  // The socket file and MainWindowHandle must both live exactly as long as the window; the inner
  // scope ends the window before the second pair of checks.
  void socketGoesWithTheWindow() {
    const QString path = InstanceSocketPath(QCoreApplication::applicationPid());
    {
      TfmMother w;
      QVERIFY(QFileInfo::exists(path));
      QCOMPARE(MainWindowHandle.load(), &w);
    }
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(MainWindowHandle.load(), nullptr);
  }

 private:
  // The program comes from ZI516_APP if that is set, else from the build folder. XDG_RUNTIME_DIR
  // points the child at the scratch folder, and on non-Windows systems the offscreen platform lets
  // it run without a display. The process is added to processes_ before the start check, so even a
  // failed start is cleaned up; a failure only warns, and the caller's own waits then fail.
  QProcess* Start(const QStringList& args) {
    QString app = qEnvironmentVariable("ZI516_APP");
    if (app.isEmpty()) {
      app = QStringLiteral(ZI516_BINARY_DIR "/src/app/zi516");
    }
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch_.Path());
#ifndef _WIN32
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
    p->setProcessEnvironment(env);
    // The child's error output goes to this test's error output, so its messages show up in the
    // test log.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(app, args);
    processes_.append(p);
    if (!p->waitForStarted(10000)) {
      qWarning("cannot start %s", qPrintable(app));
    }
    return p;
  }

  testing_support::ProgramScratch scratch_;
  QList<QProcess*> processes_;
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
