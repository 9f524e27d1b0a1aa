/*
 * Simulates the instrument on its own thread behind a session-numbered link. Host writes land in
 * an inbox. Run feeds them through the parser, acts on each message and runs the code, log and
 * waveform generators. It queues instrument messages whose reports DeliverDue moves, once due and
 * at the link's pace, into the ready queue that HostRead drains. Every field is guarded by mutex_,
 * and the change and memory callbacks run with it released, under callbackMutex_. Each plug takes
 * a new number from nextSession_ and unplugging sets it to 0, so calls carrying an older session
 * fail; with a manual clock nothing moves until Advance wakes the thread, and Sync waits for it to
 * catch up.
 */
#include "core/sim/sim_instrument.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/base/bytes.h"
#include "core/base/protocol_constants.h"
#include "core/base/tick.h"
#include "core/firmware/image_checksum.h"

namespace zi516::sim {

namespace {

// Reports the instrument holds for a reader before it drops new ones, as a full USB
// buffer does when nobody reads.
constexpr size_t kMaxReadyReports = 16384;
// Output reports taken but not yet handled before a writer has to wait.
constexpr size_t kMaxInbox = 512;
// A message whose next report is this late is abandoned: the sender has given up on it.
constexpr uint32_t kHostStallMs = 1000;
// The boot log line is queued at plug time but becomes due 1500 ms later.
constexpr uint32_t kBootLogDelayMs = 1500;
// A successful update detaches the instrument this long after FinishUpdate, and it reattaches
// rebootAfterUpdateMs after that.
constexpr uint32_t kDetachAfterUpdateMs = 200;
// Catch-up limit for a generator that fell behind (a manual clock moved far at once).
constexpr int kMaxCatchUp = 32;

// The test is wrap-safe: now = 5 and at = 0xFFFFFFFE differ by 7 as int32, so the time is due.
// This holds while the two times are within 2^31 ms of each other.
bool Due(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }
uint32_t Later(uint32_t a, uint32_t b) { return Due(a, b) ? a : b; }

// The firmware checksum as the program computes it: summed with 0 in the checksum word.
uint32_t FirmwareSum(std::span<const uint8_t> image, uint32_t end) {
  uint32_t sum = ImageChecksum(image, end);
  // Only a checksum word below end was summed, so only then is its stored value taken off. A flash
  // that carries its own checksum thus yields exactly the value stored in that word.
  if (kFirmwareChecksumOffset < end) sum -= read_u32le(image, kFirmwareChecksumOffset).value_or(0);
  return sum;
}

}  // namespace

// From byte 4 on, byte i holds the low byte of index + i, so a reader can check a burst report
// from its index alone. Index 1 puts 5 in byte 4.
ReportBody BurstReportBody(uint32_t index) {
  ReportBody body{};
  write_u32le(body, 0, index);
  for (size_t i = 4; i < body.size(); ++i) body[i] = static_cast<uint8_t>(index + i);
  return body;
}

SimInstrument::SimInstrument(std::shared_ptr<SimClock> clock, SimOptions options)
    : clock_(std::move(clock)), options_(options), random_(options.seed) {
  // The memory is set up before the listener is added and the thread starts, because Wake and Run
  // may touch state at once.
  identity_ = FactoryIdentity();
  flash_ = FactoryFirmware(firmwareEnd_);
  firmwareChecksum_ = FirmwareSum(flash_, firmwareEnd_);
  testFile_ = FactoryTestFile();
  clockListener_ = clock_->AddListener([this] { Wake(); });
  thread_ = std::thread([this] { Run(); });
}

SimInstrument::~SimInstrument() {
  // The listener goes first so the clock stops calling Wake; the lock in NotifyListeners makes
  // RemoveListener wait out any call in progress. All four conditions are then woken, so blocked
  // writers, readers and Sync callers see stop_ and return before the join.
  clock_->RemoveListener(clockListener_);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
    readable_.notify_all();
    writable_.notify_all();
    synced_.notify_all();
  }
  thread_.join();
}

// Taking mutex_ means the flag cannot be set between Run's check of woken_ and its wait, so no
// clock advance is ever lost.
void SimInstrument::Wake() {
  std::lock_guard lock(mutex_);
  Poke();
}

void SimInstrument::Poke() {
  // The caller holds mutex_. The flag keeps a wake that arrives while Run is busy, so Run's next
  // wait returns at once.
  woken_ = true;
  wake_.notify_one();
}

void SimInstrument::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // The target is read before the pass. syncDone_ is set to it only after a pass that left
    // nothing to do, so a Sync caller sees everything it asked for taken and delivered.
    const uint64_t syncTarget = syncRequested_;
    // The flag is cleared before the work, so a Poke during the pass, including while the lock is
    // released for callbacks, forces another pass.
    woken_ = false;
    const uint32_t now = clock_->NowMs();

    TakeInbox(now);
    if (planAt_ && Due(now, *planAt_)) {
      planAt_.reset();
      StartPlannedFault(now);
    }

    // This is an update's reboot: detach, then plug in again rebootAfterUpdateMs later. The else
    // puts detach and reattach in separate passes, so the host always sees the instrument leave
    // first.
    if (detachAt_ && Due(now, *detachAt_)) {
      detachAt_.reset();
      ChangeSession(false, now);
      attachAt_ = now + options_.rebootAfterUpdateMs;
      changePending_ = true;
    } else if (attachAt_ && Due(now, *attachAt_)) {
      attachAt_.reset();
      ChangeSession(true, now);
      changePending_ = true;
    }
    RunGenerators(now);
    DeliverDue(now);

    // Callbacks run without mutex_ so that they may call back into the instrument. The pass then
    // repeats, because state may have changed in the meantime.
    if (changePending_ || memoryChanged_) {
      const bool change = std::exchange(changePending_, false);
      const bool memory = std::exchange(memoryChanged_, false);
      lock.unlock();
      if (memory) CallMemoryChange();
      if (change) CallChange();
      lock.lock();
      continue;
    }
    // Writes that arrived while the lock was released are taken before the thread may sleep.
    if (!inbox_.empty()) continue;

    syncDone_ = syncTarget;
    synced_.notify_all();

    const auto deadline = NextDeadline(now);
    auto woken = [this] { return woken_ || stop_; };
    if (clock_->RunsByItself()) {
      // A real clock: sleep until the next deadline, and look again at least once a
      // second so that a clock jump is noticed.
      const uint32_t wait = deadline ? std::min<uint32_t>(TickDiff(*deadline, now), 1000) : 1000;
      wake_.wait_for(lock, std::chrono::milliseconds(wait), woken);
    } else {
      wake_.wait(lock, woken);
    }
  }
  // What the host wrote before the instrument went is acted on and kept, as a real
  // instrument acts on the reports that reached it.
  TakeInbox(clock_->NowMs());
  if (std::exchange(memoryChanged_, false)) {
    lock.unlock();
    CallMemoryChange();
  }
}

void SimInstrument::TakeInbox(uint32_t now) {
  while (!inbox_.empty()) {
    const auto report = inbox_.front();
    inbox_.pop_front();
    // Reports taken while unplugged, or while the host is being ignored, are thrown away without
    // being counted.
    if (session_ == 0 || faults_.ignoreHost) continue;
    ++counters_.reportsReceived;
    // A half-received message is dropped when the host has been quiet for more than kHostStallMs.
    // With the last report at 5000, a report at 6001 resets the parser and one at 6000 does not.
    if (parser_.Collecting() && !Due(lastHostReportAt_ + kHostStallMs, now)) parser_.Reset();
    lastHostReportAt_ = now;
    if (auto message = parser_.Feed(report)) {
      ++counters_.messagesReceived;
      HandleHostMessage(*message, now);
    }
  }
  writable_.notify_all();
}

// ---- the USB side ----

uint64_t SimInstrument::Session() const {
  std::lock_guard lock(mutex_);
  return session_;
}

bool SimInstrument::HostWrite(uint64_t session, std::span<const uint8_t, kReportSize> report) {
  std::unique_lock lock(mutex_);
  // The write blocks while the inbox holds kMaxInbox reports; a session change or stop also ends
  // the wait.
  writable_.wait(lock, [&] { return stop_ || session != session_ || inbox_.size() < kMaxInbox; });
  // Pacing applies only to a clock that runs by itself; with a manual clock, writes never wait for
  // time.
  if (options_.hostReportIntervalMs > 0 && clock_->RunsByItself()) {
    // The link's pace: the write returns once the report's slot on the bus has come.
    for (int32_t wait; !stop_ && session == session_ &&
                       (wait = static_cast<int32_t>(nextHostWriteAt_ - clock_->NowMs())) > 0;)
      writable_.wait_for(lock, std::chrono::milliseconds(wait));
    // The next slot counts from the later of now and the previous slot, so an idle gap earns no
    // credit. With a 1 ms interval, back-to-back writes go out one millisecond apart.
    nextHostWriteAt_ = Later(clock_->NowMs(), nextHostWriteAt_) + options_.hostReportIntervalMs;
  }
  // A device opened while unplugged holds session 0, so its writes always fail.
  if (stop_ || session == 0 || session != session_) return false;
  // Which of the program's messages this report belongs to, for a planned fault: a short
  // write fails the message's first report; the other faults begin as its last one is taken,
  // before anything the program writes next.
  bool lastOfMessage = false;
  if (writeLeft_ > 0) {
    lastOfMessage = --writeLeft_ == 0;
  } else if (read_u32le(report, 1) == kHostSyncWord) {
    writingType_ = report[kHostHeaderSize - 1];
    const uint32_t length = *read_u32le(report, 5);
    writeLeft_ =
        length > kHostFirstPayload ? (length - kHostFirstPayload + kReportBodySize - 1) / kReportBodySize : 0;
    lastOfMessage = writeLeft_ == 0;
    // Occurrences are counted per type, over every message the host starts.
    if (PlanMatches(SimFaultPlan::Fault::ShortWrite, writingType_, ++planWritten_[writingType_])) {
      planFired_ = true;
      // failWrites sticks: this write and every later one fails until SetFaults replaces the
      // faults.
      faults_.failWrites = true;
    }
  }
  if (faults_.failWrites) return false;
  std::array<uint8_t, kReportSize> copy;
  std::copy(report.begin(), report.end(), copy.begin());
  inbox_.push_back(copy);
  // Other planned faults start once the whole message is in the inbox. An unplug clears the inbox,
  // a stall makes TakeInbox discard the message, and a garble lets it be answered with corrupted
  // reports. With a delay, the fault starts when Run reaches planAt_.
  if (lastOfMessage && plan_.fault != SimFaultPlan::Fault::ShortWrite &&
      PlanMatches(plan_.fault, writingType_, planWritten_[writingType_])) {
    planFired_ = true;
    const uint32_t now = clock_->NowMs();
    if (plan_.delayMs > 0) {
      planAt_ = now + plan_.delayMs;
    } else {
      StartPlannedFault(now);
    }
  }
  Poke();
  return true;
}

HidDevice::ReadResult SimInstrument::HostRead(uint64_t session, std::span<uint8_t, kReportBodySize> body,
                                              int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The timeout is in real time even with a manual clock. A negative timeout waits without limit;
  // 0 checks once and returns Timeout if nothing is ready.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (stop_ || session == 0 || session != session_ || faults_.failReads) return HidDevice::ReadResult::Failed;
    if (!ready_.empty()) {
      std::copy(ready_.front().begin(), ready_.front().end(), body.begin());
      ready_.pop_front();
      ++counters_.reportsDelivered;
      return HidDevice::ReadResult::Report;
    }
    // Burst reports come only after every queued report, and they skip the faults and the link's
    // pace.
    if (burstRemaining_ > 0) {
      const ReportBody next = BurstReportBody(burstNext_++);
      --burstRemaining_;
      std::copy(next.begin(), next.end(), body.begin());
      ++counters_.reportsDelivered;
      return HidDevice::ReadResult::Report;
    }
    if (timeoutMs < 0) {
      readable_.wait(lock);
    } else if (readable_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // After a timeout the state is checked once more: a report that just arrived, or a session
      // change, loops round to be returned or to fail.
      if (ready_.empty() && burstRemaining_ == 0 && session == session_ && !stop_)
        return HidDevice::ReadResult::Timeout;
    }
  }
}

// ---- the bench ----

void SimInstrument::Plug() {
  {
    std::lock_guard lock(mutex_);
    // Plugging while already plugged does nothing; otherwise any pending reboot detach or reattach
    // is cancelled. The callback runs after mutex_ is released.
    if (session_ != 0) return;
    detachAt_.reset();
    attachAt_.reset();
    ChangeSession(true, clock_->NowMs());
    Poke();
  }
  CallChange();
}

bool SimInstrument::PlanMatches(SimFaultPlan::Fault fault, uint8_t type, uint32_t count) const {
  // planFired_ makes a plan fire at most once per SetFaultPlan.
  return !planFired_ && plan_.fault != SimFaultPlan::Fault::None && plan_.fault == fault &&
         plan_.messageType == type && plan_.occurrence == count;
}

void SimInstrument::StartPlannedFault(uint32_t now) {
  switch (plan_.fault) {
    case SimFaultPlan::Fault::Unplug:
      // The message not yet acted on goes with everything else queued.
      if (session_ != 0) {
        detachAt_.reset();
        attachAt_.reset();
        ChangeSession(false, now);
        changePending_ = true;
      }
      break;
    case SimFaultPlan::Fault::Stall:
      faults_.ignoreHost = true;
      break;
    case SimFaultPlan::Fault::Garble:
      // From here on, every delivered report has its first byte inverted, because Deliver counts
      // each report against corruptEvery.
      faults_.corruptEvery = 1;
      break;
    default:
      break;
  }
}

void SimInstrument::SetFaultPlan(const SimFaultPlan& plan) {
  std::lock_guard lock(mutex_);
  plan_ = plan;
  planFired_ = false;
  // The counts start over, so occurrence n means the n-th matching message after this call.
  planWritten_.fill(0);
  planAt_.reset();
}

// The text is fault@message, optionally followed by #occurrence and then +delay, in that order.
// garble@status#2+50 garbles 50 ms after the second status request. The + part is split off first,
// so stall@block+10#2 fails on 10#2. A short-write takes no delay, and #0 is refused.
std::optional<SimFaultPlan> ParseSimFaultPlan(std::string_view text) {
  static constexpr std::pair<std::string_view, SimFaultPlan::Fault> kFaults[] = {
      {"unplug", SimFaultPlan::Fault::Unplug},
      {"stall", SimFaultPlan::Fault::Stall},
      {"garble", SimFaultPlan::Fault::Garble},
      {"short-write", SimFaultPlan::Fault::ShortWrite},
  };
  static constexpr std::pair<std::string_view, HostMessage> kMessages[] = {
      {"status", HostMessage::StatusRequest},      {"upload", HostMessage::UploadRequest},
      {"download", HostMessage::TestFileDownload}, {"waveform", HostMessage::WaveformSwitch},
      {"start", HostMessage::FirmwareStart},       {"block", HostMessage::FirmwareBlock},
      {"end", HostMessage::FirmwareEnd},
  };
  auto number = [](std::string_view digits, uint32_t& out) {
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return !digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size();
  };
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  SimFaultPlan plan;
  const std::string_view fault = text.substr(0, at);
  std::string_view rest = text.substr(at + 1);
  for (const auto& [name, value] : kFaults)
    if (fault == name) plan.fault = value;
  if (plan.fault == SimFaultPlan::Fault::None) return std::nullopt;
  if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
    if (plan.fault == SimFaultPlan::Fault::ShortWrite || !number(rest.substr(plus + 1), plan.delayMs))
      return std::nullopt;
    rest = rest.substr(0, plus);
  }
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!number(rest.substr(hash + 1), plan.occurrence) || plan.occurrence == 0) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  bool known = false;
  for (const auto& [name, value] : kMessages) {
    if (rest == name) {
      plan.messageType = static_cast<uint8_t>(value);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  return plan;
}

void SimInstrument::Unplug() {
  {
    std::lock_guard lock(mutex_);
    // The reboot timers are cleared even when the instrument is already unplugged, so unplugging
    // during an update's reboot gap keeps it out.
    detachAt_.reset();
    attachAt_.reset();
    if (session_ == 0) return;
    ChangeSession(false, clock_->NowMs());
    Poke();
  }
  CallChange();
}

bool SimInstrument::Plugged() const {
  std::lock_guard lock(mutex_);
  return session_ != 0;
}

void SimInstrument::SetChangeCallback(std::function<void()> onChange) {
  std::lock_guard lock(callbackMutex_);
  onChange_ = std::move(onChange);
}

void SimInstrument::CallChange() {
  // Held during the call, so that once SetChangeCallback has replaced a callback, the old
  // one is no longer running and never runs again.
  std::lock_guard lock(callbackMutex_);
  if (onChange_) onChange_();
}

void SimInstrument::CallMemoryChange() {
  std::lock_guard lock(callbackMutex_);
  if (onMemoryChange_) onMemoryChange_();
}

void SimInstrument::ChangeSession(bool plugged, uint32_t now) {
  // Because nextSession_ only counts up, a device opened on an earlier plug never matches again.
  session_ = plugged ? nextSession_++ : 0;
  // Everything queued in either direction is lost, together with a half-parsed message and any
  // burst in progress.
  inbox_.clear();
  pending_.clear();
  ready_.clear();
  parser_.Reset();
  writeLeft_ = 0;
  burstRemaining_ = 0;
  // Losing USB power resets the instrument: an update is abandoned, waveforms stop.
  update_ = UpdateState::Idle;
  staging_.clear();
  waveformOn_ = plugged && options_.waveformOnAtPlug;
  nextWaveAt_.reset();
  nextReportAt_.reset();
  // Reschedule runs after waveformOn_ is set, so waveforms restart from this plug.
  Reschedule(now);
  // Queue orders messages by due time, so the script problem, due now, comes out before the boot
  // line due 1500 ms later.
  if (plugged && options_.bootLogLine) QueueLog(gbk::kLogBootDone, now, kBootLogDelayMs);
  if (plugged && !scriptProblem_.empty()) QueueLog(scriptProblem_, now);
  readable_.notify_all();
  writable_.notify_all();
}

void SimInstrument::SetIdentity(const StatusRecord& identity) {
  std::lock_guard lock(mutex_);
  identity_ = identity;
}

StatusRecord SimInstrument::Identity() const {
  std::lock_guard lock(mutex_);
  StatusRecord r = identity_;
  // The checksum always reflects the flash, whatever SetIdentity was given.
  r.firmwareChecksum = firmwareChecksum_;
  return r;
}

bool SimInstrument::LoadFirmware(std::span<const uint8_t> image, uint32_t end) {
  // An image shorter than the flash is padded with zeros, and end must lie past kFirmwareStart and
  // inside the image. The session is left alone and no callback runs.
  if (image.size() > kFlashSize || end <= kFirmwareStart || end > image.size()) return false;
  std::vector<uint8_t> flash(kFlashSize, 0);
  std::copy(image.begin(), image.end(), flash.begin());
  std::lock_guard lock(mutex_);
  flash_ = std::move(flash);
  firmwareEnd_ = end;
  firmwareChecksum_ = FirmwareSum(flash_, end);
  return true;
}

std::vector<uint8_t> SimInstrument::Flash() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

uint32_t SimInstrument::FirmwareEnd() const {
  std::lock_guard lock(mutex_);
  return firmwareEnd_;
}

uint32_t SimInstrument::FirmwareChecksum() const {
  std::lock_guard lock(mutex_);
  return firmwareChecksum_;
}

UpdateState SimInstrument::Update() const {
  std::lock_guard lock(mutex_);
  return update_;
}

std::vector<uint8_t> SimInstrument::TestFile() const {
  std::lock_guard lock(mutex_);
  return testFile_;
}

void SimInstrument::SetTestFile(std::span<const uint8_t, kTestFileImageSize> image) {
  std::lock_guard lock(mutex_);
  testFile_.assign(image.begin(), image.end());
}

SimMemory SimInstrument::Memory() const {
  std::lock_guard lock(mutex_);
  SimMemory memory;
  std::copy_n(testFile_.begin(), std::min(testFile_.size(), memory.testFile.size()), memory.testFile.begin());
  memory.identity = identity_;
  memory.identity.firmwareChecksum = firmwareChecksum_;
  return memory;
}

void SimInstrument::RestoreMemory(const SimMemory& memory) {
  std::lock_guard lock(mutex_);
  testFile_.assign(memory.testFile.begin(), memory.testFile.end());
  identity_ = memory.identity;
  // The checksum comes from the saved record, not from the flash, which stays as it is.
  firmwareChecksum_ = memory.identity.firmwareChecksum;
}

void SimInstrument::SetMemoryCallback(std::function<void()> onMemoryChange) {
  std::lock_guard lock(callbackMutex_);
  onMemoryChange_ = std::move(onMemoryChange);
}

bool SimInstrument::WaveformOn() const {
  std::lock_guard lock(mutex_);
  return waveformOn_;
}

void SimInstrument::SetOptions(const SimOptions& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
  // The generators restart their timing from now, using the new intervals.
  Reschedule(clock_->NowMs());
  Poke();
}

void SimInstrument::SetFaults(const SimFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // The counter restarts, so with dropEvery 3 the third, sixth and every further third report from
  // here on is dropped.
  faultCounter_ = 0;
  Poke();
}

SimCounters SimInstrument::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

void SimInstrument::SendMessage(uint32_t type, std::span<const uint8_t> payload) {
  std::lock_guard lock(mutex_);
  if (session_ == 0) return;
  const uint32_t now = clock_->NowMs();
  // The message is delivered at once unless the link's pace holds it back.
  Queue(type, payload, now, 0);
  DeliverDue(now);
  Poke();
}

void SimInstrument::CaptureCode() {
  std::lock_guard lock(mutex_);
  if (session_ == 0) return;
  const uint32_t now = clock_->NowMs();
  CaptureLocked(now);
  DeliverDue(now);
  Poke();
}

void SimInstrument::SendLogLine(std::span<const uint8_t> gbkText) {
  std::lock_guard lock(mutex_);
  if (session_ == 0) return;
  const uint32_t now = clock_->NowMs();
  QueueLog(std::string(gbkText.begin(), gbkText.end()), now);
  DeliverDue(now);
  Poke();
}

void SimInstrument::EmitBurst(uint32_t count, uint32_t first) {
  std::lock_guard lock(mutex_);
  // A new burst replaces any burst still running.
  burstRemaining_ = count;
  burstNext_ = first;
  readable_.notify_all();
}

uint32_t SimInstrument::BurstRemaining() const {
  std::lock_guard lock(mutex_);
  return burstRemaining_;
}

void SimInstrument::Sync() {
  std::unique_lock lock(mutex_);
  const uint64_t target = ++syncRequested_;
  Poke();
  // Returns once Run has finished a pass, begun after this call, with nothing left to do. With a
  // manual clock, that covers everything the current time has made due.
  synced_.wait(lock, [&] { return stop_ || syncDone_ >= target; });
}

size_t SimInstrument::ReadyReports() const {
  std::lock_guard lock(mutex_);
  return ready_.size();
}

// ---- the instrument's work (mutex_ held) ----

void SimInstrument::HandleHostMessage(const HostMessageData& message, uint32_t now) {
  const auto& payload = message.payload;
  switch (static_cast<HostMessage>(message.type)) {
    case HostMessage::StatusRequest:
      // Without the nonce there is nothing to answer with.
      if (payload.size() >= 4) QueueStatus(*read_u32le(payload, 0), now, faults_.replyDelayMs);
      break;
    case HostMessage::UploadRequest:
      Queue(static_cast<uint32_t>(InstrumentMessage::TestFileUpload), testFile_, now, faults_.replyDelayMs);
      ++counters_.testFilesSent;
      break;
    case HostMessage::TestFileDownload:
      // Only an image of exactly kTestFileImageSize bytes replaces the test file; Run then calls
      // the memory callback.
      if (payload.size() == kTestFileImageSize) {
        testFile_ = payload;
        ++counters_.testFilesReceived;
        memoryChanged_ = true;
        QueueLog(gbk::kLogTestFileIn, now);
      } else {
        QueueLog(gbk::kLogTestFileBad, now);
      }
      break;
    case HostMessage::ReadStatus: {
      char line[96];
      // The serial is padded to 10 digits and the version is split by decimal digits, so 20107
      // prints as 2.01.07.
      std::snprintf(line, sizeof line, "%s%010u%s%u.%02u.%02u", gbk::kLogStatus, identity_.serialNumber,
                    gbk::kLogFirmware, identity_.firmwareVersion / 10000,
                    identity_.firmwareVersion % 10000 / 100, identity_.firmwareVersion % 100);
      QueueLog(line, now, faults_.replyDelayMs);
      // The record itself too, scrambled for nonce 0: nobody waits for it.
      QueueStatus(0, now, faults_.replyDelayMs);
      break;
    }
    case HostMessage::WaveformSwitch:
      if (payload.empty()) break;
      waveformOn_ = payload[0] != 0;
      if (waveformOn_) {
        // The first waveform goes out on this same pass.
        nextWaveAt_ = now;
      } else {
        nextWaveAt_.reset();
      }
      QueueLog(waveformOn_ ? gbk::kLogWaveOn : gbk::kLogWaveOff, now);
      break;
    case HostMessage::FirmwareStart:
      // Sent twice; a second start before any block just begins again quietly.
      if (update_ != UpdateState::Receiving || updateNext_ != kFirmwareStart)
        QueueLog(gbk::kLogUpdateStart, now);
      update_ = UpdateState::Receiving;
      staging_ = flash_;
      // The staging copy keeps the flash below kFirmwareStart and treats the firmware area as
      // erased.
      std::fill(staging_.begin() + kFirmwareStart, staging_.end(), uint8_t{0xFF});  // erased
      updateNext_ = kFirmwareStart;
      updateLength_ = 0;
      break;
    case HostMessage::FirmwareBlock:
      HandleFirmwareBlock(payload, now);
      break;
    case HostMessage::FirmwareEnd:
      FinishUpdate(now);
      break;
    default:
      break;  // unknown types are ignored, as the firmware does
  }
}

void SimInstrument::FailUpdate(const char* gbkReason, uint32_t now) {
  // Failed makes later blocks be ignored until an end message returns the state to Idle, or a new
  // start begins again.
  update_ = UpdateState::Failed;
  staging_.clear();
  ++counters_.firmwareUpdatesFailed;
  QueueLog(gbkReason, now);
}

void SimInstrument::HandleFirmwareBlock(std::span<const uint8_t> payload, uint32_t now) {
  if (update_ != UpdateState::Receiving) return;  // no update started, or already refused
  // Decoding depends on this instrument's serial number; a block that fails to decode fails the
  // update.
  const auto block = DecodeFirmwareBlock(payload, identity_.serialNumber);
  if (!block) return FailUpdate(gbk::kLogUpdateBadBlock, now);

  // Blocks must come in order, from the start of the firmware, each inside the flash.
  const uint32_t offset = block->address - kFlashBase;
  // The offset is computed before the base check, but a wrapped value is rejected by that same
  // check. The last test keeps the whole block inside the flash.
  if (block->address < kFlashBase || offset != updateNext_ || offset > kFlashSize - kFirmwareBlockData)
    return FailUpdate(gbk::kLogUpdateBadAddress, now);

  if (offset == kFirmwareStart) {
    // The first block tells the length of the firmware; every later block is checked by it.
    const uint32_t length = *read_u32le(block->data, kFirmwareLengthOffset - kFirmwareStart);
    // A length of 0, or one that would run past the flash, is refused.
    if (length == 0 || length > kFlashSize - kFirmwareStart) return FailUpdate(gbk::kLogUpdateBadBlock, now);
    updateLength_ = length;
  } else if (offset - kFirmwareStart >= updateLength_) {
    return FailUpdate(gbk::kLogUpdateBadAddress, now);  // past the end the first block gave
  }
  // The value is computed in 64 bits. With a length of 1000, a block at kFirmwareStart + 500 must
  // say 50. No valid block says 100, since each starts before the end.
  const uint64_t expected = static_cast<uint64_t>(offset - kFirmwareStart) * 100 / updateLength_;
  if (block->percent != expected || block->percent >= 100) return FailUpdate(gbk::kLogUpdateBadPercent, now);

  std::copy(block->data.begin(), block->data.end(), staging_.begin() + offset);
  // Blocks have a fixed size, so updateNext_ may pass the end; the tail of the final block is kept
  // as written.
  updateNext_ = offset + static_cast<uint32_t>(kFirmwareBlockData);
  ++counters_.firmwareBlocksAccepted;
}

void SimInstrument::FinishUpdate(uint32_t now) {
  if (update_ != UpdateState::Receiving) {
    update_ = UpdateState::Idle;  // a refused update ends here; the old firmware stays
    return;
  }
  const uint32_t end = kFirmwareStart + updateLength_;
  // The update is incomplete when the blocks stop short of kFirmwareStart + length. Idle then
  // replaces the Failed state that FailUpdate set.
  if (updateLength_ == 0 || updateNext_ < end) {
    FailUpdate(gbk::kLogUpdateIncomplete, now);
    update_ = UpdateState::Idle;
    return;
  }
  const uint32_t sum = FirmwareSum(staging_, end);
  // The staged sum, with the stored word taken off, must equal that word. A checksum word at or
  // past end is not checked.
  if (kFirmwareChecksumOffset < end && sum != *read_u32le(staging_, kFirmwareChecksumOffset)) {
    FailUpdate(gbk::kLogUpdateBadChecksum, now);
    update_ = UpdateState::Idle;
    return;
  }
  flash_ = std::move(staging_);
  staging_.clear();
  firmwareEnd_ = end;
  firmwareChecksum_ = sum;
  update_ = UpdateState::Idle;
  ++counters_.firmwareUpdatesDone;
  memoryChanged_ = true;
  QueueLog(gbk::kLogUpdateDone, now);
  // The host sees the instrument leave 200 ms later and return rebootAfterUpdateMs after that;
  // with 0 it simply stays attached.
  if (options_.rebootAfterUpdateMs > 0) detachAt_ = now + kDetachAfterUpdateMs;
}

void SimInstrument::Queue(uint32_t type, std::span<const uint8_t> payload, uint32_t now, uint32_t delay) {
  Pending message{now + delay, FrameInstrumentMessage(type, payload)};
  // After every message due no later; never ahead of one whose reports have begun to go.
  auto at = pending_.end();
  while (at != pending_.begin()) {
    auto before = std::prev(at);
    // The loop walks back past messages due later, and ties keep their order. With messages due at
    // 100 and 300, one due at 200 goes between them, but never in front of a message already
    // partly delivered.
    if (before->next > 0 || Due(message.due, before->due)) break;
    at = before;
  }
  pending_.insert(at, std::move(message));
}

void SimInstrument::QueueLog(const std::string& gbkText, uint32_t now, uint32_t delay) {
  std::vector<uint8_t> payload(gbkText.begin(), gbkText.end());
  payload.push_back(0);
  Queue(static_cast<uint32_t>(InstrumentMessage::LogLine), payload, now, delay);
  ++counters_.logLinesSent;
}

void SimInstrument::QueueStatus(uint32_t nonce, uint32_t now, uint32_t delay) {
  StatusRecord record = identity_;
  record.firmwareChecksum = firmwareChecksum_;
  const auto clear = record.ToBytes();
  // The record is scrambled with the host's nonce, and it carries the checksum of the current
  // flash.
  const auto scrambled = ScrambleStatus(clear, nonce, kStatusAddend);
  Queue(static_cast<uint32_t>(InstrumentMessage::StatusReply), scrambled, now, delay);
  ++counters_.statusReplies;
}

void SimInstrument::SetCodeScript(std::vector<CapturedCode> codes, std::string problem) {
  std::lock_guard lock(mutex_);
  // A script, even an empty one, replaces random captures; once it is used up, captures stop. The
  // problem text is logged on each later plug.
  script_ = std::move(codes);
  scriptNext_ = 0;
  scriptProblem_ = std::move(problem);
}

void SimInstrument::CaptureLocked(uint32_t now) {
  if (script_ && scriptNext_ >= script_->size()) return;
  CapturedCode code = script_ ? (*script_)[scriptNext_++] : RandomCapture(random_);
  code.sequence = ++codeSequence_;
  code.tick = now;
  // An unmeasured carrier leaves waveforms at the last measured one.
  if (code.carrier != kCarrierNotMeasured) lastCarrier_ = code.carrier;
  Queue(static_cast<uint32_t>(InstrumentMessage::CapturedCode), EncodeCodeRecord(code), now, 0);
  ++counters_.codesSent;
}

uint32_t SimInstrument::NextGap(uint32_t lo, uint32_t hi) {
  // The gap is at least 1 ms so a generator always moves on, and hi below lo gives lo. NextGap(0,
  // 0) is 1.
  return random_.Between(std::max(lo, 1u), std::max(hi, lo));
}

void SimInstrument::Reschedule(uint32_t now) {
  nextCodeAt_.reset();
  nextLogAt_.reset();
  // A generator whose bounds are both 0 stays off.
  if (session_ == 0) return;
  if (options_.codeIntervalMaxMs > 0 || options_.codeIntervalMinMs > 0)
    nextCodeAt_ = now + NextGap(options_.codeIntervalMinMs, options_.codeIntervalMaxMs);
  if (options_.logIntervalMaxMs > 0 || options_.logIntervalMinMs > 0)
    nextLogAt_ = now + NextGap(options_.logIntervalMinMs, options_.logIntervalMaxMs);
  if (waveformOn_ && options_.waveformIntervalMs > 0) nextWaveAt_ = now;
}

void SimInstrument::RunGenerators(uint32_t now) {
  if (session_ == 0) return;
  // While it takes an update the instrument runs its loader, which captures nothing.
  if (update_ == UpdateState::Receiving) {
    // Rescheduling on every pass keeps pushing the deadlines ahead. Nothing fires until the update
    // ends, and then the first event comes a full gap later.
    Reschedule(now);
    return;
  }
  auto run = [&](std::optional<uint32_t>& at, auto gap, auto action) {
    for (int n = 0; at && Due(now, *at); ++n) {
      // At most kMaxCatchUp actions run per pass. A manual clock moved 10 s with 100 ms codes
      // gives 32 codes, then the next one is planned a gap after now. Otherwise each deadline
      // counts from the previous deadline, not from now, which keeps the average rate.
      if (n == kMaxCatchUp) {
        at = now + gap();
        break;
      }
      action();
      at = *at + gap();
    }
  };
  run(
      nextCodeAt_, [&] { return NextGap(options_.codeIntervalMinMs, options_.codeIntervalMaxMs); },
      [&] { CaptureLocked(now); });
  run(
      nextLogAt_, [&] { return NextGap(options_.logIntervalMinMs, options_.logIntervalMaxMs); },
      [&] { QueueLog(RandomLogLine(random_), now); });
  if (waveformOn_ && options_.waveformIntervalMs > 0) {
    if (!nextWaveAt_) nextWaveAt_ = now;
    run(
        nextWaveAt_, [&] { return options_.waveformIntervalMs; },
        [&] {
          Queue(static_cast<uint32_t>(InstrumentMessage::Waveform), MakeWaveform(random_, lastCarrier_), now,
                0);
          ++counters_.waveformsSent;
        });
  }
}

void SimInstrument::DeliverDue(uint32_t now) {
  bool any = false;
  while (!pending_.empty()) {
    Pending& front = pending_.front();
    // The front message waits for its due time and for the link's pace. With reportGapMs 1, three
    // reports due at 100 go at 100, 101 and 102. Only the front message delivers, so messages
    // never interleave.
    const uint32_t at = nextReportAt_ ? Later(front.due, *nextReportAt_) : front.due;
    if (!Due(now, at)) break;
    Deliver(front.reports[front.next++]);
    any = true;
    if (faults_.reportGapMs > 0) nextReportAt_ = at + faults_.reportGapMs;
    if (front.next == front.reports.size()) pending_.pop_front();
  }
  if (pending_.empty()) nextReportAt_.reset();  // an idle link has no pace to keep
  if (any) readable_.notify_all();
}

void SimInstrument::Deliver(ReportBody body) {
  // Every report offered is counted, whether or not it is dropped. A dropped report is neither
  // corrupted nor duplicated.
  const uint64_t n = ++faultCounter_;
  if (faults_.dropEvery > 0 && n % faults_.dropEvery == 0) {
    ++counters_.reportsDropped;
    return;
  }
  if (faults_.corruptEvery > 0 && n % faults_.corruptEvery == 0) body[0] ^= 0xFF;
  const int copies = (faults_.duplicateEvery > 0 && n % faults_.duplicateEvery == 0) ? 2 : 1;
  // A duplicate takes two places in the queue, and any copy that finds the queue full is dropped
  // and counted.
  const size_t capacity = faults_.endpointQueue > 0 ? faults_.endpointQueue : kMaxReadyReports;
  for (int i = 0; i < copies; ++i) {
    if (ready_.size() >= capacity) {
      ++counters_.reportsDropped;
      continue;
    }
    ready_.push_back(body);
  }
}

std::optional<uint32_t> SimInstrument::NextDeadline(uint32_t now) const {
  std::optional<uint32_t> best;
  auto consider = [&](std::optional<uint32_t> at) {
    if (!at) return;
    // A deadline already passed counts as 0 away, so the result is now. Waveforms count only while
    // they are on.
    const uint32_t in = Due(now, *at) ? 0 : TickDiff(*at, now);
    if (!best || in < *best) best = in;
  };
  if (!pending_.empty())
    consider(nextReportAt_ ? Later(pending_.front().due, *nextReportAt_) : pending_.front().due);
  consider(nextCodeAt_);
  consider(nextLogAt_);
  if (waveformOn_) consider(nextWaveAt_);
  consider(detachAt_);
  consider(attachAt_);
  consider(planAt_);
  if (!best) return std::nullopt;
  return now + *best;
}

}  // namespace zi516::sim
