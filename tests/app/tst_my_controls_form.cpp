// A form designed with the three custom controls (as Qt Designer writes it, through the
// plugin in tools/designer) compiles with uic and sets their properties.
#include <QtTest>

#include "ui_my_controls_form.h"

using namespace zi516;

class TestMyControlsForm : public QObject {
  Q_OBJECT
 private slots:
  void designedPropertiesReachTheControls() {
    QWidget form;
    Ui::MyControlsForm ui;
    ui.setupUi(&form);
    QCOMPARE(ui.MyLabel1->Caption(), QString::fromUtf8("标签"));
    QCOMPARE(ui.MyLabel1->ShadowColor(), QColor(10, 20, 30));
    QCOMPARE(ui.MyCheckBox1->Caption(), QString::fromUtf8("选项"));
    QVERIFY(ui.MyCheckBox1->Checked());
    QCOMPARE(ui.MyCheckBox1->Alignment(), Qt::AlignRight);
    QCOMPARE(ui.MyScrollBar1->Kind(), Qt::Vertical);
    QCOMPARE(ui.MyScrollBar1->Max(), 50);
    QCOMPARE(ui.MyScrollBar1->Position(), 20);
    QCOMPARE(ui.MyScrollBar1->LargeChange(), 5);
    // The vertical bar: 150 − 28 pixels of track, page 10 of 50, at 20.
    ui.MyScrollBar1->Render();
    QCOMPARE(ui.MyScrollBar1->ThumbLength(), 24);
    QCOMPARE(ui.MyScrollBar1->ThumbOffset(), 53);
  }
};

QTEST_MAIN(TestMyControlsForm)
#include "tst_my_controls_form.moc"
