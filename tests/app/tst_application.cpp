// The application object's share of the program's language: Qt's own texts in Chinese.
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/shell/application.h"

class TestApplication : public QObject {
  Q_OBJECT
 private slots:
  void standardButtonsSpeakChinese() {
    QMessageBox before;
    before.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(before.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));

    // The catalogue comes with the build's dependencies (Qt's translations package).
    QVERIFY(zi516::LoadQtTranslation(*QCoreApplication::instance()));

    QMessageBox after;
    after.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(after.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(after.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    QCOMPARE(after.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(after.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
