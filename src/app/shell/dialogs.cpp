/*
 * Routes every message box and file dialog through one DialogBackend. A process-wide pointer set
 * by Install picks the backend, and when it is null a QMessageBox/QFileDialog implementation,
 * built on first use, answers instead. ScriptedDialogs installs itself when constructed and puts
 * the previous backend back when destroyed. Meanwhile it records each call and answers from queued
 * replies. The helpers turn pipe-separated filters, default extensions and caption widths into the
 * forms Qt takes.
 */
#include "app/shell/dialogs.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>
#include <QStringList>

namespace zi516 {

namespace {

// The answer when exec returns none of the mapped buttons, and the scripted answer when none is
// queued: Ok for an Ok-only box, No for YesNo, Cancel for every other set.
MessageResult DismissResult(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return MessageResult::Ok;
    case MessageButtons::YesNo:
      return MessageResult::No;
    default:
      return MessageResult::Cancel;
  }
}

class QtDialogs : public DialogBackend {
 public:
  MessageResult ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                            MessageButtons buttons, MessageIcon icon) override {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // Texts (some carry the instrument's own words) are shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
      case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
      case MessageButtons::Ok: set = QMessageBox::Ok; break;
      case MessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
      case MessageButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
      case MessageButtons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
      case MessageButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // QMessageBox fixes its own size from its layout, ignoring a minimum width set on it: a
    // spacer across the layout's last row makes the layout itself that wide.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      // The spacer goes in a new row below every existing one and spans all columns, so it widens
      // the layout without moving the icon, text or buttons.
      grid->addItem(new QSpacerItem(Dialogs::MessageBoxMinimumWidth(caption, box.font()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
      case QMessageBox::Ok: return MessageResult::Ok;
      case QMessageBox::Yes: return MessageResult::Yes;
      case QMessageBox::No: return MessageResult::No;
      case QMessageBox::Retry: return MessageResult::Retry;
      case QMessageBox::Cancel: return MessageResult::Cancel;
      default: return DismissResult(buttons);
    }
  }

  QString GetOpenFileName(QWidget* parent, const FileDialogSettings& settings) override {
    return Run(parent, settings, QFileDialog::AcceptOpen);
  }
  QString GetSaveFileName(QWidget* parent, const FileDialogSettings& settings) override {
    return Run(parent, settings, QFileDialog::AcceptSave);
  }

 private:
  // Shared by open and save. An empty string means the dialog was cancelled or returned no
  // selection.
  static QString Run(QWidget* parent, const FileDialogSettings& settings, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, settings.title);
    dialog.setAcceptMode(mode);
    // Neither dialog insists on an existing file nor asks before overwriting one.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The descriptions already name their patterns ("ZI-516 Files(*.RCF)"): not twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(Dialogs::QtFileFilter(settings.filter));
    dialog.setDefaultSuffix(Dialogs::QtDefaultSuffix(settings.defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return {};
    }
    return dialog.selectedFiles().first();
  }
};

// Null means the Qt dialogs. Being a function-local static, the pointer is ready on first use
// whatever the order of static initialisation.
DialogBackend*& Current() {
  static DialogBackend* current = nullptr;
  return current;
}

// The Qt backend is built on the first call and answers only while nothing is installed.
DialogBackend& Active() {
  static QtDialogs real;
  DialogBackend* current = Current();
  return current ? *current : real;
}

}  // namespace

namespace Dialogs {

MessageResult Message(QWidget* parent, const QString& text, const QString& caption, MessageButtons buttons,
                      MessageIcon icon) {
  return Active().ShowMessage(parent, text, caption, buttons, icon);
}

QString OpenFile(QWidget* parent, const FileDialogSettings& settings) {
  return Active().GetOpenFileName(parent, settings);
}

QString SaveFile(QWidget* parent, const FileDialogSettings& settings) {
  return Active().GetSaveFileName(parent, settings);
}

// Returns the backend it replaces so the caller can reinstall it; installing null goes back to the
// Qt dialogs.
DialogBackend* Install(DialogBackend* backend) {
  DialogBackend* previous = Current();
  Current() = backend;
  return previous;
}

// Example: a caption measuring 250 px in bold gives the larger of kMinMessageWidth and 250 +
// kTitleBarButtonsRoom.
int MessageBoxMinimumWidth(const QString& caption, const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  return std::max(kMinMessageWidth, QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarButtonsRoom);
}

// Example: "Files(*.RCF)|*.RCF|All|*.*" becomes "Files(*.RCF) (*.RCF);;All (*.*)". A last
// description without a pattern is dropped, and an empty input gives an empty filter.
QString QtFileFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// Strips every leading "*" and ".", so "*.RCF" and ".RCF" both give "RCF", and "*" alone gives an
// empty suffix.
QString QtDefaultSuffix(const QString& defaultExt) {
  QString suffix = defaultExt;
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) {
    suffix.remove(0, 1);
  }
  return suffix;
}

}  // namespace Dialogs

// Nested instances restore correctly only when destroyed in reverse order of construction.
ScriptedDialogs::ScriptedDialogs() : previous_(Dialogs::Install(this)) {}

ScriptedDialogs::~ScriptedDialogs() { Dialogs::Install(previous_); }

MessageResult ScriptedDialogs::ShowMessage(QWidget*, const QString& text, const QString& caption,
                                           MessageButtons buttons, MessageIcon icon) {
  // Answers come from the front of the queue in call order.
  calls_.append({Kind::Message, text, caption, buttons, icon, {}});
  return messageAnswers_.isEmpty() ? DismissResult(buttons) : messageAnswers_.takeFirst();
}

QString ScriptedDialogs::GetOpenFileName(QWidget*, const FileDialogSettings& settings) {
  // With an empty queue the answer is an empty name, the same as a cancelled dialog.
  calls_.append({Kind::Open, {}, {}, MessageButtons::Ok, MessageIcon::None, settings});
  return fileAnswers_.isEmpty() ? QString() : fileAnswers_.takeFirst();
}

QString ScriptedDialogs::GetSaveFileName(QWidget*, const FileDialogSettings& settings) {
  calls_.append({Kind::Save, {}, {}, MessageButtons::Ok, MessageIcon::None, settings});
  return fileAnswers_.isEmpty() ? QString() : fileAnswers_.takeFirst();
}

}  // namespace zi516
