#include "app/shell/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "app/shell/core_path.h"
#include "core/base/named_mutex.h"
#include "core/shell/instance_message.h"

namespace zi516 {

std::string InstallDir;

namespace {

// How long a sender waits for a running instance. Its user-interface thread may be busy
// (splash, status wait, firmware update), so the answer may take a while.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 60000;
// A connection that does not deliver a whole message within this time is dropped.
constexpr int kReceiveTimeoutMs = 10000;

QByteArray Le32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

}  // namespace

std::string InstallDirOf(const QString& exePath) {
  const qsizetype slash = QDir::fromNativeSeparators(exePath).lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    return {};
  }
  return CorePath(exePath.left(slash + 1));
}

QString InstanceSocketPath(qint64 pid) {
  const std::string dir = PerUserRuntimeDir();
  if (dir.empty()) {
    return {};
  }
  return PathFromCore(dir) + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1Char('.') +
         QString::number(pid);
}

// On Windows a pipe, in the system's pipe namespace, named after the process alone (process
// ids are unique while it runs; the user's own access rights guard it).
QString InstanceServerName(qint64 pid) {
#ifdef _WIN32
  return QLatin1String(kInstanceName) + QLatin1Char('.') + QString::number(pid);
#else
  return InstanceSocketPath(pid);
#endif
}

bool ListenAsInstance(QLocalServer& server, qint64 pid) {
  const QString path = InstanceSocketPath(pid);
  if (path.isEmpty()) {
    return false;
  }
  server.setSocketOptions(QLocalServer::UserAccessOption);
  // The name carries the process id, so a file of that name is a leftover of a crash.
  QLocalServer::removeServer(path);
  if (!server.listen(InstanceServerName(pid))) {
    return false;
  }
#ifdef _WIN32
  QFile marker(path);
  if (!marker.open(QIODevice::WriteOnly)) {
    server.close();
    return false;
  }
#endif
  return true;
}

void StopListeningAsInstance(QLocalServer& server, qint64 pid) {
  server.close();  // also removes the socket file
#ifdef _WIN32
  QFile::remove(InstanceSocketPath(pid));
#else
  (void)pid;
#endif
}

bool CheckSingleInstance(const QByteArray& argument) {
  // Held for the rest of the process, never released early.
  static NamedMutex instanceMutex(kInstanceName);
  if (argument.isEmpty()) {
    return true;
  }
  if (!instanceMutex.alreadyExists()) {
    return true;
  }
  // The running instance may not have its window yet; then the argument is dropped.
  SendToRunningInstance(argument);
  return false;
}

bool SendToRunningInstance(const QByteArray& argument) {
  const std::string dir = PerUserRuntimeDir();
  if (dir.empty()) {
    return false;
  }
  // Newest first, like the window most recently brought up.
  const QFileInfoList candidates =
      QDir(PathFromCore(dir))
          .entryInfoList({QLatin1String(kInstanceName) + QStringLiteral(".*")}, QDir::System | QDir::Files,
                         QDir::Time);
  QByteArray data = argument;
  data.append('\0');  // the receiver gets the text with its terminating zero
  const std::vector<uint8_t> framed =
      FrameInstanceMessage({reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())});
  const QByteArray message(reinterpret_cast<const char*>(framed.data()), qsizetype(framed.size()));
  for (const QFileInfo& candidate : candidates) {
    // Only "<name>.<pid>" is a socket of ours; the lock file shares the stem.
    bool isPid = false;
    const qint64 pid = candidate.suffix().toLongLong(&isPid);
    if (!isPid) {
      continue;
    }
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName(pid));
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
      continue;  // left behind by an instance that crashed
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) {
      continue;
    }
    while (socket.bytesAvailable() < 4 && socket.waitForReadyRead(kAnswerTimeoutMs)) {
    }
    if (socket.bytesAvailable() >= 4) {
      return true;  // the handler's result carries nothing we act on
    }
  }
  return false;
}

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() { Close(); }

bool InstanceChannel::Listen(Handler handler) {
  Close();
  handler_ = std::move(handler);
  server_ = new QLocalServer(this);
  if (!ListenAsInstance(*server_, QCoreApplication::applicationPid())) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
  return true;
}

void InstanceChannel::Close() {
  if (server_ != nullptr) {
    StopListeningAsInstance(*server_, QCoreApplication::applicationPid());
    delete server_;
    server_ = nullptr;
  }
}

bool InstanceChannel::isListening() const { return server_ != nullptr && server_->isListening(); }

void InstanceChannel::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
    auto reader = std::make_shared<InstanceMessageReader>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
      const QByteArray bytes = socket->readAll();
      // The one message of this connection was handled already; the answer is on its way.
      if (reader->Current() != InstanceMessageReader::State::NeedMore) return;
      switch (reader->Feed({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())})) {
        case InstanceMessageReader::State::NeedMore:
          return;
        case InstanceMessageReader::State::Refused:
          socket->abort();
          return;
        case InstanceMessageReader::State::Complete:
          break;
      }
      const QByteArray data(reinterpret_cast<const char*>(reader->Message().data()),
                            qsizetype(reader->Message().size()));
      QPointer<QLocalSocket> guard(socket);
      const int result = handler_ ? handler_(data) : 0;
      if (guard) {
        guard->write(Le32(static_cast<quint32>(result)));
        guard->flush();
        guard->disconnectFromServer();
      }
    });
  }
}

}  // namespace zi516
