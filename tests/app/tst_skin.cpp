// SkinApplier on a form holding stand-ins of the styled classes, and on our own windows.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/shell/mother.h"
#include "app/ui/skin.h"
#include "support/program_scratch.h"

using namespace zi516;

// Each class exists only to give its widget its own class name through Q_OBJECT. The tests expect
// these to be styled and the plain QCheckBox to be left alone.
class TRzCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;
};
class TRzRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  using QRadioButton::QRadioButton;
};
class TRzLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
};

class TestSkin : public QObject {
  Q_OBJECT
 private slots:
  void heightsFontsAndProperties_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("checkBoxAfter");
    QTest::addColumn<int>("radioAfter");
    // A check box keeps a height of 20 but grows from 12 to 17. A radio button becomes 17 in both
    // cases.
    QTest::newRow("20 high") << 20 << 20 << 17;
    QTest::newRow("12 high") << 12 << 17 << 17;
  }
  void heightsFontsAndProperties() {
    QFETCH(int, before);
    QFETCH(int, checkBoxAfter);
    QFETCH(int, radioAfter);
    QWidget form;
    auto* check = new TRzCheckBox(&form);
    auto* radio = new TRzRadioButton(&form);
    auto* label = new TRzLabel(&form);
    auto* plain = new QCheckBox(&form);
    // The plain QCheckBox is given the same starting height, so its unchanged height shows it was
    // skipped.
    for (QWidget* w : std::initializer_list<QWidget*>{check, radio, plain}) w->resize(80, before);
    QFont labelFont = label->font();
    labelFont.setPixelSize(11);
    label->setFont(labelFont);
    // The call is made on the form, not on each widget, so the applier has to find the children
    // itself.
    SkinApplier(&form);
    QCOMPARE(check->height(), checkBoxAfter);
    QCOMPARE(radio->height(), radioAfter);
    QCOMPARE(plain->height(), before);  // another class: left alone
    QCOMPARE(check->font().family(), QString::fromUtf8("宋体"));
    QCOMPARE(check->font().pixelSize(), 14);
    QCOMPARE(check->property("HotTrack"), QVariant(false));
    QCOMPARE(check->property("FrameColor").value<QColor>(), QColor(0, 0, 0));
    QCOMPARE(radio->property("TextStyle").toInt(), int(TTextStyle::tsNormal));
    QCOMPARE(label->font().family(), QString::fromUtf8("宋体"));
    QCOMPARE(label->font().pixelSize(), 11);  // the label keeps its height
    QVERIFY(!plain->property("HotTrack").isValid());
  }

  // The main window is built inside a scratch folder, as in the other tests that make it. Its font
  // and sizes are recorded before the call and compared after.
  void ourWindowsAreLeftAsTheyAre() {
    testing_support::ProgramScratch scratch;
    QVERIFY(scratch.Enter(nullptr));
    TfmMother w;
    const QFont before = w.Memo2->font();
    const QSize size = w.ListView3->size();
    SkinApplier(&w);
    QCOMPARE(w.Memo2->font(), before);
    QCOMPARE(w.ListView3->size(), size);
  }
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
