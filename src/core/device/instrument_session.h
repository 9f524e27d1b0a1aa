#pragma once
// InstrumentSession: one use of the instrument by a program. It holds the opened device,
// the device lock (only one program reads the instrument at a time), the reader thread
// and the reply assembler, and offers sending, the status request and, in queued mode,
// waiting for inbound messages. The desktop program and zi516-cli both take the
// instrument through it.
//
// Two ways to receive inbound reports:
// - posted mode (the desktop program): the reader puts each report into the caller's ring
//   and hands the slot to the caller's callback, which assembles the messages itself;
// - queued mode (zi516-cli): the session keeps its own ring and queue, and the caller
//   takes whole messages with NextMessage / WaitForMessage on its own thread.
//
// Every call is made from one thread (the owner's), except the callbacks, which run on the
// reader thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "core/base/named_mutex.h"
#include "core/device/device_status.h"
#include "core/device/framing.h"
#include "core/device/hid/hid_device.h"
#include "core/device/reader.h"
#include "core/device/report_ring.h"
#include "core/device/status_request.h"

namespace zi516 {

class InstrumentSession {
 public:
  enum class LockState {
    Held,         // this session holds the device lock
    InUse,        // another program holds it and reads the instrument: no reader here
    Unavailable,  // the lock could not be established (per-user runtime folder unusable)
  };

  // Finds the instrument on `backend` (the first device MatchInstrument accepts), opens it,
  // takes the backend's device lock (HidBackend::InstrumentLockName) and starts the reader
  // in queued mode. Returns the session, which owns the backend from then on; or null with
  // `error` set to a message for the user: no backend, no instrument attached, the
  // instrument cannot be opened, another program holds the lock, or the lock cannot be
  // taken at all (a session without the lock could disturb another program's transfer).
  static std::unique_ptr<InstrumentSession> Open(std::unique_ptr<HidBackend> backend, std::string& error);

  // Takes `device`, already opened, and tries the lock named `lockName`. No reader runs
  // yet: see StartReader. `device` must not be null.
  InstrumentSession(std::unique_ptr<HidDevice> device, const std::string& lockName);
  // Stops and joins the reader before the device, the lock and the buffers go.
  ~InstrumentSession();
  InstrumentSession(const InstrumentSession&) = delete;
  InstrumentSession& operator=(const InstrumentSession&) = delete;

  // The outcome of taking the lock at construction; it does not change afterwards.
  LockState Lock() const { return lockState_; }
  // The lock object while this session keeps it (Held or Unavailable); null when another
  // program holds the lock.
  const NamedMutex* DeviceLock() const { return lock_.get(); }

  // Posted mode: starts the reader. Each normal-mode report goes into the next slot of
  // `ring` and to `post` on the reader thread (see TDevInThread::PostReport); `onEnded`,
  // if given, is called on the reader thread when the reader ends by itself after a failed
  // read, which means the device is gone: treat it as a removal. `ring` must outlive the
  // session. Returns true when the reader started; false, starting nothing, when another
  // program holds the lock or a reader was started before.
  bool StartReader(ReportRing& ring, TDevInThread::PostReport post, std::function<void()> onEnded = {});
  // Queued mode: starts the reader on a ring of the session's own; take the messages with
  // NextMessage or WaitForMessage. Same result as above.
  bool StartReader();

  HidDevice& Device() const { return *device_; }
  // The reader, or null before StartReader succeeded.
  TDevInThread* Reader() const { return reader_.get(); }
  // True while the reader runs.
  bool ReaderRunning() const { return reader_ && !reader_->Finished(); }
  // True once a started reader has ended by itself (failed read: the device is gone). A
  // session in this state is dead: close it, and open the device again if it is back,
  // even under the same path; only a new session reads it.
  bool ReaderEnded() const { return reader_ && reader_->Finished(); }

  // Sends one message. True when every report was written; false, writing nothing, when
  // no reader runs (none started, another program holds the lock, or the reader ended),
  // and false as soon as a write fails.
  bool Send(uint8_t type, std::span<const uint8_t> payload);

  // The status request with `nonce` (blocks the calling thread up to `timeoutMs`). True
  // with `status` holding the unscrambled record when the instrument answered in time;
  // false, `status` unchanged, when no reader runs (nothing is sent), at once when the
  // request could not be written, when no reply came within `timeoutMs`, or at once when
  // the reader ends meanwhile. `sent`, when given, tells whether the request was written.
  bool RequestStatus(DeviceStatus& status, uint32_t nonce, uint32_t timeoutMs = kStatusReplyTimeoutMs,
                     bool* sent = nullptr);

  // Queued mode: reports read and not yet assembled by NextMessage (0 in posted mode).
  uint32_t QueuedReports() const { return ownRing_ ? ownRing_->HeldCount() : 0; }

  enum class Next {
    Message,  // `message` holds the next complete inbound message
    Timeout,  // none completed within the timeout; the reader still runs
    Gone,     // nothing is queued and no more will come: the reader has ended (device
              // gone), or no queued-mode reader was started
  };
  // Queued mode: assembles queued reports until a message completes or `timeout` passes.
  // Messages arrive in order; those whose reports were queued before the reader ended are
  // still delivered. Reports the reader still held then, because every ring slot was
  // taken (4000 reports not yet assembled), end with it.
  Next NextMessage(DeviceMessage& message, std::chrono::milliseconds timeout);
  // Queued mode: as NextMessage, until a message of `type` arrives within `timeout` (one
  // deadline for the whole wait). Messages of other types go to `others` when given and
  // are dropped otherwise. Returns Message with `message` of `type`, Timeout or Gone.
  Next WaitForMessage(uint32_t type, DeviceMessage& message, std::chrono::milliseconds timeout,
                      const std::function<void(const DeviceMessage&)>& others = {});

 private:
  bool StartReaderOn(ReportRing& ring, TDevInThread::PostReport post, std::function<void()> onEnded);
  bool Queue(uint32_t slot);
  void WakeQueue();

  // Declared in the order of their making; destroyed in reverse, reader first.
  std::unique_ptr<HidBackend> backend_;  // only when Open made the session
  std::unique_ptr<HidDevice> device_;
  std::unique_ptr<NamedMutex> lock_;
  LockState lockState_ = LockState::Unavailable;
  // The assemblers and the ring are large; they live on the heap.
  std::unique_ptr<MessageAssembler> reply_ = std::make_unique<MessageAssembler>();
  // Queued mode only.
  std::unique_ptr<ReportRing> ownRing_;
  std::unique_ptr<MessageAssembler> inbound_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<uint32_t> slots_;  // posted slots not yet assembled, oldest first
  std::unique_ptr<TDevInThread> reader_;
};

}  // namespace zi516
