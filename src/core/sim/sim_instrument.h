#pragma once
// A complete ZI-516 in process. It runs on a thread of its own, paced by a SimClock, and
// talks to the program only through 65-byte output reports in and 64-byte input report
// bodies out, exactly as the USB link does. SimBackend (sim_backend.h) puts it behind the
// core's HidBackend/HidDevice interface.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/device/hid/hid_device.h"
#include "core/sim/sim_clock.h"
#include "core/sim/sim_content.h"
#include "core/sim/sim_protocol.h"
#include "core/sim/sim_state.h"

namespace zi516::sim {

// What the instrument produces by itself. Intervals are in clock milliseconds; 0 = never.
struct SimOptions {
  uint32_t codeIntervalMinMs = 0;  // captured codes arrive at random gaps in [min, max]
  uint32_t codeIntervalMaxMs = 0;
  uint32_t logIntervalMinMs = 0;  // unsolicited log lines, same rule
  uint32_t logIntervalMaxMs = 0;
  uint32_t waveformIntervalMs = 250;  // one waveform per interval while switched on
  // After a successful update the instrument restarts: it leaves the bus at once and
  // comes back after this many clock ms. 0 = no restart (it stays attached).
  uint32_t rebootAfterUpdateMs = 0;
  // Clock ms the link needs for each output report, while the clock runs by itself (a
  // full-speed USB link takes one a millisecond). 0 = as fast as the program writes.
  uint32_t hostReportIntervalMs = 0;
  // Writes a start-up log line shortly (1.5 s) after each plug, like the real instrument.
  bool bootLogLine = false;
  // Sends waveforms from each plug on, as if the program had switched them on.
  bool waveformOnAtPlug = false;
  uint32_t seed = 0x516;  // seeds everything random the instrument does
};

// Faults of the link, for tests. Counters start again whenever the faults are set.
struct SimFaults {
  uint32_t replyDelayMs = 0;    // clock ms between a request and the first report of its answer
  uint32_t reportGapMs = 0;     // clock ms between two successive input reports (a slow link)
  uint32_t dropEvery = 0;       // every Nth input report is lost (0 = none)
  uint32_t duplicateEvery = 0;  // every Nth input report arrives twice
  uint32_t corruptEvery = 0;    // every Nth input report arrives with its byte 0 inverted
  bool ignoreHost = false;      // output reports are accepted but never acted on (a hung instrument)
  bool failReads = false;       // every read fails at once while plugged (a listed but broken device)
  bool failWrites = false;      // every write fails while plugged and reading goes on (a stalled endpoint)
  // Input reports the endpoint holds for a reader that has not taken them; further ones are
  // dropped whole, as a real link does (hidraw keeps 64 reports per open file, Windows' HID
  // driver 64 input buffers). 0: no limit short of the instrument's own memory.
  uint32_t endpointQueue = 0;
};

// One fault of the link that begins at a chosen moment of the program's conversation with
// the instrument, for the tests of each stage of a transfer. Counts start again whenever a
// plan is set; a plan acts once.
struct SimFaultPlan {
  enum class Fault {
    None,
    Unplug,      // the instrument leaves the bus (and stays away)
    Stall,       // the instrument takes output reports and acts on none (ignoreHost)
    Garble,      // every input report from then on arrives damaged (its first byte inverted)
    ShortWrite,  // the write of the message's first report fails, and every later write
  };
  Fault fault = Fault::None;
  uint8_t messageType = 0;  // the program's message (HostMessage) at which it begins
  uint32_t occurrence = 1;  // which of its messages of that type: 1 for the first
  // Unplug, Stall, Garble: clock ms after that message was written. With 0 the fault begins
  // as its last report is taken: an unplugged or stalled instrument does not act on it (and
  // nothing the program writes after it arrives); a garbled one does, and its answer
  // arrives damaged.
  uint32_t delayMs = 0;
};

// Reads a plan written as FAULT@MESSAGE[#N][+MS]: FAULT one of unplug, stall, garble,
// short-write; MESSAGE one of status, upload, download, waveform, start, block, end (the
// program's messages: status request, upload request, test-file download, waveform switch,
// firmware start, block and end); N the occurrence (1); MS the delay (0), not for
// short-write. Nullopt when it is not such a text.
std::optional<SimFaultPlan> ParseSimFaultPlan(std::string_view text);

// What the instrument has done, for tests and the CLI.
struct SimCounters {
  uint64_t reportsReceived = 0;   // output reports taken from the program
  uint64_t messagesReceived = 0;  // complete program messages
  uint64_t reportsDelivered = 0;  // input reports handed to a reader (burst reports included)
  uint64_t reportsDropped = 0;    // lost by a fault or because no one read them
  uint64_t statusReplies = 0;
  uint64_t codesSent = 0;
  uint64_t logLinesSent = 0;
  uint64_t waveformsSent = 0;
  uint64_t testFilesReceived = 0;
  uint64_t testFilesSent = 0;
  uint64_t firmwareBlocksAccepted = 0;
  uint64_t firmwareUpdatesDone = 0;
  uint64_t firmwareUpdatesFailed = 0;
};

// Progress of a firmware update as the instrument sees it.
enum class UpdateState {
  Idle,       // no update started since the last one ended
  Receiving,  // start message seen; taking blocks
  Failed,     // a block was refused; the rest is ignored until the end message
};

// The body of report `index` of a burst (EmitBurst): bytes 0-3 hold the index, little-
// endian; byte i of 4-63 holds (index + i) mod 256. It never looks like a message header.
ReportBody BurstReportBody(uint32_t index);

class SimInstrument {
 public:
  // Starts the instrument's thread. The instrument starts unplugged; call Plug().
  explicit SimInstrument(std::shared_ptr<SimClock> clock, SimOptions options = {});
  ~SimInstrument();  // stops and joins the thread
  SimInstrument(const SimInstrument&) = delete;
  SimInstrument& operator=(const SimInstrument&) = delete;

  // ---- the USB side (SimDevice calls these; any thread) ----

  // A number that changes at every plug and unplug; a device opened in one session is
  // dead in every later one. 0 while unplugged.
  uint64_t Session() const;
  // Takes one output report. False when `session` is no longer current (unplugged).
  // Blocks while the instrument has many reports not yet taken, like a busy endpoint.
  bool HostWrite(uint64_t session, std::span<const uint8_t, kReportSize> report);
  // Waits up to `timeoutMs` real milliseconds (negative: no limit) for one input report.
  HidDevice::ReadResult HostRead(uint64_t session, std::span<uint8_t, kReportBodySize> body, int timeoutMs);

  // ---- the bench (tests, CLI, demo) ----

  // Attaches / detaches the instrument. Each change calls the change callback (outside any
  // lock of the instrument). Unplugging drops everything queued in both directions, fails
  // open devices (reads return Failed, writes false) and abandons an update in progress.
  void Plug();
  void Unplug();
  bool Plugged() const;
  // Called after every plug, unplug and restart, from the thread that caused it.
  void SetChangeCallback(std::function<void()> onChange);

  // The identity reported in the status record; its firmwareChecksum is ignored (the
  // instrument reports the checksum of the firmware it holds).
  void SetIdentity(const StatusRecord& identity);
  StatusRecord Identity() const;  // with the current firmware checksum filled in
  // Replaces the flash with `image` (at most kFlashSize bytes, image offset 0 = flash
  // address kFlashBase) and `end`, the end of the firmware: the checksum is computed as
  // after an update. False (nothing changed) when the image is too large or end is not
  // above kFirmwareStart or beyond the image.
  bool LoadFirmware(std::span<const uint8_t> image, uint32_t end);
  std::vector<uint8_t> Flash() const;  // a copy of the whole flash
  uint32_t FirmwareEnd() const;
  uint32_t FirmwareChecksum() const;
  UpdateState Update() const;

  // The test file held (9648 bytes); a believable one from the factory until a download.
  std::vector<uint8_t> TestFile() const;
  void SetTestFile(std::span<const uint8_t, kTestFileImageSize> image);
  bool WaveformOn() const;

  // What the instrument keeps between uses: its test file, identity and firmware checksum.
  SimMemory Memory() const;
  // Takes over `memory` as if it had been kept: the test file, the identity and the
  // firmware checksum it reports (the flash content itself is not part of it).
  void RestoreMemory(const SimMemory& memory);
  // Called, on the instrument's thread and outside its locks, each time a download or a
  // firmware update has changed what Memory() returns.
  void SetMemoryCallback(std::function<void()> onMemoryChange);

  void SetOptions(const SimOptions& options);  // reschedules the generators from now
  void SetFaults(const SimFaults& faults);
  // Sets the faults of `plan` to begin when its message comes (see SimFaultPlan).
  void SetFaultPlan(const SimFaultPlan& plan);
  SimCounters Counters() const;

  // Sends one message of any type as the instrument would frame it (subject to faults).
  // Ignored while unplugged.
  void SendMessage(uint32_t type, std::span<const uint8_t> payload);
  // From now on every capture takes the next of `codes` (sequence and time filled in), and
  // once they are played there are no more captures: a scripted instrument repeats a check
  // exactly. `problem`, when not empty, is a GBK log line written after each plug (e.g. why
  // a script file could not be used).
  void SetCodeScript(std::vector<CapturedCode> codes, std::string problem = {});

  // Captures one code now (as if a remote were pressed) / writes one log line now.
  void CaptureCode();
  void SendLogLine(std::span<const uint8_t> gbkText);

  // Offers `count` burst reports (BurstReportBody(first..first+count-1)) to the reader,
  // each made the moment the reader asks for it, after anything already queued. They
  // bypass the faults and the pacing: the link runs as fast as the reader reads.
  void EmitBurst(uint32_t count, uint32_t first = 0);
  uint32_t BurstRemaining() const;

  // Returns once the instrument's thread has handled every report written before the call
  // and everything due at the clock's current time (with a manual clock, the effect of the
  // last Advance is then complete). Input reports it produced are then ready to read.
  void Sync();
  // Input reports ready for a reader now (burst reports not counted).
  size_t ReadyReports() const;

 private:
  // A framed message waiting for its time; messages go out whole, in order of their time.
  struct Pending {
    uint32_t due;
    std::vector<ReportBody> reports;
    size_t next = 0;  // reports already delivered
  };

  void Run();
  void Wake();  // makes the instrument's thread look at its work again

  // Everything below runs with mutex_ held.
  void Poke();
  void TakeInbox(uint32_t now);  // acts on the output reports taken so far
  void HandleHostMessage(const HostMessageData& message, uint32_t now);
  void HandleFirmwareBlock(std::span<const uint8_t> payload, uint32_t now);
  void FailUpdate(const char* gbkReason, uint32_t now);
  void FinishUpdate(uint32_t now);
  void Queue(uint32_t type, std::span<const uint8_t> payload, uint32_t now, uint32_t delay);
  void QueueLog(const std::string& gbk, uint32_t now, uint32_t delay = 0);
  void QueueStatus(uint32_t nonce, uint32_t now, uint32_t delay);
  void CaptureLocked(uint32_t now);
  void Reschedule(uint32_t now);
  void RunGenerators(uint32_t now);
  void DeliverDue(uint32_t now);
  void Deliver(ReportBody body);
  std::optional<uint32_t> NextDeadline(uint32_t now) const;
  void ChangeSession(bool plugged, uint32_t now);
  uint32_t NextGap(uint32_t lo, uint32_t hi);

  void CallChange();
  void CallMemoryChange();

  std::shared_ptr<SimClock> clock_;
  int clockListener_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;      // the instrument's thread
  std::condition_variable readable_;  // readers
  std::condition_variable writable_;  // writers blocked on a full inbox
  std::condition_variable synced_;    // Sync() callers

  bool stop_ = false;
  bool woken_ = false;
  uint64_t session_ = 0;
  uint64_t nextSession_ = 1;
  uint64_t syncRequested_ = 0;
  uint64_t syncDone_ = 0;

  SimOptions options_;
  SimFaults faults_;
  uint64_t faultCounter_ = 0;
  SimCounters counters_;
  SimRandom random_;

  std::deque<std::array<uint8_t, kReportSize>> inbox_;
  HostReportParser parser_;
  uint32_t lastHostReportAt_ = 0;
  uint32_t nextHostWriteAt_ = 0;  // earliest clock time of the next output report (paced link)
  std::deque<Pending> pending_;
  std::deque<ReportBody> ready_;
  std::optional<uint32_t> nextReportAt_;  // earliest time of the next report on a slow link
  uint32_t burstRemaining_ = 0;
  uint32_t burstNext_ = 0;

  StatusRecord identity_;
  std::vector<uint8_t> flash_;
  uint32_t firmwareEnd_ = 0;
  uint32_t firmwareChecksum_ = 0;
  std::vector<uint8_t> testFile_;
  bool waveformOn_ = false;
  uint16_t lastCarrier_ = 3800;

  UpdateState update_ = UpdateState::Idle;
  std::vector<uint8_t> staging_;  // the flash being written by an update
  uint32_t updateNext_ = 0;       // image offset the next block must have
  uint32_t updateLength_ = 0;     // end - kFirmwareStart, from the first block

  std::optional<uint32_t> nextCodeAt_;
  std::optional<uint32_t> nextLogAt_;
  std::optional<uint32_t> nextWaveAt_;
  // The fault plan: the program's messages written so far by type, what is left of the
  // message being written, and when a delayed fault begins.
  SimFaultPlan plan_;
  bool planFired_ = false;
  std::array<uint32_t, 256> planWritten_{};
  uint8_t writingType_ = 0;
  size_t writeLeft_ = 0;  // payload reports of the message being written
  std::optional<uint32_t> planAt_;
  bool PlanMatches(SimFaultPlan::Fault fault, uint8_t type, uint32_t count) const;
  void StartPlannedFault(uint32_t now);
  std::optional<uint32_t> detachAt_;  // a restart after an update: leave the bus ...
  std::optional<uint32_t> attachAt_;  // ... and come back
  uint32_t codeSequence_ = 0;
  std::optional<std::vector<CapturedCode>> script_;  // scripted captures, when set
  size_t scriptNext_ = 0;
  std::string scriptProblem_;
  bool changePending_ = false;  // the thread itself attached or detached the instrument
  bool memoryChanged_ = false;  // a download or an update changed Memory()

  std::mutex callbackMutex_;
  std::function<void()> onChange_;
  std::function<void()> onMemoryChange_;

  std::thread thread_;  // last: starts once everything above is built
};

}  // namespace zi516::sim
