/*
 * Opens the instrument through a backend and runs one session on it. Open lists the devices, opens
 * the first one that matches, checks it again, and passes the device and the backend's lock name
 * to the constructor, which tries the named mutex once. Open gives up unless the lock is Held, and
 * only then starts the queued-mode reader. In queued mode the reader thread hands each filled ring
 * slot to Queue, which appends it to slots_ under mutex_ and signals ready_. NextMessage, on the
 * owner's thread, takes the slots oldest first, assembles them into inbound_ and releases each
 * slot. WaitForMessage filters NextMessage's messages by type under one deadline.
 */
#include "core/device/instrument_session.h"

#include "core/device/access_hint.h"
#include "core/device/instrument_match.h"

namespace zi516 {

std::unique_ptr<InstrumentSession> InstrumentSession::Open(std::unique_ptr<HidBackend> backend,
                                                           std::string& error) {
  if (!backend) {
    error = "no such device backend";
    return nullptr;
  }
  const auto devices = backend->Enumerate();
  const HidDeviceInfo* info = FindInstrument(devices);
  if (!info) {
    error = "no ZI-516 instrument is attached";
    return nullptr;
  }
  auto device = backend->Open(*info);
  // A failed open gets the platform's access hint when the listing already marked the device
  // inaccessible, and a general rights message otherwise.
  if (!device && !info->accessible) {
    error = NoAccessHint(info->path);
    return nullptr;
  }
  if (!device) {
    error = "the instrument cannot be opened (" + info->path + "): check the access rights of the device";
    return nullptr;
  }
  // The instrument left since the list was read, and another device took its path.
  if (!MatchInstrument(device->Info())) {
    error = "no ZI-516 instrument is attached";
    return nullptr;
  }
  auto session = std::make_unique<InstrumentSession>(std::move(device), backend->InstrumentLockName());
  // backend_ is declared first, so it is destroyed after the device that came from it.
  session->backend_ = std::move(backend);
  // A session returned null here has no reader yet, so dropping it only closes the device and the
  // lock.
  switch (session->Lock()) {
    case LockState::InUse:
      error = "the instrument is in use by another program (a running ZI-516 manager)";
      return nullptr;
    case LockState::Unavailable:
      // Without the lock we cannot tell whether another program talks to the instrument.
      error = "the device lock cannot be taken (the per-user runtime folder is unusable)";
      return nullptr;
    case LockState::Held:
      break;
  }
  session->StartReader();
  return session;
}

InstrumentSession::InstrumentSession(std::unique_ptr<HidDevice> device, const std::string& lockName)
    : device_(std::move(device)), lock_(std::make_unique<NamedMutex>(lockName)) {
  switch (lock_->state()) {
    case NamedMutex::State::Created:
      lockState_ = LockState::Held;
      break;
    case NamedMutex::State::AlreadyExists:
      // Not ours: give the handle back at once, as the other program keeps the lock.
      lockState_ = LockState::InUse;
      // Dropping the mutex object gives back the handle, which makes DeviceLock null for this
      // session.
      lock_.reset();
      break;
    case NamedMutex::State::Failed:
      lockState_ = LockState::Unavailable;
      break;
  }
}

InstrumentSession::~InstrumentSession() {
  if (reader_) reader_->Stop();
}

bool InstrumentSession::StartReader(ReportRing& ring, TDevInThread::PostReport post,
                                    std::function<void()> onEnded) {
  return StartReaderOn(ring, std::move(post), std::move(onEnded));
}

bool InstrumentSession::StartReader() {
  // Checked before the session's own ring and assembler are made, so a refused call leaves
  // inbound_ null and NextMessage answers Gone.
  if (reader_ || lockState_ == LockState::InUse) return false;
  ownRing_ = std::make_unique<ReportRing>();
  inbound_ = std::make_unique<MessageAssembler>();
  // Both callbacks capture this; the destructor stops the reader first, so they never run on a
  // destroyed session.
  return StartReaderOn(
      *ownRing_, [this](uint32_t slot) { return Queue(slot); }, [this] { WakeQueue(); });
}

bool InstrumentSession::StartReaderOn(ReportRing& ring, TDevInThread::PostReport post,
                                      std::function<void()> onEnded) {
  if (reader_ || lockState_ == LockState::InUse) return false;
  reader_ = std::make_unique<TDevInThread>(*device_, ring, *reply_, std::move(post), std::move(onEnded));
  return true;
}

bool InstrumentSession::Queue(uint32_t slot) {
  {
    std::lock_guard lock(mutex_);
    slots_.push_back(slot);
  }
  ready_.notify_one();
  return true;
}

void InstrumentSession::WakeQueue() {
  // Under the lock, so a waiter that has just seen the reader running is already waiting.
  std::lock_guard lock(mutex_);
  ready_.notify_all();
}

bool InstrumentSession::Send(uint8_t type, std::span<const uint8_t> payload) {
  return SendDeviceMessage(device_.get(), ReaderRunning(), type, payload.data(),
                           static_cast<int32_t>(payload.size()));
}

bool InstrumentSession::RequestStatus(DeviceStatus& status, uint32_t nonce, uint32_t timeoutMs, bool* sent) {
  return zi516::RequestStatus(device_.get(), reader_.get(), *reply_, status, nonce, timeoutMs, sent);
}

InstrumentSession::Next InstrumentSession::NextMessage(DeviceMessage& message,
                                                       std::chrono::milliseconds timeout) {
  if (!inbound_) return Next::Gone;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    uint32_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      while (slots_.empty()) {
        // The reader wakes us when it ends (WakeQueue), so this wait needs no polling.
        if (reader_->Finished()) return Next::Gone;
        // Slots that arrived by the deadline are still taken, and after a real timeout Finished is
        // checked again to choose Gone or Timeout.
        if (ready_.wait_until(lock, deadline) == std::cv_status::timeout && slots_.empty())
          return reader_->Finished() ? Next::Gone : Next::Timeout;
      }
      slot = slots_.front();
      slots_.pop_front();
    }
    // The slot is released only after its body has been copied into the assembler. A message that
    // spans several reports loops back here under the same deadline.
    AssembleReport(*inbound_, ownRing_->Body(slot));
    ownRing_->Release(slot);
    if (inbound_->IsComplete()) {
      message = inbound_->Copy();
      inbound_->ClearComplete();
      return Next::Message;
    }
  }
}

InstrumentSession::Next InstrumentSession::WaitForMessage(
    uint32_t type, DeviceMessage& message, std::chrono::milliseconds timeout,
    const std::function<void(const DeviceMessage&)>& others) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // ceil keeps a short remainder from rounding down to zero. max turns an overdue deadline into
    // 0, which still drains slots that are already queued.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const Next next = NextMessage(message, std::max(left, std::chrono::milliseconds(0)));
    if (next != Next::Message) return next;
    if (message.Type == type) return next;
    // Non-matching messages are passed on or dropped, and the wait goes on toward the same
    // deadline.
    if (others) others(message);
  }
}

}  // namespace zi516
