#pragma once
// One use of the instrument by a zi516-cli command: the instrument found and opened, the
// device lock held, the reader running. Reports that the reader posts are queued for the
// command's thread, which assembles them into messages.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

namespace zi516::cli {

// The lock held by whichever program reads the instrument.
inline constexpr const char* kDeviceLockName = "516";

class DeviceSession {
 public:
  // Finds the instrument on `backend`, opens it, takes the device lock and starts the
  // reader. Returns the session, or null with `error` set to a message for the user: no
  // backend, no instrument attached, the instrument cannot be opened, another program
  // holds the lock, or the lock cannot be taken at all.
  static std::unique_ptr<DeviceSession> Open(std::unique_ptr<HidBackend> backend, std::string& error);

  // Stops and joins the reader before the device and the lock go.
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Sends one message. True when every report was written; false when the reader has
  // ended (instrument gone) or a write failed.
  bool Send(uint8_t type, std::span<const uint8_t> payload);

  // The status request with `nonce`; true with `status` filled when the instrument
  // answered within `timeoutMs`, false otherwise (`status` unchanged).
  bool RequestStatus(DeviceStatus& status, uint32_t nonce, uint32_t timeoutMs);

  enum class Next {
    Message,  // `message` holds the next complete inbound message
    Timeout,  // none completed within the timeout
    Gone,     // the reader has ended (instrument removed or read failed) and nothing is queued
  };
  // Assembles queued reports until a message completes or `timeout` passes.
  Next NextMessage(DeviceMessage& message, std::chrono::milliseconds timeout);

  // True while the reader runs.
  bool Connected() const { return reader_ && !reader_->Finished(); }

 private:
  DeviceSession() = default;
  bool Post(uint32_t slot);

  // Declared in the order of their making; destroyed in reverse, reader first.
  std::unique_ptr<HidBackend> backend_;
  std::unique_ptr<HidDevice> device_;
  std::unique_ptr<NamedMutex> lock_;
  // The ring and the assemblers are large; they live on the heap.
  std::unique_ptr<ReportRing> ring_;
  std::unique_ptr<MessageAssembler> reply_;
  std::unique_ptr<MessageAssembler> inbound_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<uint32_t> slots_;  // posted slots not yet assembled, oldest first
  std::unique_ptr<TDevInThread> reader_;
};

}  // namespace zi516::cli
