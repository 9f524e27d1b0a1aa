#pragma once
// The one way windows show modal message boxes and file dialogs. Every window calls
// Dialogs::…; a test installs a ScriptedDialogs to answer them without a user.
#include <QList>
#include <QString>

class QFont;
class QWidget;

namespace zi516 {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageResult { Ok, Cancel, Yes, No, Retry };

// Settings of an open or save dialog, held as data by the window that runs it.
struct FileDialogSettings {
  QString filter;      // "Text(*.TXT)|*.TXT|All Files(*.*)|*.*": description|pattern pairs
  QString defaultExt;  // appended when the user types a name without extension
  QString title;       // empty: the platform's default
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual MessageResult ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                                    MessageButtons buttons, MessageIcon icon) = 0;
  virtual QString GetOpenFileName(QWidget* parent, const FileDialogSettings& settings) = 0;
  virtual QString GetSaveFileName(QWidget* parent, const FileDialogSettings& settings) = 0;
};

namespace Dialogs {

// Shows a modal message box; returns the button the user chose (closing the box counts
// as Cancel, or No when there is no Cancel, or Ok for an Ok-only box).
MessageResult Message(QWidget* parent, const QString& text, const QString& caption,
                      MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);
// Runs a modal open dialog; returns the chosen path, or an empty string when cancelled.
QString OpenFile(QWidget* parent, const FileDialogSettings& settings);
// Runs a modal save dialog (no overwrite prompt); returns the chosen path with the
// default extension added when the name had none, or an empty string when cancelled.
QString SaveFile(QWidget* parent, const FileDialogSettings& settings);

// Makes `backend` answer all dialogs from now on; nullptr restores the real dialogs.
// Returns the backend that was installed before (nullptr for the real one).
DialogBackend* Install(DialogBackend* backend);

// The least width of a message box with `caption`: the caption in the title bar's bold
// `font`, plus room for the title bar's icon and buttons, and never below kMinMessageWidth,
// so that a short text ("文件不存在") does not make a box too narrow for its caption.
int MessageBoxMinimumWidth(const QString& caption, const QFont& font);
inline constexpr int kMinMessageWidth = 240;
inline constexpr int kTitleBarButtonsRoom = 140;

// "Desc(*.A)|*.A|All(*.*)|*.*" → "Desc(*.A) (*.A);;All(*.*) (*.*)", Qt's form. A trailing
// description without a pattern is dropped.
QString QtFileFilter(const QString& pipeFilter);
// The suffix Qt appends for a default extension given as ".RCF", "RCF" or "*.RCF": "RCF".
QString QtDefaultSuffix(const QString& defaultExt);

}  // namespace Dialogs

// Answers dialogs from a script and records every call; installs itself for its lifetime.
// Unscripted message boxes answer Cancel (No for Yes/No, Ok for Ok-only); unscripted file
// dialogs answer "" (cancelled).
class ScriptedDialogs : public DialogBackend {
 public:
  enum class Kind { Message, Open, Save };
  struct Call {
    Kind kind;
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    FileDialogSettings settings;
  };

  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void AnswerMessage(MessageResult result) { messageAnswers_.append(result); }
  void AnswerFile(const QString& path) { fileAnswers_.append(path); }
  const QList<Call>& calls() const { return calls_; }

  MessageResult ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                            MessageButtons buttons, MessageIcon icon) override;
  QString GetOpenFileName(QWidget* parent, const FileDialogSettings& settings) override;
  QString GetSaveFileName(QWidget* parent, const FileDialogSettings& settings) override;

 private:
  QList<MessageResult> messageAnswers_;
  QList<QString> fileAnswers_;
  QList<Call> calls_;
  DialogBackend* previous_ = nullptr;
};

}  // namespace zi516
