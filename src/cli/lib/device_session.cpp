/*
 * Opens the attached instrument through a HID backend and delivers its incoming messages to one
 * consumer. A reader thread is given the device, the report ring and reply_, and calls Post with
 * ring slot numbers; Post queues the slot under mutex_ and wakes NextMessage. NextMessage
 * assembles the queued reports into inbound_ until a message is complete, and releases each slot
 * after use. RequestStatus works through the reader and reply_.
 */
#include "cli/lib/device_session.h"

#include "core/device/instrument_match.h"
#include "core/device/status_request.h"

namespace zi516::cli {

std::unique_ptr<DeviceSession> DeviceSession::Open(std::unique_ptr<HidBackend> backend, std::string& error) {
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
  std::unique_ptr<DeviceSession> s(new DeviceSession);
  s->device_ = backend->Open(*info);
  // The session keeps the backend alongside the device it opened; an early return below destroys
  // both.
  s->backend_ = std::move(backend);
  if (!s->device_) {
    error = "the instrument cannot be opened (" + info->path + "): check the access rights of the device";
    return nullptr;
  }
  s->lock_ = std::make_unique<NamedMutex>(kDeviceLockName);
  // Another program holding the same named lock means the instrument is taken.
  if (s->lock_->alreadyExists()) {
    error = "the instrument is in use by another program (a running ZI-516 manager)";
    return nullptr;
  }
  if (!s->lock_->held()) {
    // Without the lock we cannot tell whether another program talks to the instrument.
    error = "the device lock cannot be taken (the per-user runtime folder is unusable)";
    return nullptr;
  }
  s->ring_ = std::make_unique<ReportRing>();
  s->reply_ = std::make_unique<MessageAssembler>();
  s->inbound_ = std::make_unique<MessageAssembler>();
  // The callback captures a raw pointer, and the destructor stops the reader before any member is
  // destroyed.
  DeviceSession* self = s.get();
  s->reader_ = std::make_unique<TDevInThread>(*s->device_, *s->ring_, *s->reply_,
                                              [self](uint32_t slot) { return self->Post(slot); });
  return s;
}

DeviceSession::~DeviceSession() {
  if (reader_) reader_->Stop();
}

bool DeviceSession::Post(uint32_t slot) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back(slot);
  }
  // The notify comes after the lock is released, so the woken waiter does not block on it at once.
  ready_.notify_one();
  return true;
}

bool DeviceSession::Send(uint8_t type, std::span<const uint8_t> payload) {
  return SendDeviceMessage(device_.get(), Connected(), type, payload.data(),
                           static_cast<int32_t>(payload.size()));
}

bool DeviceSession::RequestStatus(DeviceStatus& status, uint32_t nonce, uint32_t timeoutMs) {
  return zi516::RequestStatus(device_.get(), reader_.get(), *reply_, status, nonce, timeoutMs);
}

DeviceSession::Next DeviceSession::NextMessage(DeviceMessage& message, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The reader is looked at in short steps: it ends without posting anything.
  constexpr auto kStep = std::chrono::milliseconds(50);
  for (;;) {
    uint32_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (slots_.empty()) {
        // Queued slots are drained before a finished reader is reported as gone.
        if (reader_->Finished()) return Next::Gone;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return Next::Timeout;
        // Each wait lasts at most 50 ms, so Finished is checked again.
        ready_.wait_until(lock, std::min(deadline, now + kStep));
      }
      slot = slots_.front();
      slots_.pop_front();
    }
    // Assembly happens outside the lock so Post is not held up; the slot is released once its body
    // has been consumed.
    AssembleReport(*inbound_, ring_->Body(slot));
    ring_->Release(slot);
    // An incomplete message loops for further reports under the same deadline.
    if (inbound_->IsComplete()) {
      message = inbound_->Copy();
      inbound_->ClearComplete();
      return Next::Message;
    }
  }
}

}  // namespace zi516::cli
