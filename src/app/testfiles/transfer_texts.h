#pragma once
// What the test-file transfers tell the user.
#include <QDir>
#include <QString>

#include "core/testfiles/rcf.h"

namespace zi516::TransferTexts {

inline const QString kFileMissing = QStringLiteral("文件不存在");
inline const QString kUnknownFormat = QStringLiteral("未知的文件格式！");
inline const QString kWrongVersion = QStringLiteral("文件版本错误！");

// The message for a file that was found but could not be read as a test file; empty for
// Ok and for the results that are no reading failure.
inline QString LoadFailure(RcfResult result) {
  switch (result) {
    case RcfResult::UnknownFormat:
      return kUnknownFormat;
    case RcfResult::WrongVersion:
      return kWrongVersion;
    default:
      return {};
  }
}

// An upload whose message holds fewer bytes than a test file: nothing is saved.
inline QString ShortUpload(size_t bytes) {
  return QStringLiteral("设备上传的测试文件不完整（%1 字节，应为 %2 字节），未保存。").arg(bytes).arg(kTestFileImageSize);
}

// The platform's words for a file that cannot be opened, read, created or written.
inline QString CannotOpen(const QString& path) {
  return QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
}
inline QString CannotRead(const QString& path) {
  return QStringLiteral("Cannot read file %1").arg(QDir::toNativeSeparators(path));
}
inline QString CannotCreate(const QString& path) {
  return QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path));
}
inline QString CannotWrite(const QString& path) {
  return QStringLiteral("Cannot write file %1").arg(QDir::toNativeSeparators(path));
}

}  // namespace zi516::TransferTexts
