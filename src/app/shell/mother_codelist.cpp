// The code list's context menu: what the instrument captured, copied, exported or cleared.
// Reached only through the menu and Ctrl+C, so the designed window keeps its look.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSaveFile>
#include <QTreeWidget>

#include "app/shell/application.h"
#include "app/shell/dialogs.h"
#include "app/shell/mother.h"
#include "app/testfiles/transfer_texts.h"
#include "app/ui/menu_painter.h"
#include "core/device/code_record.h"

namespace zi516 {
namespace {

// The rows in list order (the selection model gives them in the order they were picked).
QList<QTreeWidgetItem*> RowsInOrder(QTreeWidget* list, bool selectedOnly) {
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (!selectedOnly || item->isSelected()) rows.append(item);
  }
  return rows;
}

}  // namespace

void TfmMother::SetupCodeListMenu() {
  CsvSaveDialog.filter = QStringLiteral("CSV Files(*.CSV)|*.CSV|All Files(*.*)|*.*");
  CsvSaveDialog.defaultExt = QStringLiteral(".CSV");
  codeListMenu = new QMenu(ListView3);
  codeListMenu->setObjectName(QStringLiteral("codeListMenu"));
  actCopyRows = codeListMenu->addAction(QString::fromUtf8("复制"), this, &TfmMother::CopyCodeRows);
  actCopyRows->setShortcut(QKeySequence::Copy);
  actCopyRows->setShortcutContext(Qt::WidgetShortcut);
  ListView3->addAction(actCopyRows);  // Ctrl+C works without opening the menu
  actSelectAllRows = codeListMenu->addAction(QString::fromUtf8("全选"), ListView3, &QTreeWidget::selectAll);
  codeListMenu->addSeparator();
  actExportRows = codeListMenu->addAction(QString::fromUtf8("导出CSV..."), this, &TfmMother::ExportCodeRows);
  codeListMenu->addSeparator();
  actClearRows = codeListMenu->addAction(QString::fromUtf8("清空列表"), ListView3, &QTreeWidget::clear);
  MenuPainter::Install(codeListMenu);
  ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView3, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const bool anyRow = ListView3->topLevelItemCount() > 0;
    actCopyRows->setEnabled(!ListView3->selectedItems().isEmpty());
    actSelectAllRows->setEnabled(anyRow);
    actExportRows->setEnabled(anyRow);
    actClearRows->setEnabled(anyRow);
    codeListMenu->popup(ListView3->viewport()->mapToGlobal(at));
  });
}

QString TfmMother::CodeRowsText() const {
  const QList<QTreeWidgetItem*> rows = RowsInOrder(ListView3, true);
  if (rows.isEmpty()) return {};
  QStringList header{QString::fromUtf8("时间")};
  for (int c = 0; c < ListView3->columnCount(); ++c) header << ListView3->headerItem()->text(c);
  QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
  for (const QTreeWidgetItem* item : rows) {
    QStringList fields{item->data(0, kArrivalRole).toString()};
    // A tab or line break inside an instrument's text would split the row.
    for (int c = 0; c < ListView3->columnCount(); ++c)
      fields << item->text(c)
                    .replace(QLatin1Char('\t'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '))
                    .replace(QLatin1Char('\r'), QLatin1Char(' '));
    text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void TfmMother::CopyCodeRows() {
  const QString text = CodeRowsText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TfmMother::ExportCodeRows() {
  QList<QTreeWidgetItem*> rows = RowsInOrder(ListView3, true);
  if (rows.size() < 2) rows = RowsInOrder(ListView3, false);
  if (rows.isEmpty()) return;
  // Taken before the dialog: its event loop lets new codes push old rows out.
  QByteArray csv = QByteArray::fromStdString(CodeCsvHeader()) + "\r\n";
  for (const QTreeWidgetItem* item : rows) csv += item->data(0, kCsvRowRole).toString().toUtf8() + "\r\n";
  const QString path = Dialogs::SaveFile(this, CsvSaveDialog);
  if (path.isEmpty()) return;
  // Written beside the target and renamed over it: a failure leaves an old file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowException(TransferTexts::CannotCreate(path));
    return;
  }
  // A full disk shows as a short write with no error set: the count is what tells.
  if (file.write(csv) != csv.size()) file.cancelWriting();
  if (!file.commit()) ShowException(TransferTexts::CannotWrite(path));
}

}  // namespace zi516
