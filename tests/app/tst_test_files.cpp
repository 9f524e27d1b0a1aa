// Test files both ways through the main window against the simulated instrument: the
// open and save dialogs, the messages of every failure (none under the hourglass), the
// type-3 save with nested dialogs, atomic saving, and the recent-files list with its
// submenu, saved at each change and shared with other running programs.
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/shell/core_path.h"
#include "app/device/hid_controller.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/shell/single_instance.h"
#include "app/ui/info.h"
#include "core/io/stream.h"
#include "core/sim/sim_backend.h"
#include "core/sim/sim_state.h"
#include "core/testfiles/rcf.h"
#include "support/file_size_limit.h"
#include "support/held_file.h"
#include "support/program_scratch.h"
#include "support/sim_main_window.h"

using namespace zi516;

namespace {

TestFileImage SampleImage(const std::string& title, uint16_t items) {
  TestFileImage image;
  image.SetText10(title);
  image.SetByte12(7);
  image.SetLong13(0xDEADBEEF);
  image.SetWord14(514);
  image.SetItemCount(items);
  for (uint16_t i = 0; i < items; ++i) {
    image.SetByte0(i, uint8_t(i + 1));
    image.SetLong4(i, 1000u * i);
    image.SetText5(i, "K" + std::to_string(i));
  }
  return image;
}

TestFileImage Load(const QString& path) {
  TestFileImage image;
  const RcfResult r = LoadRcfFile(CorePath(path), image);
  if (r != RcfResult::Ok) qWarning("cannot read %s: %s", qPrintable(path), RcfResultName(r));
  return image;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers dialogs like ScriptedDialogs and also notes the cursor each one was shown under;
// `onSave` runs inside a save dialog, before it answers, as the dialog's event loop would.
class RecordingDialogs : public ScriptedDialogs {
 public:
  QList<bool> hourglass;  // per call
  std::function<void(int saveCall)> onSave;
  int saves = 0;

  MessageResult ShowMessage(QWidget* p, const QString& t, const QString& c, MessageButtons b,
                            MessageIcon i) override {
    NoteCursor();
    return ScriptedDialogs::ShowMessage(p, t, c, b, i);
  }
  QString GetOpenFileName(QWidget* p, const FileDialogSettings& s) override {
    NoteCursor();
    return ScriptedDialogs::GetOpenFileName(p, s);
  }
  QString GetSaveFileName(QWidget* p, const FileDialogSettings& s) override {
    NoteCursor();
    const int call = saves++;
    if (onSave) onSave(call);
    return ScriptedDialogs::GetSaveFileName(p, s);
  }

 private:
  void NoteCursor() {
    const QCursor* c = QApplication::overrideCursor();
    hourglass.append(c != nullptr && c->shape() == Qt::WaitCursor);
  }
};

}  // namespace

class TestTestFiles : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    QVERIFY(scratch_.Enter());
    // The program's folder apart from the test files, so that these can be counted.
    QDir(scratch_.Path()).mkdir(QStringLiteral("install"));
    InstallDir = CorePath(Path("install/"));
    QVERIFY(testing_support::ProgramScratch::MarkAsBuildTree(Path("install")));
  }
  void cleanup() {
    delete fmInfo;
    fmInfo = nullptr;
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void dialogsHaveTheirOwnFiltersAndSuffix() {
    TfmMother w;
    RecordingDialogs dialogs;
    w.menuOpenClick();  // cancelled
    QCOMPARE(dialogs.calls().size(), 1);
    const FileDialogSettings open = dialogs.calls()[0].settings;
    QCOMPARE(open.filter, QStringLiteral("ZI-516  Files(*.RCF)|*.RCF|All Files(*.*)|*.*"));
    QCOMPARE(Dialogs::QtDefaultSuffix(open.defaultExt), QStringLiteral("RCF"));
    QCOMPARE(Dialogs::QtFileFilter(open.filter),
             QStringLiteral("ZI-516  Files(*.RCF) (*.RCF);;All Files(*.*) (*.*)"));
    QVERIFY(w.RecentFilePaths().isEmpty());

    w.SaveUploadedTestFile(SampleImage("x", 1).bytes());  // cancelled: nothing written
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].kind, ScriptedDialogs::Kind::Save);
    QCOMPARE(dialogs.calls()[1].settings.filter,
             QStringLiteral("ZI-516 Files(*.RCF)|*.RCF|All Files(*.*)|*.*"));
    QCOMPARE(Dialogs::QtDefaultSuffix(dialogs.calls()[1].settings.defaultExt), QStringLiteral("RCF"));
    QCOMPARE(
        QDir(scratch_.Path()).entryList(QStringList{QStringLiteral("*.RCF"), QStringLiteral("*.rcf")}).size(),
        0);
  }

  // Also from and into folders with Chinese names, as a Chinese Windows user's own folder
  // is: the file is read, sent, kept at the top of "Reopen.txt" (itself in such a folder),
  // and an upload is saved there.
  void downloadSendsTheImageAndHeadsTheList_data() {
    QTest::addColumn<QString>("install");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain names") << QStringLiteral("install") << QStringLiteral("one.rcf");
    QTest::newRow("Chinese folders") << QStringLiteral("程序") << QStringLiteral("张三/测试.RCF");
  }
  void downloadSendsTheImageAndHeadsTheList() {
    QFETCH(QString, install);
    QFETCH(QString, file);
    QVERIFY(QDir(scratch_.Path()).mkpath(install));
    QVERIFY(testing_support::ProgramScratch::MarkAsBuildTree(scratch_.Path() + QLatin1Char('/') + install));
    InstallDir = CorePath(scratch_.Path() + QLatin1Char('/') + install + QLatin1Char('/'));
    const QString path = scratch_.Path() + QLatin1Char('/') + file;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    const TestFileImage image = SampleImage("下载", 3);
    QVERIFY(SaveRcfFile(CorePath(path), image) == RcfResult::Ok);
    dialogs.AnswerFile(path);
    w.menuOpenClick();
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().testFilesReceived, 1u);
    QVERIFY(Instrument(w).TestFile() == std::vector<uint8_t>(image.bytes().begin(), image.bytes().end()));
    QCOMPARE(dialogs.calls().size(), 1);  // success is not announced
    QCOMPARE(w.RecentFilePaths(), QStringList{QDir::toNativeSeparators(path)});
    QCOMPARE(FileBytes(scratch_.Path() + QLatin1Char('/') + install + QStringLiteral("/Reopen.txt")),
             QFile::encodeName(QDir::toNativeSeparators(path)) + "\r\n");
    // The instrument keeps it for a later run of either program.
    const auto kept = sim::LoadSimMemory(CorePath(Path("sim.state")));
    QVERIFY(kept.has_value());
    QVERIFY(std::equal(kept->testFile.begin(), kept->testFile.end(), image.bytes().begin()));

    const QString saved = QFileInfo(path).absolutePath() + QStringLiteral("/上载.RCF");
    dialogs.AnswerFile(saved);
    w.SaveUploadedTestFile(image.bytes());
    QCOMPARE(dialogs.calls().size(), 2);  // the save dialog, and no error after it
    QCOMPARE(Load(saved), image);
  }

  void failuresTellTheUserAndRestoreTheCursor_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QByteArray wrongVersion(reinterpret_cast<const char*>(kRcfSignature.data()), 17);
    wrongVersion.append("\x64\x00\x00\x00", 4);  // version 100
    QByteArray badSignature = wrongVersion.left(16) + "X";
    QTest::newRow("unknown format") << QByteArray("not a test file") << QStringLiteral("未知的文件格式！");
    QTest::newRow("17th byte not zero") << badSignature << QStringLiteral("未知的文件格式！");
    QTest::newRow("wrong version") << wrongVersion << QStringLiteral("文件版本错误！");
    QTest::newRow("ends before the version") << wrongVersion.left(19) << QStringLiteral("文件版本错误！");
  }
  void failuresTellTheUserAndRestoreTheCursor() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TfmMother w;
    RecordingDialogs dialogs;
    QFile f(Path("bad.rcf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    w.LoadAndDownloadTestFile(Path("bad.rcf"));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, message);
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::None);
    QVERIFY(!dialogs.hourglass[0]);  // the box is not shown under the hourglass
    QVERIFY(QApplication::overrideCursor() == nullptr);
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().testFilesReceived, 0u);
    // Put on the list before its format was known.
    QCOMPARE(w.RecentFilePaths(), QStringList{QDir::toNativeSeparators(Path("bad.rcf"))});
  }

  // A 2 GiB file of another kind, picked through "All Files", with less memory left than it
  // holds: it is refused from its first bytes ("未知的文件格式！"), not read whole first
  // (which fails there with "Cannot read file", and freezes the window elsewhere).
  void aLargeFileOfAnotherKindIsRefusedFromItsFirstBytes() {
#ifdef _WIN32
    QSKIP("the memory limit is set with POSIX resource limits");
#else
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    {
      QFile f(Path("large.bin"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("MZ\x90\0\3\0\0\0", 8);
      QVERIFY(f.resize(qint64(2) << 30));  // sparse: it takes no room on the disk
    }
    {
      QFile statm(QStringLiteral("/proc/self/statm"));
      QVERIFY(statm.open(QIODevice::ReadOnly));
      const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
      QVERIFY(mapped > 0);
      rlimit previous{};
      ::getrlimit(RLIMIT_AS, &previous);
      rlimit limit = previous;
      limit.rlim_cur = rlim_t(mapped + (qint64(512) << 20));
      QVERIFY(::setrlimit(RLIMIT_AS, &limit) == 0);
      w.LoadAndDownloadTestFile(Path("large.bin"));
      ::setrlimit(RLIMIT_AS, &previous);
    }
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("未知的文件格式！"));
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().testFilesReceived, 0u);
#endif
  }

  void aMissingFileChangesNothing() {
    TfmMother w;
    RecordingDialogs dialogs;
    w.LoadAndDownloadTestFile(Path("nowhere.rcf"));
    w.LoadAndDownloadTestFile(scratch_.Path());  // a folder is no file
    w.LoadAndDownloadTestFile(QString());        // an empty path says nothing
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("文件不存在"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QVERIFY(!dialogs.hourglass[0]);
    QVERIFY(w.RecentFilePaths().isEmpty());
  }

  void anUnreadableFileIsReportedAsTheErrorBoxDoes() {
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    QVERIFY(SaveRcfFile(CorePath(Path("locked.rcf")), SampleImage("a", 1)) ==
            RcfResult::Ok);
    {
#ifdef _WIN32
      // Another program holds the file open and shares it with nobody.
      testing_support::HeldFile held(Path("locked.rcf"));
      QVERIFY(held.Held());
      w.LoadAndDownloadTestFile(Path("locked.rcf"));
#else
      // No file can be opened any more (root too): the file exists but cannot be read.
      const int lowestFree = ::dup(0);
      QVERIFY(lowestFree >= 0);
      ::close(lowestFree);
      rlimit previous{};
      ::getrlimit(RLIMIT_NOFILE, &previous);
      rlimit none = previous;
      none.rlim_cur = rlim_t(lowestFree);
      QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
      w.LoadAndDownloadTestFile(Path("locked.rcf"));
      ::setrlimit(RLIMIT_NOFILE, &previous);
#endif
    }
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text,
             QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(Path("locked.rcf")));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::Error);
    QVERIFY(!dialogs.hourglass[0]);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(w.RecentFilePaths(), QStringList{QDir::toNativeSeparators(Path("locked.rcf"))});
    Instrument(w).Sync();
    QCOMPARE(Instrument(w).Counters().testFilesReceived, 0u);
  }

  void downloadWithoutInstrumentWarnsAfterReading() {
    TfmMother w;
    w.Timer1->stop();
    Instrument(w).Unplug();
    QTRY_COMPARE(w.StatusPanelText(0), QStringLiteral("设备未连接"));
    RecordingDialogs dialogs;
    QVERIFY(SaveRcfFile(CorePath(Path("a.rcf")), SampleImage("a", 1)) ==
            RcfResult::Ok);
    w.LoadAndDownloadTestFile(Path("a.rcf"));
    w.menuCloseClick();
    QCOMPARE(dialogs.calls().size(), 2);
    for (const auto& call : dialogs.calls()) {
      QCOMPARE(call.text, QStringLiteral("数据转输失败，请检查设备电源、USB连接情况!"));
    }
    QCOMPARE(dialogs.hourglass, (QList<bool>{false, false}));
    QCOMPARE(w.RecentFilePaths().size(), 1);
  }

  void uploadOffersTheSaveDialogAndWritesTheSameFields() {
    TfmMother w;
    w.Timer1->stop();
    const TestFileImage held = SampleImage("仪器里的", 5);
    Instrument(w).SetTestFile(
        std::span<const uint8_t, kTestFileImageSize>(held.bytes().data(), kTestFileImageSize));
    RecordingDialogs dialogs;
    QVERIFY(SaveRcfFile(CorePath(Path("up.RCF")), SampleImage("old", 1)) ==
            RcfResult::Ok);
    dialogs.AnswerFile(Path("up.RCF"));  // an existing file is replaced without a question
    w.menuCloseClick();
    QTRY_COMPARE(dialogs.saves, 1);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(Load(Path("up.RCF")), held);
    QVERIFY(w.RecentFilePaths().isEmpty());  // saving is no download

    // Cancelled: nothing written; the next upload asks again.
    w.menuCloseClick();
    QTRY_COMPARE(dialogs.saves, 2);
    w.menuCloseClick();
    QTRY_COMPARE(dialogs.saves, 3);
    QCOMPARE(dialogs.calls().size(), 3);
  }

  void aSecondUploadDuringTheDialogGetsItsOwnDialogAndCopy() {
    TfmMother w;
    w.Timer1->stop();
    const TestFileImage first = SampleImage("first", 2), second = SampleImage("second", 4);
    RecordingDialogs dialogs;
    // One buffer for both messages, as the assembler's: the second overwrites the first.
    std::vector<uint8_t> buffer(first.bytes().begin(), first.bytes().end());
    dialogs.onSave = [&](int call) {
      // A further type-3 message arrives while the first dialog is open.
      if (call == 0) {
        std::copy(second.bytes().begin(), second.bytes().end(), buffer.begin());
        w.DispatchInbound(MessageType::kTestFileUpload, buffer);
      }
    };
    dialogs.AnswerFile(Path("inner.rcf"));  // answered first: the inner dialog closes first
    dialogs.AnswerFile(Path("outer.rcf"));
    w.DispatchInbound(MessageType::kTestFileUpload, buffer);
    QCOMPARE(dialogs.saves, 2);
    QCOMPARE(Load(Path("inner.rcf")), second);
    QCOMPARE(Load(Path("outer.rcf")), first);
  }

  void aFailedSaveKeepsTheOldFileAndSaysSo() {
    TfmMother w;
    w.Timer1->stop();
    const TestFileImage old = SampleImage("old", 1);
    QVERIFY(SaveRcfFile(CorePath(Path("keep.rcf")), old) == RcfResult::Ok);
    const QByteArray before = FileBytes(Path("keep.rcf"));
    RecordingDialogs dialogs;
    dialogs.AnswerFile(Path("keep.rcf"));
    dialogs.AnswerFile(Path("no/such/folder/x.rcf"));
    {
#ifdef _WIN32
      testing_support::HeldFile held(Path("keep.rcf"));  // another program has it open
      QVERIFY(held.Held());
#else
      testing_support::FileSizeLimit full(1024);  // the disk fills up half way
#endif
      w.SaveUploadedTestFile(SampleImage("a long one", 300).bytes());
    }
    w.SaveUploadedTestFile(SampleImage("b", 1).bytes());
    QCOMPARE(FileBytes(Path("keep.rcf")), before);
    // No temporary left behind (beside the file, named after it).
    QCOMPARE(QDir(scratch_.Path()).entryList(QStringList{QStringLiteral("keep.rcf*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("keep.rcf")});
    QCOMPARE(dialogs.calls().size(), 4);
    QCOMPARE(dialogs.calls()[1].text,
             QStringLiteral("Cannot write file ") + QDir::toNativeSeparators(Path("keep.rcf")));
    QCOMPARE(dialogs.calls()[1].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[3].text,
             QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(Path("no/such/folder/x.rcf")));
    QVERIFY(!QFile::exists(Path("no/such/folder/x.rcf")));
  }

  void aShortTypeThreeMessageIsReportedAndNotSaved() {
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    const std::vector<uint8_t> shortPayload(100, 1);
    w.DispatchInbound(MessageType::kTestFileUpload, shortPayload);
    QCOMPARE(dialogs.calls().size(), 1);  // no save dialog
    QCOMPARE(dialogs.calls()[0].kind, ScriptedDialogs::Kind::Message);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("设备上传的测试文件不完整（100 字节，应为 9648 字节），未保存。"));
    QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("ZI-516"));
    QCOMPARE(dialogs.calls()[0].icon, MessageIcon::None);
  }

  void theSubmenuFollowsTheListAndDownloadsAgain() {
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    emit w.menuFile->aboutToShow();
    QVERIFY(!w.menuReopen->menuAction()->isEnabled());
    QVERIFY(w.menuReopen->actions().isEmpty());

    const TestFileImage a = SampleImage("a & b", 1), b = SampleImage("b", 2);
    QVERIFY(SaveRcfFile(CorePath(Path("a&b.rcf")), a) == RcfResult::Ok);
    QVERIFY(SaveRcfFile(CorePath(Path("b.rcf")), b) == RcfResult::Ok);
    w.LoadAndDownloadTestFile(Path("a&b.rcf"));
    emit w.menuFile->aboutToShow();
    QVERIFY(w.menuReopen->menuAction()->isEnabled());
    QCOMPARE(w.menuReopen->actions().size(), 1);
    QCOMPARE(w.menuReopen->actions()[0]->text(), QDir::toNativeSeparators(Path("a&&b.rcf")));

    w.LoadAndDownloadTestFile(Path("b.rcf"));
    emit w.menuFile->aboutToShow();  // rebuilt, not appended to
    QCOMPARE(w.menuReopen->actions().size(), 2);
    QCOMPARE(w.menuReopen->actions()[0]->data().toInt(), 0);
    QCOMPARE(w.menuReopen->actions()[1]->data().toInt(), 1);
    w.menuReopen->actions()[1]->trigger();  // a&b.rcf again
    Instrument(w).Sync();
    QVERIFY(Instrument(w).TestFile() == std::vector<uint8_t>(a.bytes().begin(), a.bytes().end()));
    QCOMPARE(w.RecentFilePaths(), (QStringList{QDir::toNativeSeparators(Path("a&b.rcf")),
                                               QDir::toNativeSeparators(Path("b.rcf"))}));
    QCOMPARE(dialogs.calls().size(), 0);
  }

  void theSameFileUnderAnotherCaseIsOneEntry() {
    TfmMother w;
    w.Timer1->stop();
    RecordingDialogs dialogs;
    // Two spellings of one file on a system that ignores case, two files here: both exist.
    QVERIFY(SaveRcfFile(CorePath(Path("Mixed.rcf")), SampleImage("m", 1)) ==
            RcfResult::Ok);
    QVERIFY(SaveRcfFile(CorePath(Path("mixed.RCF")), SampleImage("m", 1)) ==
            RcfResult::Ok);
    w.LoadAndDownloadTestFile(Path("Mixed.rcf"));
    w.LoadAndDownloadTestFile(Path("mixed.RCF"));
    QCOMPARE(w.RecentFilePaths(), QStringList{QDir::toNativeSeparators(Path("mixed.RCF"))});
  }

  void reopenTxtIsReadAtStartAndWrittenAtTheEnd() {
    const QString reopen = Path("install/Reopen.txt");
    QVERIFY(SaveRcfFile(CorePath(Path("kept.rcf")), SampleImage("k", 1)) ==
            RcfResult::Ok);
    QVERIFY(SaveRcfFile(CorePath(Path("new.rcf")), SampleImage("n", 1)) ==
            RcfResult::Ok);
    {
      QFile f(reopen);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("\r\n" + Entry("gone.rcf") + "\n" + Entry("kept.rcf") +
              "\r" + QByteArray("\0trailing\r\n", 11));
    }
    {
      TfmMother w;
      w.Timer1->stop();
      QCOMPARE(w.RecentFilePaths(), QStringList{Native("kept.rcf")});
      RecordingDialogs dialogs;
      w.LoadAndDownloadTestFile(Path("new.rcf"));
      // Saved at once: a program killed now (SIGTERM) has lost nothing.
      QCOMPARE(FileBytes(reopen),
               Entry("new.rcf") + "\r\n" + Entry("kept.rcf") + "\r\n");
    }
    QCOMPARE(FileBytes(reopen),
             Entry("new.rcf") + "\r\n" + Entry("kept.rcf") + "\r\n");
  }

  // Another program shares the list: what it saves while this one runs survives this
  // one's downloads and its end, and this one's downloads go on top of it.
  void anotherProgramsListIsKeptAndMergedWith() {
    const QString reopen = Path("install/Reopen.txt");
    for (const char* name : {"mine.rcf", "theirs.rcf", "later.rcf"}) {
      QVERIFY(SaveRcfFile(CorePath(Path(name)), SampleImage(name, 1)) == RcfResult::Ok);
    }
    const QByteArray mine = Entry("mine.rcf"), theirs = Entry("theirs.rcf"),
                     later = Entry("later.rcf");
    {
      TfmMother w;  // starts with no list
      w.Timer1->stop();
      RecordingDialogs dialogs;
      {
        QFile other(reopen);  // the other program saves its download
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(theirs + "\r\n");
      }
      w.LoadAndDownloadTestFile(Path("mine.rcf"));
      QCOMPARE(FileBytes(reopen), mine + "\r\n" + theirs + "\r\n");
      QCOMPARE(w.RecentFilePaths(), (QStringList{Native("mine.rcf"), Native("theirs.rcf")}));
      {
        QFile other(reopen);  // and another one
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(later + "\r\n" + mine + "\r\n" + theirs + "\r\n");
      }
    }  // this program ends without a further download
    QCOMPARE(FileBytes(reopen), later + "\r\n" + mine + "\r\n" + theirs + "\r\n");
  }

  void anUnwritableInstallDirUsesTheConfigFolder() {
    InstallDir = CorePath(Path("missing-install/"));
    const QString path = TfmMother::RecentFilesPath();
    QCOMPARE(path, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                       QStringLiteral("/Reopen.txt"));
    QFile::remove(path);
    QVERIFY(SaveRcfFile(CorePath(Path("c.rcf")), SampleImage("c", 1)) ==
            RcfResult::Ok);
    {
      TfmMother w;
      w.Timer1->stop();
      RecordingDialogs dialogs;
      w.LoadAndDownloadTestFile(Path("c.rcf"));
    }
    QCOMPARE(FileBytes(path), Entry("c.rcf") + "\r\n");
    {
      TfmMother w;
      QCOMPARE(w.RecentFilePaths(), QStringList{Native("c.rcf")});
    }
    QFile::remove(path);
    QVERIFY(!QFile::exists(Path("missing-install")));
    // A writable program folder of the build tree is used as it is, so an existing list
    // carries over.
    InstallDir = CorePath(Path("install/"));
    QCOMPARE(TfmMother::RecentFilesPath(), Path("install/Reopen.txt"));
  }

  // Installed (no build tree around it), the program keeps its list in the configuration
  // folder even where it could write its own folder, as root can write /usr/bin.
  void anInstalledProgramUsesTheConfigFolderThoughItCouldWriteItsOwn() {
    QDir(scratch_.Path()).mkdir(QStringLiteral("bin"));
    InstallDir = CorePath(Path("bin/"));
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Reopen.txt");
    QCOMPARE(TfmMother::RecentFilesPath(), config);
    QFile::remove(config);
    QVERIFY(SaveRcfFile(CorePath(Path("d.rcf")), SampleImage("d", 1)) == RcfResult::Ok);
    {
      TfmMother w;
      w.Timer1->stop();
      RecordingDialogs dialogs;
      w.LoadAndDownloadTestFile(Path("d.rcf"));
    }
    QCOMPARE(QDir(Path("bin")).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(FileBytes(config), Entry("d.rcf") + "\r\n");
    QFile::remove(config);
  }

 private:
  QString Path(const char* name) const { return scratch_.FilePath(name); }
  // The path as the program names it, and as "Reopen.txt" keeps it.
  QString Native(const char* name) const { return QDir::toNativeSeparators(Path(name)); }
  QByteArray Entry(const char* name) const { return QFile::encodeName(Native(name)); }
  testing_support::ProgramScratch scratch_;
};

QTEST_MAIN(TestTestFiles)
#include "tst_test_files.moc"
