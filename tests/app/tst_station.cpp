// The test station and the capture log: the daily capture file across midnight, the menu
// items, the station's verdicts as a table (pass, wrong code, low carrier, time-out, any
// order with an extra capture), the serial typed as a scanner types it, the results
// file's rows, an unwritable results file, and whole units with scripted codes from the
// simulated instrument.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include "app/shell/application.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/station/capture_log.h"
#include "app/station/station.h"
#include "app/station/station_commands.h"
#include "support/held_file.h"
#include "support/program_scratch.h"

using namespace zi516;

namespace {

// This is the header row that ParseExpectedCodes reads. List puts it in front of the test's rows,
// and the files written to disk in later tests start with it.
constexpr char kHeader[] = "format,full_code,carrier_min_khz,carrier_max_khz,min_amplitude_v\n";

// The defaults show the units: the files print 3800 as 38.00 kHz and 2500 as 2.50 V, so a carrier
// of 3620 reads as 36.20 kHz and an amplitude of 1234 as 1.23 V. The fields go carrier, amplitude,
// format, then full code.
CodeRecord Code(const char* format, const char* full, uint16_t carrier = 3800, uint16_t amplitude = 2500) {
  return CodeRecord{carrier, amplitude, format, full};
}

// A file that cannot be opened reads as empty, so a missing file fails a comparison instead of
// stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A parse error gives an empty list and its text is thrown away, so the rows passed in must be
// valid.
std::vector<ExpectedCode> List(const std::string& rows) {
  std::string error;
  auto list = ParseExpectedCodes(kHeader + rows, error);
  return list.value_or(std::vector<ExpectedCode>{});
}

// A clock that the test moves.
struct FakeClock {
  // The default time is 10:12:01.120; results rows show it as 10:12:01, without the milliseconds.
  QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(10, 12, 1, 120));
  QDateTime operator()() const { return now; }
};

}  // namespace

// QDesktopServices calls the slot named "open" with each file URL while this object is the
// registered handler, so the test records the URL and no file manager opens.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

// This lets a CodeRecord be stored in a QVariant.
Q_DECLARE_METATYPE(CodeRecord)

class TestStation : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // The user's settings and data folder: the test's own, before anything reads them.
    QVERIFY(home_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
  }

  // Each test starts clean. ZI516_SIM_CODES is unset so a script from scriptedUnits does not reach
  // later tests. The settings are cleared so remembered options, such as saving captures or the
  // station's check boxes, do not carry over. The data folder is removed so no capture or results
  // file is left from an earlier test.
  void init() {
    QVERIFY(scratch_.Enter("sim"));
    qunsetenv("ZI516_SIM_CODES");
    QSettings(QSettings::UserScope, QStringLiteral("ZI-516"), QStringLiteral("ZI-516")).clear();
    QDir(UserDataFolder()).removeRecursively();
  }

  void captureLogAcrossADayBoundary() {
    // The lambdas copy the shared pointer, so both logs see every later change to clock->now.
    auto clock = std::make_shared<FakeClock>();
    clock->now = QDateTime(QDate(2026, 5, 4), QTime(23, 59, 59, 900));
    CaptureLog log(scratch_.Path(), [clock] { return clock->now; });
    QString error;
    QVERIFY(log.Record(Code("NEC", "00FF-0000"), error));  // off: nothing written
    QVERIFY(!QFile::exists(log.PathFor(clock->now.date())));
    log.SetEnabled(true);
    QVERIFY2(log.Record(Code("NEC", "00FF-A25D"), error), qPrintable(error));
    clock->now = clock->now.addMSecs(200);  // 00:00:00.100 the next day
    // A carrier of kCarrierNotMeasured leaves the carrier_khz column empty, and 1234 becomes 1.23.
    QVERIFY2(log.Record(Code("RC5", "1-0C", kCarrierNotMeasured, 1234), error), qPrintable(error));
    QVERIFY2(log.Record(Code("Sony", "12"), error), qPrintable(error));

    // Each day has its own file, named with the date as yyyy-MM-dd. The second record falls 0.2 s
    // later but on the next day, so it goes to the second file.
    const QString first = scratch_.Path() + "/captures-2026-05-04.csv";
    const QString second = scratch_.Path() + "/captures-2026-05-05.csv";
    QCOMPARE(log.PathFor(QDate(2026, 5, 4)), first);
    // Each file has its header and its own day's rows, readable while the log still lives.
    QCOMPARE(ReadAll(first), QByteArray("time,format,carrier_khz,amplitude_v,full_code\n"
                                        "2026-05-04 23:59:59.900,NEC,38.00,2.50,00FF-A25D\n"));
    QCOMPARE(ReadAll(second), QByteArray("time,format,carrier_khz,amplitude_v,full_code\n"
                                         "2026-05-05 00:00:00.100,RC5,,1.23,1-0C\n"
                                         "2026-05-05 00:00:00.100,Sony,38.00,2.50,12\n"));
    // A later run appends below, without a second header.
    CaptureLog again(scratch_.Path(), [clock] { return clock->now; });
    again.SetEnabled(true);
    QVERIFY(again.Record(Code("JVC", "A1"), error));
    // Counting "time," counts header rows; one means the second log appended without writing the
    // header again.
    QCOMPARE(ReadAll(second).count("time,"), 1);
    QVERIFY(ReadAll(second).endsWith("2026-05-05 00:00:00.100,JVC,38.00,2.50,A1\n"));
  }

  void captureLogFromTheMainWindow() {
    const QString folder = UserDataFolder();
    // The path uses today's real date, since the main window builds its log without the test's
    // clock.
    const QString today = folder + "/captures-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv";
    {
      TfmMother w;
      auto* commands = w.findChild<TStationCommands*>();
      QVERIFY(commands);
      QVERIFY(commands->menuSaveCaptures->isCheckable());
      QVERIFY(!commands->menuSaveCaptures->isChecked());  // off by default
      w.AddCodeRow(Code("NEC", "1"));
      QVERIFY(!QFile::exists(today));
      // Triggering the checkable action turns it on, so only the two rows added afterwards are
      // written.
      commands->menuSaveCaptures->trigger();
      QVERIFY(commands->menuSaveCaptures->isChecked());
      w.AddCodeRow(Code("NEC", "2"));
      w.AddCodeRow(Code("NEC", "3"));
      const QList<QByteArray> lines = ReadAll(today).split('\n');
      QCOMPARE(lines.size(), 4);  // header, two rows, the last line end
      QVERIFY(lines[1].endsWith(",NEC,38.00,2.50,2"));
      QVERIFY(lines[2].endsWith(",NEC,38.00,2.50,3"));

      UrlRecorder desktop;
      // The handler is removed right after the trigger so that no later code sends file URLs here.
      QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
      commands->menuOpenDataFolder->trigger();
      QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
      QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }
    TfmMother later;  // remembered
    QVERIFY(later.findChild<TStationCommands*>()->menuSaveCaptures->isChecked());
  }

  void menuItemsInTheFileMenu() {
    TfmMother w;
    QStringList names;
    for (QAction* a : w.menuFile->actions()) names << a->objectName();
    QCOMPARE(names, QStringList({"menuOpen", "menuClose", "N10", "menuReopen", "N11", "menuCheckList",
                                 "menuSaveCaptures", "menuOpenDataFolder", "N3", "menuExit"}));
    auto* commands = w.findChild<TStationCommands*>();
    QCOMPARE(commands->menuCheckList->text(), QStringLiteral("检查列表..."));
    QCOMPARE(commands->menuSaveCaptures->text(), QStringLiteral("保存所有捕获的代码"));
    QCOMPARE(commands->menuSaveCaptures->property("helpContext").toInt(), 2);
  }

  // Each case: the list, the order, the captures ("format full carrier" or "timeout"),
  // the verdict, the state and reason of each row, and whether an extra was shown.
  void verdicts_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("anyOrder");
    QTest::addColumn<QStringList>("captures");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QByteArray>("resultColumns");
    QTest::addColumn<bool>("extra");
    // The verdict goes into the table as an int because the data column is declared as int.
    const int pass = int(TfmStation::State::kPassed), fail = int(TfmStation::State::kFailed);
    // Both expected codes are NEC, with a carrier between 37 and 39 kHz and at least 1.0 V.
    const QString rows = "NEC,1,37,39,1.0\nNEC,2,37,39,1.0\n";
    // Each code's result column is followed by its capture, written as format, full code, carrier
    // and amplitude, with two spaces between parts.
    QTest::newRow("passing unit") << rows << false << QStringList{"NEC 1 3800", "NEC 2 3900"} << pass
                                  << QStringList{"通过", "通过"} << QStringList{"", ""}
                                  << QByteArray("PASS,NEC 1  38.00 kHz  2.50 V,PASS,NEC 2  39.00 kHz  2.50 V")
                                  << false;
    QTest::newRow("wrong code")
        << rows << false << QStringList{"NEC 1 3800", "NEC 3 3800"} << fail << QStringList{"通过", "失败"}
        << QStringList{"", "码值不符"}
        << QByteArray("PASS,NEC 1  38.00 kHz  2.50 V,FAIL: full code differs,NEC 3  38.00 kHz  2.50 V")
        << false;
    // 3620 gives 36.20 kHz, under the 37 kHz floor of the first row. The reason names both
    // numbers, and the second code still passes.
    QTest::newRow("low carrier")
        << rows << false << QStringList{"NEC 1 3620", "NEC 2 3800"} << fail << QStringList{"失败", "通过"}
        << QStringList{"载波 36.20 kHz 低于 37.00 kHz", ""}
        << QByteArray("FAIL: carrier below 37.00 kHz,NEC 1  36.20 kHz  2.50 V,PASS,NEC 2  38.00 kHz  2.50 V")
        << false;
    // Nothing arrives for the second code within 0.5 s, so it fails and its capture column stays
    // empty; the row ends with a comma.
    QTest::newRow("time-out") << rows << false << QStringList{"NEC 1 3800", "timeout"} << fail
                              << QStringList{"通过", "失败"} << QStringList{"", "0.5 秒内未收到"}
                              << QByteArray("PASS,NEC 1  38.00 kHz  2.50 V,FAIL: nothing within 0.50 s,")
                              << false;
    // RC5 9 is not on the list. It shows up as an extra but does not fail the unit, and the
    // results keep the list's order, not the order of the captures.
    QTest::newRow("any order, extra")
        << rows << true << QStringList{"NEC 2 3800", "RC5 9 3800", "NEC 1 3800"} << pass
        << QStringList{"通过", "通过"} << QStringList{"", ""}
        << QByteArray("PASS,NEC 1  38.00 kHz  2.50 V,PASS,NEC 2  38.00 kHz  2.50 V") << true;
  }
  void verdicts() {
    QFETCH(QString, rows);
    QFETCH(bool, anyOrder);
    QFETCH(QStringList, captures);
    QFETCH(int, verdict);
    QFETCH(QStringList, states);
    QFETCH(QStringList, reasons);
    QFETCH(QByteArray, resultColumns);
    QFETCH(bool, extra);
    FakeClock clock;
    // The station writes into the scratch folder, and its results row takes its time from the fake
    // clock set next.
    TfmStation station(nullptr, scratch_.Path());
    station.SetClock(clock);
    station.cbAnyOrder->setChecked(anyOrder);
    station.cbBeep->setChecked(false);
    // A 0.5 s time-out lets the "timeout" case end quickly, well inside the 5 s QTRY wait.
    station.SetTimeoutSeconds(0.5);
    station.StartList(List(rows.toStdString()), "remote");
    QCOMPARE(station.CurrentState(), TfmStation::State::kRunning);
    QCOMPARE(station.lbVerdict->text(), QStringLiteral("进行中"));
    QCOMPARE(station.lvCodes->topLevelItem(0)->background(0).color(), QColor(0xFF, 0xEE, 0xA8));  // awaited
    for (const QString& c : captures) {
      // For a time-out the test adds nothing and waits until the station leaves kRunning by
      // itself.
      if (c == "timeout") {
        QTRY_VERIFY_WITH_TIMEOUT(station.CurrentState() != TfmStation::State::kRunning, 5000);
        continue;
      }
      const QStringList p = c.split(' ');
      // A capture is given as "format full carrier"; the amplitude stays at its default of 2.50 V.
      station.Captured(Code(qPrintable(p[0]), qPrintable(p[1]), uint16_t(p[2].toUInt())));
    }
    QCOMPARE(int(station.CurrentState()), verdict);
    QCOMPARE(station.lbVerdict->text(),
             verdict == int(TfmStation::State::kPassed) ? QStringLiteral("通过") : QStringLiteral("失败"));
    // Columns 4 and 5 of the code list hold each row's state and reason text.
    for (int i = 0; i < states.size(); ++i) {
      QCOMPARE(station.lvCodes->topLevelItem(i)->text(4), states[i]);
      QCOMPARE(station.lvCodes->topLevelItem(i)->text(5), reasons[i]);
    }
    QCOMPARE(!station.lbExtra->text().isEmpty(), extra);
    // Three parts: the header, the one unit's row, and the empty text after the last line end.
    const QList<QByteArray> lines = ReadAll(station.ResultsPath()).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray("time,serial,verdict,list,result_1,captured_1,result_2,captured_2"));
    // The serial column is empty because no serial was asked for; the list name given to StartList
    // fills the list column.
    QCOMPARE(lines[1], "2026-05-04 10:12:01,," +
                           QByteArray(verdict == int(TfmStation::State::kPassed) ? "PASS" : "FAIL") +
                           ",remote," + resultColumns);
    QCOMPARE(station.UnitsTested(), 1);
  }

  void serialFromKeysAndTheNextUnit() {
    FakeClock clock;
    TfmStation station(nullptr, scratch_.Path());
    station.SetClock(clock);
    station.cbBeep->setChecked(false);
    station.cbSerialRequired->setChecked(true);
    station.StartList(List("NEC,1,,,\n"), "remote");
    station.show();
    // The window must be active before keys are sent, or the typed label, Space and Alt+R would
    // not reach it.
    QVERIFY(QTest::qWaitForWindowActive(&station));
    QCOMPARE(station.CurrentState(), TfmStation::State::kWaitingSerial);
    station.Captured(Code("NEC", "1"));  // no unit yet: not judged
    QCOMPARE(station.CurrentState(), TfmStation::State::kWaitingSerial);
    // A barcode scanner types the label and Enter.
    QTest::keyClicks(station.edSerial, "SN-0042");
    QTest::keyClick(station.edSerial, Qt::Key_Return);
    QCOMPARE(station.CurrentState(), TfmStation::State::kRunning);
    QCOMPARE(station.Serial(), QStringLiteral("SN-0042"));
    station.Captured(Code("NEC", "1"));
    QCOMPARE(station.CurrentState(), TfmStation::State::kPassed);
    // The pedal's Space moves on; the next unit waits for its label again.
    QTest::keyClick(&station, Qt::Key_Space);
    QCOMPARE(station.CurrentState(), TfmStation::State::kWaitingSerial);
    QCOMPARE(station.edSerial->text(), QString());
    QTest::keyClicks(station.edSerial, "SN-0043");
    // The keypad's Enter ends the serial as Return does.
    QTest::keyClick(station.edSerial, Qt::Key_Enter);
    // The list expects NEC 1, so NEC 2 fails with a full code that differs.
    station.Captured(Code("NEC", "2"));
    QCOMPARE(station.CurrentState(), TfmStation::State::kFailed);
    // Retest (Alt+R) takes the failure back and tests the same unit again; F5 moves on.
    QCOMPARE(station.lbCounts->text(), QStringLiteral("已测 2    通过 1    失败 1    合格率 50.0%"));
    QTest::keyClick(&station, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(station.CurrentState(),
                 TfmStation::State::kRunning);  // a button's mnemonic clicks it shortly after
    QCOMPARE(station.Serial(), QStringLiteral("SN-0043"));
    station.Captured(Code("NEC", "1"));
    // The retest replaces the failure in the counts, so two units are still tested, now both
    // passed, at 100.0%.
    QCOMPARE(station.lbCounts->text(), QStringLiteral("已测 2    通过 2    失败 0    合格率 100.0%"));
    QTest::keyClick(&station, Qt::Key_F5);
    QCOMPARE(station.CurrentState(), TfmStation::State::kWaitingSerial);

    // The results file keeps all three rows, the withdrawn failure included; with the header and
    // the empty text after the last line end that makes five parts.
    const QList<QByteArray> lines = ReadAll(station.ResultsPath()).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1], QByteArray("2026-05-04 10:12:01,SN-0042,PASS,remote,PASS,NEC 1  38.00 kHz  2.50 V"));
    QCOMPARE(lines[2],
             QByteArray(
                 "2026-05-04 10:12:01,SN-0043,FAIL,remote,FAIL: full code differs,NEC 2  38.00 kHz  2.50 V"));
    QCOMPARE(lines[3], QByteArray("2026-05-04 10:12:01,SN-0043,PASS,remote,PASS,NEC 1  38.00 kHz  2.50 V"));
  }

  // The options are saved when the first station goes away and read back by the second. The init
  // step clears the settings, so the defaults checked first are the real ones.
  void optionsAreRemembered() {
    {
      TfmStation station(nullptr, scratch_.Path());
      QCOMPARE(station.TimeoutSeconds(), 30.0);  // as zi516-cli monitor --expect
      QVERIFY(!station.cbAnyOrder->isChecked() && !station.cbSerialRequired->isChecked());
      QVERIFY(station.cbBeep->isChecked());
      station.cbAnyOrder->setChecked(true);
      station.cbSerialRequired->setChecked(true);
      station.cbBeep->setChecked(false);
      station.cbAutoNext->setChecked(true);
      station.SetTimeoutSeconds(12.5);
    }
    TfmStation again(nullptr, scratch_.Path());
    QVERIFY(again.cbAnyOrder->isChecked() && again.cbSerialRequired->isChecked() &&
            again.cbAutoNext->isChecked());
    QVERIFY(!again.cbBeep->isChecked());
    QCOMPARE(again.TimeoutSeconds(), 12.5);
  }

  // With auto-next set to 0.5 s, a passed unit turns into a fresh running unit on its own.
  void autoNextAfterAVerdict() {
    TfmStation station(nullptr, scratch_.Path());
    station.cbBeep->setChecked(false);
    station.cbAutoNext->setChecked(true);
    station.seAutoNext->setValue(0.5);
    station.StartList(List("NEC,1,,,\nNEC,2,,,\n"), "remote");
    station.Captured(Code("NEC", "1"));
    station.Captured(Code("NEC", "2"));
    QCOMPARE(station.CurrentState(), TfmStation::State::kPassed);
    QTRY_COMPARE_WITH_TIMEOUT(station.CurrentState(), TfmStation::State::kRunning, 5000);
    QCOMPARE(station.Check()->PassedCount(), 0u);  // a fresh unit
    // Moving on in the middle of a unit fails what was not tested, and records it.
    station.Captured(Code("NEC", "1"));
    // Moving on with NEC 2 still untested fails the unit and writes its row, which ends with an
    // empty capture column.
    station.Next();
    QCOMPARE(station.UnitsFailed(), 1);
    QVERIFY(ReadAll(station.ResultsPath()).endsWith(",FAIL: not tested,\n"));
  }

  // A day's file may hold units of several lists: each list's rows follow its own header.
  void anotherListGetsItsOwnHeader() {
    FakeClock clock;
    TfmStation station(nullptr, scratch_.Path());
    station.SetClock(clock);
    station.cbBeep->setChecked(false);
    // Both units use list names and lengths that differ: "two" has two codes, "one" has one.
    station.StartList(List("NEC,1,,,\nNEC,2,,,\n"), "two");
    station.Captured(Code("NEC", "1"));
    station.Captured(Code("NEC", "2"));
    // A list with one code needs a header with only result_1 and captured_1, and that header is
    // written before its first row.
    station.StartList(List("NEC,1,,,\n"), "one");
    station.Captured(Code("NEC", "1"));
    // The second unit of "one" follows right under the first, because the list has not changed.
    station.Next();
    station.Captured(Code("NEC", "1"));
    QCOMPARE(ReadAll(station.ResultsPath()),
             QByteArray(
                 "time,serial,verdict,list,result_1,captured_1,result_2,captured_2\n"
                 "2026-05-04 10:12:01,,PASS,two,PASS,NEC 1  38.00 kHz  2.50 V,PASS,NEC 2  38.00 kHz  2.50 V\n"
                 "time,serial,verdict,list,result_1,captured_1\n"
                 "2026-05-04 10:12:01,,PASS,one,PASS,NEC 1  38.00 kHz  2.50 V\n"
                 "2026-05-04 10:12:01,,PASS,one,PASS,NEC 1  38.00 kHz  2.50 V\n"));
  }

  void unwritableResultsFileIsSaidAtOnce() {
    TfmStation station(nullptr, scratch_.Path());
    station.cbBeep->setChecked(false);
    station.StartList(List("NEC,1,,,\n"), "remote");
    QVERIFY(station.ResultsProblem().isEmpty());
    // A file in a "folder" that is a file: no user, root included, can write it.
    QFile blocker(scratch_.FilePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = scratch_.FilePath("blocker") + "/results.csv";
    // SetResultsFile reports the problem at once, before any unit is saved.
    station.SetResultsFile(path);
    QVERIFY(!station.ResultsProblem().isEmpty());
    QVERIFY(!station.lbResultsProblem->isHidden());
    QVERIFY(station.lbResultsProblem->text().startsWith(QStringLiteral("无法写入结果文件! ")));
    station.Captured(Code("NEC", "1"));  // the unit still counts; the window keeps saying so
    QCOMPARE(station.UnitsPassed(), 1);
    // After a failed save the message changes to say the results were not saved.
    QVERIFY(station.lbResultsProblem->text().startsWith(QStringLiteral("结果未能保存! ")));
#ifdef _WIN32
    // A file that another program holds open, as a spreadsheet holds the results it shows.
    const QString held = scratch_.FilePath("held.csv");
    {
      QFile f(held);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
      testing_support::HeldFile open(held);
      QVERIFY(open.Held());
      station.SetResultsFile(held);
      // The problem text names the file by its native path.
      QVERIFY(station.ResultsProblem().contains(QDir::toNativeSeparators(held)));
    }
#else
    // A read-only file (where the rights hold: not for root).
    if (::geteuid() != 0) {
      const QString readOnly = scratch_.FilePath("readonly.csv");
      QFile f(readOnly);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.close();
      QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
      // With only the owner's read right the file cannot be written, so the problem is reported
      // when the file is set.
      station.SetResultsFile(readOnly);
      QVERIFY(station.ResultsProblem().contains(QDir::toNativeSeparators(readOnly)));
    }
#endif
    station.SetResultsFile({});  // back to the daily file: fine again
    QVERIFY(station.ResultsProblem().isEmpty());
    QVERIFY(station.lbResultsProblem->isHidden());
  }

  // Example on a 1920-wide screen: main is 300 wide at the middle, and the station is 910 wide. It
  // fits on neither side, so the pair is centred: main moves to left+355 and the station sits
  // right after it at left+655, at main's height.
  void placedBesideTheMainWindow() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main, station;
    main.setGeometry(avail.left() + avail.width() / 2 - 150, avail.top() + 20, 300, 200);
    station.resize(avail.width() / 2 - 50, 200);
    PlaceBeside(&station, &main);  // no room on either side: the pair in the middle
    QCOMPARE(main.x(), avail.left() + (avail.width() - 300 - station.width()) / 2);
    QCOMPARE(station.x(), main.geometry().right() + 1);
    QCOMPARE(station.y(), main.y());
    main.move(avail.left(), avail.top() + 20);
    station.resize(100, 200);
    // Main at the screen's left edge leaves room on the right for a 100-wide station, so main
    // stays put and the station goes to left+300.
    PlaceBeside(&station, &main);  // room on the right
    QCOMPARE(main.x(), avail.left());
    QCOMPARE(station.x(), avail.left() + 300);
  }

  // The results survive a kill: this test runs itself again as the child that tests two
  // units, is in the middle of a third, and is killed (SIGKILL on POSIX: nothing runs on
  // the way out). Every finished unit is in the file.
  void resultsSurviveAKill() {
    // When ZI516_STATION_CHILD is set, this run is the child, and the folder named in it takes the
    // place of the scratch folder.
    const QByteArray childFolder = qgetenv("ZI516_STATION_CHILD");
    if (!childFolder.isEmpty()) {
      TfmStation station(nullptr, QFile::decodeName(childFolder));
      station.cbBeep->setChecked(false);
      station.StartList(List("NEC,1,,,\nNEC,2,,,\n"), "remote");
      // The first unit gets NEC 2 and passes; the second gets NEC 9 and fails. Next ends each one
      // and writes its row.
      for (const char* second : {"2", "9"}) {
        station.Captured(Code("NEC", "1"));
        station.Captured(Code("NEC", second));
        station.Next();
      }
      station.Captured(Code("NEC", "1"));  // the unit in progress
      // Said with a file: a console's output through a pipe is not sure to arrive under Wine.
      QFile ready(QFile::decodeName(childFolder) + QStringLiteral("/ready"));
      QVERIFY(ready.open(QIODevice::WriteOnly));
      ready.close();
      // The child waits long enough for the parent to kill it during this wait.
      QTest::qWait(60000);
      return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZI516_STATION_CHILD", scratch_.Path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Only this test function runs in the child, through the test name given on its command line.
    child.start(QCoreApplication::applicationFilePath(), {"resultsSurviveAKill"});
    QVERIFY(child.waitForStarted());
    // The wait ends when the ready file appears or the child stops. If it stopped, the next check
    // fails and shows what the child printed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(scratch_.FilePath("ready")) || child.state() != QProcess::Running, 30000);
    QVERIFY2(child.state() == QProcess::Running, child.readAll().constData());
    child.kill();
    QVERIFY(child.waitForFinished());
    // Exactly one results file is expected, found by its results-*.csv name.
    const QStringList files = QDir(scratch_.Path()).entryList({"results-*.csv"});
    QCOMPARE(files.size(), 1);
    const QList<QByteArray> lines = ReadAll(scratch_.Path() + "/" + files[0]).split('\n');
    QCOMPARE(lines.size(), 4);  // header, two units, the last line end
    QVERIFY(lines[1].contains(",PASS,remote,"));
    QVERIFY(lines[2].contains(",FAIL,remote,"));
  }

  void listErrorsInAMessageBox() {
    const QString path = scratch_.FilePath("bad.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The non-number 'abc' in carrier_min_khz makes the list fail to parse.
    f.write(QByteArray(kHeader) + "NEC,1,abc,,\n");
    f.close();
    TfmMother w;
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(path);
    w.findChild<TStationCommands*>()->menuCheckList->trigger();
    // There are two dialog calls: the first answers the file question, and the second is the
    // message box. Its text is the native path followed by the parse error.
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].text, QDir::toNativeSeparators(path) +
                                          ": code 1: carrier_min_khz 'abc' is not a number of at least 0");
    // After the error no station window may be shown, whether or not one exists.
    QVERIFY(!w.findChild<TStationCommands*>()->Station() ||
            !w.findChild<TStationCommands*>()->Station()->isVisible());
  }

  // The whole road: the simulated instrument plays a script, the main window lists the
  // codes, the station judges them and writes the unit's row.
  void scriptedUnits_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("reason");
    // The format "RC6, mode 0" is quoted because it contains a comma. All three captures fall
    // within the list's limits.
    QTest::newRow("pass")
        << QByteArray("NEC,00FF-A25D,38.00,2.50\nNEC,00FF-629D,38.20,2.40\n\"RC6, mode 0\",1-0C,36.00,0.80\n")
        << int(TfmStation::State::kPassed) << QString();
    // The second NEC code arrives at 36.20 kHz, under its 37 kHz floor, so that row carries the
    // reason and the unit fails.
    QTest::newRow("low carrier")
        << QByteArray("NEC,00FF-A25D,38.00,2.50\nNEC,00FF-629D,36.20,2.40\n\"RC6, mode 0\",1-0C,36.00,0.80\n")
        << int(TfmStation::State::kFailed) << QStringLiteral("载波 36.20 kHz 低于 37.00 kHz");
  }
  void scriptedUnits() {
    QFETCH(QByteArray, script);
    QFETCH(int, verdict);
    QFETCH(QString, reason);
    const QString scriptPath = scratch_.FilePath("codes.csv");
    const QString listPath = scratch_.FilePath("remote.csv");
    {
      QFile s(scriptPath), l(listPath);
      QVERIFY(s.open(QIODevice::WriteOnly) && l.open(QIODevice::WriteOnly));
      s.write("format,full_code,carrier_khz,amplitude_v\n" + script);
      // The first NEC code must lie between 37.5 and 38.5 kHz. The second must lie between 37 and
      // 39 kHz, with no amplitude floor. RC6 has no carrier limits but needs at least 0.5 V.
      l.write(QByteArray(kHeader) +
              "NEC,00FF-A25D,37.5,38.5,1.0\nNEC,00FF-629D,37,39,\n\"RC6, mode 0\",1-0C,,,0.5\n");
    }
    // The variable is set before the window is built, and init unsets it for the next test.
    qputenv("ZI516_SIM_CODES", QFile::encodeName(scriptPath));
    TfmMother w;
    w.show();
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(listPath);
    auto* commands = w.findChild<TStationCommands*>();
    commands->menuCheckList->trigger();
    TfmStation* station = commands->Station();
    QVERIFY(station && station->isVisible());
    station->cbBeep->setChecked(false);
    QCOMPARE(station->ListName(), QStringLiteral("remote"));
    // The scripted codes arrive on their own, so the test waits up to 20 s for the station's
    // verdict.
    QTRY_VERIFY_WITH_TIMEOUT(station->CurrentState() != TfmStation::State::kRunning, 20000);
    QCOMPARE(int(station->CurrentState()), verdict);
    QCOMPARE(station->lvCodes->topLevelItem(1)->text(5), reason);
    // All three scripted codes also reach the main window's list.
    QCOMPARE(w.ListView3->topLevelItemCount(), 3);
    const QList<QByteArray> lines = ReadAll(station->ResultsPath()).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(
        lines[1].contains(verdict == int(TfmStation::State::kPassed) ? ",PASS,remote," : ",FAIL,remote,"));
    // The RC6 capture text contains a comma, so the results row holds it in quotes.
    QVERIFY(lines[1].contains("\"RC6, mode 0 1-0C  36.00 kHz  0.80 V\""));
  }

 private:
  // This temporary folder holds the test's own config and data folders; it is removed when the
  // test object goes away.
  QTemporaryDir home_;
  testing_support::ProgramScratch scratch_;
};

// TApplication is built in place of QTEST_MAIN's application, and argv reaches qExec, so a test
// name on the command line runs only that test, as the child in resultsSurviveAKill does.
int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TestStation test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_station.moc"
