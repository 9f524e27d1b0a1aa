// Loads the designer plugin as Qt Designer does and checks what it offers: the three
// controls on the page "Samples", each made by its class and described by its header.
#include <QApplication>
#include <QPluginLoader>
#include <QSet>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdio>

// The QApplication is created first because the check builds real widgets. The program exits with
// 2 on a wrong argument count and with 1 when the library is not a widget collection. Each offered
// widget must be in group "Samples" and be created under a throwaway parent with a class name
// equal to its name. It must also name a header under app/ui/my_ and carry its class in its XML.
// Comparing the list size as well as the set catches a name offered twice. Any failure prints FAIL
// and exits with 1.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_designer_plugin PLUGIN\n");
    return 2;
  }
  QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
  if (!collection) {
    std::fprintf(stderr, "not a designer widget collection: %s\n", qPrintable(loader.errorString()));
    return 1;
  }
  const QSet<QString> expected = {"zi516::TMyLabel", "zi516::TMyCheckBox", "zi516::TMyScrollBar"};
  QSet<QString> seen;
  int failures = 0;
  for (QDesignerCustomWidgetInterface* widget : collection->customWidgets()) {
    const QString name = widget->name();
    seen.insert(name);
    QWidget parent;
    QWidget* made = widget->createWidget(&parent);
    const bool ok = widget->group() == "Samples" && made &&
                    QString::fromLatin1(made->metaObject()->className()) == name &&
                    widget->includeFile().startsWith("app/ui/my_") &&
                    widget->domXml().contains("class=\"" + name + "\"");
    if (!ok) {
      std::fprintf(stderr, "wrong entry: %s\n", qPrintable(name));
      ++failures;
    }
  }
  if (seen != expected || collection->customWidgets().size() != expected.size()) {
    std::fprintf(stderr, "the plugin offers %s\n", qPrintable(QStringList(seen.values()).join(", ")));
    ++failures;
  }
  std::printf("%s\n", failures ? "FAIL" : "designer plugin: 3 controls on \"Samples\"");
  return failures ? 1 : 0;
}
