#pragma once
// The single-instance rule: instances find each other through the named mutex "ZI-516"
// and a per-user local socket of each running main window. A second instance started
// with an argument hands it over to a running one and ends.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace zi516 {

// Name of the single-instance mutex and the stem of every instance's socket.
inline constexpr char kInstanceName[] = "ZI-516";

// The executable's directory with a trailing "/", set first thing at start-up; empty
// when the executable's path has no directory part. Recent files live beside it.
extern std::string InstallDir;

// Directory part of `exePath` with its trailing separator, in UTF-8 as the core takes paths; "" when
// the path has no directory part.
std::string InstallDirOf(const QString& exePath);

// Creates the mutex "ZI-516" (held until the process ends) and decides whether this
// process goes on starting. Returns true without an argument, or when no other instance
// holds the mutex (or the mutex could not be made). Otherwise hands `argument` to a
// running instance's window, if one is listening, and returns false.
bool CheckSingleInstance(const QByteArray& argument);

// Sends `argument` plus its terminating zero to the first running instance that accepts a
// connection, and waits for its answer. Returns true when an instance answered.
bool SendToRunningInstance(const QByteArray& argument);

// Where an instance with process id `pid` is found: "<runtime dir>/ZI-516.<pid>", its
// socket (on Windows an empty file that stands for its pipe, as pipes cannot be listed per
// user). Empty when the per-user runtime folder is unusable.
QString InstanceSocketPath(qint64 pid);

// The name its server listens on: InstanceSocketPath, or on Windows the pipe "ZI-516.<pid>".
QString InstanceServerName(qint64 pid);

// Makes `server` listen as the instance with process id `pid` (InstanceSocketPath: the
// socket, or on Windows the pipe "ZI-516.<pid>" and the file that stands for it). Returns
// false when it cannot.
bool ListenAsInstance(QLocalServer& server, qint64 pid);
// Undoes ListenAsInstance.
void StopListeningAsInstance(QLocalServer& server, qint64 pid);

// The receiving end, owned by the main window while it exists. Each message is framed as
// core/shell/instance_message.h says (a message above kMaxInstanceMessageBytes is refused
// and its connection dropped); the answer is the handler's 32-bit little-endian result.
class InstanceChannel : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<int(const QByteArray& data)>;

  explicit InstanceChannel(QObject* parent = nullptr);
  ~InstanceChannel() override;

  // Starts listening on this process's socket; every complete message goes to `handler`.
  // Returns false when the socket cannot be made (then no instance can reach us).
  bool Listen(Handler handler);
  // Stops listening and removes the socket. Does nothing when not listening.
  void Close();
  bool isListening() const;

 private:
  void Accept();

  QLocalServer* server_ = nullptr;
  Handler handler_;
};

}  // namespace zi516
