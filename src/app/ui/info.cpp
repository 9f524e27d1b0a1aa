#include "app/ui/info.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace zi516 {

TfmInfo* fmInfo = nullptr;

TfmInfo::TfmInfo(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("fmInfo");
  setGeometry(229, 335, 1872, 573);
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  setFont(f);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  Memo1 = new QTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(16, 16, 545, 337);
  Memo1->setAcceptRichText(false);
  Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TfmInfo::LayOutMemo() const {
  // A window that was never shown has had no resize yet, so the document does not know
  // the width it wraps at; give it the viewport's width before counting lines.
  QTextDocument* doc = Memo1->document();
  const qreal width = Memo1->contentsRect().width();
  if (doc->textWidth() != width) doc->setTextWidth(width);
  doc->documentLayout()->documentSize();  // forces the layout of every block
}

int TfmInfo::MemoDisplayLines() const {
  // An empty memo is one empty block, which holds no line yet.
  if (Memo1->document()->isEmpty()) return 0;
  LayOutMemo();
  int lines = 0;
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
    lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
  return lines;
}

void TfmInfo::AppendLogLine(const QString& line) {
  if (MemoDisplayLines() > kMaxMemoLines) {
    QTextDocument* doc = Memo1->document();
    const QTextBlock first = doc->begin();
    QTextCursor c(doc);
    c.setPosition(first.position());
    const QTextLayout* layout = first.layout();
    if (layout && layout->lineCount() > 1) {
      // A wrapped line: only its first display line goes.
      c.setPosition(first.position() + layout->lineAt(0).textLength(), QTextCursor::KeepAnchor);
    } else {
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
  }
  QTextCursor end(Memo1->document());
  end.movePosition(QTextCursor::End);
  if (!Memo1->document()->isEmpty()) end.insertBlock();
  end.insertText(line);
}

}  // namespace zi516
