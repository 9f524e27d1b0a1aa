// The Qt Designer plugin: TMyLabel, TMyCheckBox and TMyScrollBar on the widget box's page
// "Samples".
#include <QIcon>
#include <QObject>
#include <QtPlugin>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

#include "app/ui/my_check_box.h"
#include "app/ui/my_label.h"
#include "app/ui/my_scroll_bar.h"

namespace {

// One control on the widget box.
class ControlPlugin : public QDesignerCustomWidgetInterface {
 public:
  // One class serves all three controls: each argument is moved into its field, and `make` is the
  // factory that `createWidget` calls, so the plugin holds no control type of its own.
  ControlPlugin(QString className, QString header, QString toolTip, QString domXml,
                std::function<QWidget*(QWidget*)> make)
      : className_(std::move(className)),
        header_(std::move(header)),
        toolTip_(std::move(toolTip)),
        domXml_(std::move(domXml)),
        make_(std::move(make)) {}

  // The constructor of the collection passes the same class-name string here and into `domXml_`,
  // which keeps the plugin's name equal to the `class` attribute Designer reads.
  QString name() const override { return className_; }
  // The group is fixed rather than passed in, so every control built by this class lands on the
  // same widget box page.
  QString group() const override { return QStringLiteral("Samples"); }
  QString toolTip() const override { return toolTip_; }
  // Reuses the tooltip text.
  QString whatsThis() const override { return toolTip_; }
  QString includeFile() const override { return header_; }
  QIcon icon() const override { return {}; }
  // Returning false keeps Designer from accepting other widgets dropped inside these controls.
  bool isContainer() const override { return false; }
  // Hands `parent` to the stored factory; each factory in the collection builds its control with
  // that parent.
  QWidget* createWidget(QWidget* parent) override { return make_(parent); }
  bool isInitialized() const override { return initialized_; }
  // Only records the call; the form editor argument is ignored, and a second call just sets the
  // flag again.
  void initialize(QDesignerFormEditorInterface*) override { initialized_ = true; }
  QString domXml() const override { return domXml_; }

 private:
  QString className_;
  QString header_;
  QString toolTip_;
  QString domXml_;
  std::function<QWidget*(QWidget*)> make_;
  // False until Designer calls `initialize`.
  bool initialized_ = false;
};

// A new control as the designer drops it: named after its class, captioned with its name.
QString DomXml(const QString& className, const QString& name, const QString& properties) {
  // One `arg` call fills `%1`, `%2` and `%3` together, so text put in for `%1` is not rescanned
  // for later markers. The values go in as given and must already be valid XML text. Example:
  // `DomXml("zi516::TMyLabel", "MyLabel1", Caption("MyLabel1"))` gives a widget of that class
  // named `MyLabel1` with its `Caption` property inside.
  return QStringLiteral("<ui language=\"c++\"><widget class=\"%1\" name=\"%2\">%3</widget></ui>")
      .arg(className, name, properties);
}

QString Caption(const QString& name) {
  // `stdset="0"` marks `Caption` as a property that is not set through a standard setter.
  return QStringLiteral("<property name=\"Caption\" stdset=\"0\"><string>%1</string></property>").arg(name);
}

QString Geometry(int width, int height) {
  // Places the control at 0,0 with the given size; the first `arg` fills `%1` with the width and
  // the second fills `%2` with the height.
  return QStringLiteral(
             "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>%1</width><height>%2</height>"
             "</rect></property>")
      .arg(width)
      .arg(height);
}

}  // namespace

// Designer loads this collection through `Q_PLUGIN_METADATA`. It owns the three `ControlPlugin`
// objects it creates and returns the same pointers on every `customWidgets` call.
class Zi516ControlsPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit Zi516ControlsPlugin(QObject* parent = nullptr) : QObject(parent) {
    // Each class name is used twice, as the plugin's name and inside its `domXml`, so a single
    // string keeps the two equal.
    const QString label = QStringLiteral("zi516::TMyLabel");
    const QString checkBox = QStringLiteral("zi516::TMyCheckBox");
    const QString scrollBar = QStringLiteral("zi516::TMyScrollBar");
    // The label and check box start with a `Caption` equal to their default object name; the
    // scroll bar gets a 200 by 15 geometry instead.
    widgets_ = {
        new ControlPlugin(label, QStringLiteral("app/ui/my_label.h"),
                          QStringLiteral("A label that paints itself"),
                          DomXml(label, QStringLiteral("MyLabel1"), Caption(QStringLiteral("MyLabel1"))),
                          [](QWidget* parent) { return new zi516::TMyLabel(parent); }),
        new ControlPlugin(
            checkBox, QStringLiteral("app/ui/my_check_box.h"),
            QStringLiteral("A check box with a picture box"),
            DomXml(checkBox, QStringLiteral("MyCheckBox1"), Caption(QStringLiteral("MyCheckBox1"))),
            [](QWidget* parent) { return new zi516::TMyCheckBox(parent); }),
        new ControlPlugin(scrollBar, QStringLiteral("app/ui/my_scroll_bar.h"),
                          QStringLiteral("A scroll bar with picture buttons and a green thumb"),
                          DomXml(scrollBar, QStringLiteral("MyScrollBar1"), Geometry(200, 15)),
                          [](QWidget* parent) { return new zi516::TMyScrollBar(parent); }),
    };
  }
  // Deletes the plugins created in the constructor, so pointers handed out by `customWidgets` must
  // not be used after the collection is gone.
  ~Zi516ControlsPlugin() override { qDeleteAll(widgets_); }

  // Returns a copy of the list; ownership of the pointers stays with this object.
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return widgets_; }

 private:
  QList<QDesignerCustomWidgetInterface*> widgets_;
};

#include "controls_plugin.moc"
